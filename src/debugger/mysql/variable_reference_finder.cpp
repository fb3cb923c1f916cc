#include "debugger/mysql/variable_reference_finder.h"

#include <algorithm>
#include <string>

#include "debugger/mysql/mysql_expression_writer.h"
#include "foundation/ascii_text.h"

namespace quelmo {

namespace {

enum class TNameContext : std::uint8_t {
  Query,         // expressions of a statement or subquery; FROM starts its tables
  FunctionArgs,  // inside f(...): FROM, FOR and the like belong to the function
  Tables,        // FROM, JOIN, UPDATE, INTO: table names and aliases
  Columns,       // column lists: INSERT INTO t (a, b), VALUES(col), JSON_TABLE's COLUMNS (...)
  SetList,       // SET a = ..., b = ...: the names before "=" are columns
  Definitions,   // WITH and WINDOW: the names defined, before AS (...)
};

struct TFrame {
  TNameContext Context = TNameContext::Query;
  std::string_view Function;  // FunctionArgs: the function's name as written
  int Argument = 0;           // FunctionArgs: the argument's index
};

// Words after which an operand follows: a name after one of them is read as an expression.
constexpr std::string_view kOperatorWords[] = {
    "ALL",       "AND",      "ANY",        "AS",          "BETWEEN",       "BINARY",
    "BOTH",      "BY",       "CALL",       "CASE",        "DEFAULT",       "DISTINCT",
    "DISTINCTROW", "DIV",    "DO",         "ELSE",        "IMMEDIATE",        "ELSEIF",        "ESCAPE",
    "EXAMINED",  "EXCEPT",   "EXECUTE",    "EXISTS",      "FOR",           "FROM",
    "HAVING",    "HIGH_PRIORITY", "IF",    "IN",          "INTERSECT",     "INTERVAL",
    "INTO",      "IS",       "LEADING",    "LIKE",        "LIMIT",         "MOD",
    "NOT",       "OF",       "OFFSET",     "ON",          "OR",            "REGEXP",
    "RETURN",    "RETURNING", "RLIKE",     "ROWS",        "SELECT",        "SEPARATOR",
    "SET",       "SOME",     "SOUNDS",     "SQL_BIG_RESULT", "SQL_BUFFER_RESULT",
    "SQL_CACHE", "SQL_CALC_FOUND_ROWS", "SQL_NO_CACHE", "SQL_SMALL_RESULT", "STRAIGHT_JOIN",
    "THEN",      "TRAILING", "UNION",      "UNTIL",       "USING",         "VALUE",
    "VALUES",    "WHEN",     "WHERE",      "WHILE",       "XOR",           "KILL",
    "QUERY",     "CONNECTION",
};

// Of those, the ones the server also reads as a function's name before "(".
constexpr std::string_view kCallableOperatorWords[] = {
    "BINARY", "DEFAULT", "IF", "INTERVAL", "MOD", "VALUE", "VALUES",
};

// Words that end a select item: a name between an operand and one of them is an alias.
constexpr std::string_view kItemEndWords[] = {
    "EXCEPT", "FOR",  "FROM",  "GROUP",  "HAVING", "INTERSECT", "INTO",
    "LIMIT",  "LOCK", "ORDER", "UNION",  "WHERE",  "WINDOW",
};

constexpr std::string_view kIntervalUnits[] = {
    "DAY",         "DAY_HOUR",           "DAY_MICROSECOND",  "DAY_MINUTE",  "DAY_SECOND",
    "HOUR",        "HOUR_MICROSECOND",   "HOUR_MINUTE",      "HOUR_SECOND", "MICROSECOND",
    "MINUTE",      "MINUTE_MICROSECOND", "MINUTE_SECOND",    "MONTH",       "QUARTER",
    "SECOND",      "SECOND_MICROSECOND", "WEEK",             "YEAR",        "YEAR_MONTH",
};

constexpr std::string_view kSubqueryStarts[] = {"SELECT", "WITH", "VALUES"};

// Functions whose first argument is a keyword or a sequence, never an expression.
constexpr std::string_view kFirstArgumentNotExpression[] = {
    "EXTRACT", "GET_FORMAT", "LASTVAL", "NEXTVAL", "SETVAL", "TIMESTAMPADD", "TIMESTAMPDIFF",
};

bool IsTextIn(std::string_view text, std::span<const std::string_view> words) {
  return std::any_of(words.begin(), words.end(),
                     [&](std::string_view word) { return SameTextAscii(text, word); });
}

bool IsWordIn(const TToken& token, std::span<const std::string_view> words) {
  return token.Kind() == TokenKind::Word && IsTextIn(token.GetValue(), words);
}

bool IsName(const TToken& token) {
  return (token.Kind() == TokenKind::Word || token.Kind() == TokenKind::Ident) &&
         !token.GetValue().starts_with('@');
}

// A complete operand ends at the token: a literal, a closing parenthesis, a name that is no
// operator word (a column, a variable, NULL, the END of CASE).
bool EndsOperand(const TToken& token) {
  switch (token.Kind()) {
    case TokenKind::Int:
    case TokenKind::Float:
    case TokenKind::Quoted:
    case TokenKind::Hex:
    case TokenKind::Ident:
      return true;
    case TokenKind::Word:
      return !IsWordIn(token, kOperatorWords);
    case TokenKind::Symbol:
      return token.IsValue(")");
    default:
      return false;
  }
}

bool IsTypedLiteralPrefix(const TToken& word, const TToken& next) {
  if (next.Kind() != TokenKind::Quoted) return false;
  return word.GetValue().starts_with('_') || word.IsValueOneOf({"DATE", "TIME", "TIMESTAMP"});
}

std::size_t TokenEnd(const TToken& token) {
  return static_cast<std::size_t>(token.Position()) + token.GetValue().size();
}

bool IsXPathNameChar(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' ||
         static_cast<unsigned char>(c) >= 0x80;
}

class TReferenceFinder {
 public:
  explicit TReferenceFinder(std::span<const TToken> tokens) : tokens_(tokens) {}

  std::vector<TNamePlace> Find(std::size_t from) {
    for (std::size_t i = from; i < tokens_.size(); ++i) Visit(i);
    return std::move(places_);
  }

 private:
  const TToken& At(std::size_t i) const { return i < tokens_.size() ? tokens_[i] : EOFToken(); }
  const TToken& Before(std::size_t i, std::size_t back = 1) const {
    return i >= back ? tokens_[i - back] : EOFToken();
  }
  TFrame& Top() { return frames_.back(); }

  void Visit(std::size_t i) {
    const TToken& token = tokens_[i];
    if (token.Kind() == TokenKind::Symbol) {
      VisitSymbol(i);
    } else if (token.Kind() == TokenKind::Quoted) {
      VisitQuoted(token);
    } else if (!(token.Kind() == TokenKind::Word && VisitClauseWord(i)) && IsName(token)) {
      VisitName(i);
    }
  }

  void VisitSymbol(std::size_t i) {
    const TToken& token = tokens_[i];
    if (token.IsValue("(")) {
      frames_.push_back(Opened(i));
    } else if (token.IsValue(")")) {
      if (frames_.size() > 1) frames_.pop_back();
    } else if (token.IsValue(",") && Top().Context == TNameContext::FunctionArgs) {
      ++Top().Argument;
    }
  }

  // What a "(" opens, by what stands before it.
  TFrame Opened(std::size_t i) const {
    const TToken& previous = Before(i);
    const TToken& next = At(i + 1);
    switch (frames_.back().Context) {
      case TNameContext::Tables:
        if (previous.IsValue("JSON_TABLE")) return {TNameContext::FunctionArgs, "JSON_TABLE", 0};
        return {IsWordIn(next, kSubqueryStarts) ? TNameContext::Query : TNameContext::Columns, {}, 0};
      case TNameContext::Columns:
        return {TNameContext::Columns, {}, 0};
      case TNameContext::Definitions:
        return {previous.IsValue("AS") ? TNameContext::Query : TNameContext::Columns, {}, 0};
      default:
        break;
    }
    if (previous.Kind() == TokenKind::Word && previous.IsValue("COLUMNS")) {
      return {TNameContext::Columns, {}, 0};  // JSON_TABLE's column definitions
    }
    if (IsName(previous) && previous.IsValueOneOf({"VALUES", "VALUE"}) && duplicate_update_) {
      return {TNameContext::Columns, {}, 0};  // ON DUPLICATE KEY UPDATE a = VALUES(a)
    }
    if (IsName(previous) && (previous.Kind() == TokenKind::Ident ||
                             !IsWordIn(previous, kOperatorWords) ||
                             IsWordIn(previous, kCallableOperatorWords))) {
      return {TNameContext::FunctionArgs, previous.GetValue(), 0};
    }
    return {TNameContext::Query, {}, 0};  // a subquery, a row, WHERE (...)
  }

  // Words that start a clause change the context; answers whether the word did.
  bool VisitClauseWord(std::size_t i) {
    const TToken& token = tokens_[i];
    const TToken& previous = Before(i);
    TNameContext& context = Top().Context;
    const bool call = At(i + 1).IsValue("(");
    const bool in_function = context == TNameContext::FunctionArgs;
    // EXECUTE ... USING takes expressions; DELETE ... USING and JOIN ... USING names.
    if (token.IsValue("USING") && !tokens_.empty() && tokens_.front().IsValue("EXECUTE")) {
      context = TNameContext::Query;
      return true;
    }
    if (token.IsValueOneOf({"FROM", "JOIN", "STRAIGHT_JOIN", "TABLE", "USING"}) && !in_function) {
      context = TNameContext::Tables;
      return true;
    }
    if (token.IsValueOneOf({"UPDATE", "INTO", "DELETE", "INSERT", "REPLACE"}) && !call) {
      // ON DUPLICATE KEY UPDATE a = ...
      duplicate_update_ = duplicate_update_ || previous.IsValue("KEY");
      context = previous.IsValue("KEY") ? TNameContext::SetList : TNameContext::Tables;
      return true;
    }
    if (token.IsValue("SET") && !previous.IsValueOneOf({"CHARACTER", "CHAR"})) {
      context = TNameContext::SetList;
      return true;
    }
    if ((token.IsValue("WITH") && !At(i + 1).IsValue("ROLLUP")) || token.IsValue("WINDOW")) {
      context = TNameContext::Definitions;
      return true;
    }
    if (in_function) return false;
    if ((token.IsValueOneOf({"VALUES", "VALUE"}) && !duplicate_update_) ||
        token.IsValueOneOf({"SELECT", "WHERE", "ON", "HAVING", "GROUP", "ORDER", "LIMIT", "UNION",
                            "EXCEPT", "INTERSECT", "RETURNING"})) {
      context = TNameContext::Query;
      return true;
    }
    return false;
  }

  // Whether the name at i stands where the server reads an expression.
  bool IsExpressionPlace(std::size_t i) const {
    const TFrame& frame = frames_.back();
    const TToken& token = tokens_[i];
    const TToken& previous = Before(i);
    const TToken& next = At(i + 1);
    switch (frame.Context) {
      case TNameContext::Tables:
      case TNameContext::Columns:
      case TNameContext::Definitions:
        return false;
      case TNameContext::SetList:
        if (previous.IsValueOneOf({"SET", ",", "UPDATE", "GLOBAL", "SESSION", "LOCAL"}) &&
            (next.IsValue("=") || next.IsValue(":="))) {
          return false;
        }
        break;
      case TNameContext::FunctionArgs:
        if (frame.Argument == 0 && previous.IsValue("(") &&
            IsTextIn(frame.Function, kFirstArgumentNotExpression)) {
          return false;
        }
        if (frame.Argument == 1 && SameTextAscii(frame.Function, "CONVERT")) return false;
        break;
      case TNameContext::Query:
        break;
    }
    // A function's name, a qualified name's part, a typed literal's prefix, a name after AS.
    if (next.IsValue("(") || next.IsValue(".")) return false;
    if (previous.IsValueOneOf({"AS", ".", "COLLATE", "CHARSET", "OVER"})) return false;
    if (previous.IsValue("SET") && Before(i, 2).IsValueOneOf({"CHARACTER", "CHAR"})) return false;
    if (previous.IsValue("USING") && frame.Context == TNameContext::FunctionArgs) return false;
    if (IsTypedLiteralPrefix(token, next)) return false;
    // IS [NOT] TRUE/FALSE/UNKNOWN; NEXT/PREVIOUS VALUE FOR sequence.
    if (previous.IsValue("IS") || (previous.IsValue("NOT") && Before(i, 2).IsValue("IS"))) {
      return false;
    }
    if (previous.IsValue("FOR") && Before(i, 2).IsValue("VALUE")) return false;
    // Right after an operand a name is an alias (the item ends there) or an interval's unit.
    if (EndsOperand(previous) && i > 0) {
      if (IsWordIn(token, kIntervalUnits)) return false;
      if (next.Kind() == TokenKind::Eof || next.IsValue(",") || next.IsValue(")") ||
          next.IsValue(";") || IsWordIn(next, kItemEndWords)) {
        return false;
      }
    }
    return true;
  }

  // LIMIT n, LIMIT m, n, LIMIT n OFFSET m and LIMIT ROWS EXAMINED n take a plain number.
  bool IsPlainNumberPlace(std::size_t i) const {
    std::size_t at = i;
    if (Before(at).IsValue(":")) --at;
    const TToken& previous = Before(at);
    if (previous.IsValueOneOf({"LIMIT", "OFFSET"})) return true;
    if (previous.IsValue("EXAMINED") && Before(at, 2).IsValue("ROWS")) return true;
    if (!previous.IsValue(",")) return false;
    // LIMIT m, n: the first operand is a number, a name or ":" and a name.
    for (std::size_t back = 2; back <= 4; ++back) {
      if (Before(at, back).IsValue("LIMIT")) return true;
    }
    return false;
  }

  void VisitName(std::size_t i) {
    const TToken& token = tokens_[i];
    if (!IsExpressionPlace(i)) return;
    std::string name = VariableNameOf(token);
    if (name.empty()) return;
    std::size_t begin = static_cast<std::size_t>(token.Position());
    const TToken& colon = Before(i);
    if (i > 0 && colon.IsValue(":") && TokenEnd(colon) == begin) {
      begin = static_cast<std::size_t>(colon.Position());
    }
    places_.push_back({begin, TokenEnd(token), std::move(name),
                       IsPlainNumberPlace(i) ? TReferenceForm::PlainNumber
                                             : TReferenceForm::Value});
  }

  // The XPath argument of ExtractValue and UpdateXML reads the routine's variables as $name.
  void VisitQuoted(const TToken& token) {
    const TFrame& frame = frames_.back();
    if (frame.Context != TNameContext::FunctionArgs || frame.Argument != 1) return;
    if (!SameTextAscii(frame.Function, "ExtractValue") &&
        !SameTextAscii(frame.Function, "UpdateXML")) {
      return;
    }
    const std::string& text = token.GetValue();
    if (text.size() < 2 || (text.front() != '\'' && text.front() != '"')) return;
    const auto base = static_cast<std::size_t>(token.Position());
    for (std::size_t at = 1; at + 1 < text.size(); ++at) {
      if (text[at] == '\\') {
        ++at;  // an escaped character is no "$"
        continue;
      }
      if (text[at] != '$' || text[at + 1] == '@') continue;
      std::size_t end = at + 1;
      while (end + 1 < text.size() && IsXPathNameChar(text[end])) ++end;
      if (end == at + 1) continue;
      places_.push_back({base + at, base + end, text.substr(at + 1, end - at - 1),
                         TReferenceForm::XPath});
      at = end - 1;
    }
  }

  std::span<const TToken> tokens_;
  std::vector<TFrame> frames_{TFrame{}};
  bool duplicate_update_ = false;
  std::vector<TNamePlace> places_;
};

}  // namespace

std::string VariableNameOf(const TToken& token) {
  const std::string& text = token.GetValue();
  if (token.Kind() == TokenKind::Word) {
    return text.starts_with('@') ? std::string() : text;
  }
  if (token.Kind() != TokenKind::Ident || text.empty()) return {};
  // A dotted name: NEW.amount, NEW.`amount` in triggers.
  std::string dotted = DottedName(text);
  if (!dotted.empty()) return dotted;
  const char quote = text.front();
  if (quote != '`' && quote != '"') return text;
  if (text.size() < 2 || text.back() != quote) return {};
  return UnquotedName(text);
}

std::vector<TNamePlace> FindNamePlaces(std::span<const TToken> tokens, std::size_t from) {
  return TReferenceFinder(tokens).Find(from);
}

std::vector<TVariableReference> ResolveNamePlaces(std::span<const TNamePlace> places,
                                                  const TVariableLookup& lookup) {
  std::vector<TVariableReference> references;
  for (const TNamePlace& place : places) {
    if (TDebugVariable* variable = lookup(place.Name)) {
      references.push_back({place.Begin, place.End, variable, place.Form});
    }
  }
  return references;
}

std::vector<TVariableReference> FindReferencesInTokens(std::span<const TToken> tokens,
                                                       std::size_t from,
                                                       const TVariableLookup& lookup) {
  const std::vector<TNamePlace> places = FindNamePlaces(tokens, from);
  return ResolveNamePlaces(places, lookup);
}

}  // namespace quelmo

#include "debugger/mysql/transaction_words.h"

#include <string>
#include <vector>

#include "foundation/ascii_text.h"
#include "foundation/mysql_tokenizer.h"
#include "foundation/token_string.h"

namespace quelmo {

namespace {

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// Reads a statement as the server's lexer does, for what the guards look at: comments go, and
// what an executable comment holds (`/*! */`, `/*!NNNNN */`, `/*M! */`, `/*M!NNNNNN */`) is
// code. A versioned one is skipped only when the server's version is known and lower than the
// comment's; when unsure, it is code. Quoted texts are kept whole, read with backslash escapes.
class TServerReading {
 public:
  TServerReading(std::string_view sql, int server_version)
      : sql_(sql), server_version_(server_version) {}

  std::string Code() {
    while (at_ < sql_.size()) Step();
    return std::move(code_);
  }

 private:
  bool Ahead(std::string_view text) const { return sql_.substr(at_).starts_with(text); }

  void Step() {
    const char c = sql_[at_];
    if (c == '\'' || c == '"' || c == '`') return Quoted(c);
    if (c == '#' || (Ahead("--") && (at_ + 2 == sql_.size() ||
                                     static_cast<unsigned char>(sql_[at_ + 2]) <= ' '))) {
      const std::size_t end = sql_.find('\n', at_);
      return Skip(end == std::string_view::npos ? sql_.size() : end);
    }
    if (Ahead("/*")) return Comment();
    if (in_code_comment_ && Ahead("*/")) {
      in_code_comment_ = false;
      return Skip(at_ + 2);
    }
    code_ += c;
    ++at_;
  }

  void Quoted(char quote) {
    const std::size_t start = at_++;
    while (at_ < sql_.size()) {
      const char c = sql_[at_++];
      if (c == '\\' && quote != '`' && at_ < sql_.size()) {
        ++at_;
      } else if (c == quote) {
        if (at_ < sql_.size() && sql_[at_] == quote) {
          ++at_;  // a doubled quote stays inside
        } else {
          break;
        }
      }
    }
    code_ += sql_.substr(start, at_ - start);
  }

  void Comment() {
    std::size_t marker = at_ + 2;
    if (sql_.substr(marker).starts_with("!")) {
      marker += 1;
    } else if (sql_.substr(marker, 2) == "M!" || sql_.substr(marker, 2) == "m!") {
      marker += 2;
    } else {
      return Skip(CommentEnd(at_ + 2, 0));
    }
    // Five digits of a version, or six; fewer are code.
    std::size_t digits = 0;
    while (digits < 6 && marker + digits < sql_.size() && IsDigit(sql_[marker + digits])) ++digits;
    if (digits >= 5) {
      const int version = std::stoi(std::string(sql_.substr(marker, digits)));
      if (server_version_ > 0 && version > server_version_) {
        // The server skips it as a comment, one nested comment deep.
        return Skip(CommentEnd(marker + digits, 1));
      }
      marker += digits;
    }
    in_code_comment_ = true;
    Skip(marker);
  }

  // Past the "*/" that ends a comment whose text starts at `from`; nested comments up to
  // `nesting` deep end first.
  std::size_t CommentEnd(std::size_t from, int nesting) const {
    for (std::size_t i = from; i < sql_.size(); ++i) {
      if (nesting > 0 && sql_.substr(i, 2) == "/*") {
        i = CommentEnd(i + 2, nesting - 1) - 1;
      } else if (sql_.substr(i, 2) == "*/") {
        return i + 2;
      }
    }
    return sql_.size();
  }

  // What is skipped separates what stands around it, as a blank.
  void Skip(std::size_t to) {
    code_ += ' ';
    at_ = to;
  }

  std::string_view sql_;
  int server_version_;
  std::size_t at_ = 0;
  bool in_code_comment_ = false;
  std::string code_;
};

// The tokens of code as TServerReading gives it.
TTokenString CodeTokens(const std::string& code) {
  TMySQLTokenizer tokenizer{code};
  tokenizer.SetBackslashEscapes(true);
  return TTokenString(tokenizer, tsoSkipWhiteSpace | tsoSkipComments);
}

// The text of the code's tokens [first, end): up to the end token, or to the end of the code.
std::string CodeBetween(const std::string& code, const TTokenString& tokens, int first, int end) {
  if (!tokens.IsValidIndex(first)) return {};
  const auto from = static_cast<std::size_t>(tokens[first].Position());
  const std::size_t to =
      tokens.IsValidIndex(end) ? static_cast<std::size_t>(tokens[end].Position()) : code.size();
  return std::string(TrimBlanks(std::string_view(code).substr(from, to - from)));
}

// The first token at depth 0 in [from, Count) that is one of the words; Count when none is.
int FindAtDepthZero(const TTokenString& tokens, int from, TTextList words) {
  int depth = 0;
  for (int i = from; i < tokens.Count(); ++i) {
    const TToken& token = tokens[i];
    if (token.IsValue("(")) ++depth;
    if (token.IsValue(")")) --depth;
    if (depth == 0 && token.IsValueOneOf(words)) return i;
  }
  return tokens.Count();
}

// What a quoted literal says: a doubled quote is one, backslash escapes as the server reads them.
std::string LiteralText(std::string_view quoted) {
  if (!quoted.empty() && (quoted.front() == 'N' || quoted.front() == 'n')) quoted.remove_prefix(1);
  const char quote = quoted.front();
  const std::string_view body = quoted.substr(1, quoted.size() >= 2 ? quoted.size() - 2 : 0);
  std::string text;
  for (std::size_t i = 0; i < body.size(); ++i) {
    const char c = body[i];
    if (c == quote && i + 1 < body.size() && body[i + 1] == quote) {
      text += quote;
      ++i;
    } else if (c == '\\' && i + 1 < body.size()) {
      const char escaped = body[++i];
      switch (escaped) {
        case '0': text += '\0'; break;
        case 'n': text += '\n'; break;
        case 'r': text += '\r'; break;
        case 't': text += '\t'; break;
        case 'b': text += '\b'; break;
        case 'Z': text += '\x1a'; break;
        case '%':
        case '_': text += '\\'; text += escaped; break;
        default: text += escaped; break;
      }
    } else {
      text += c;
    }
  }
  return text;
}

// One item of a SET list: its bare name, lower-cased, and its value's tokens [Value, End).
struct TSetItem {
  std::string Name;
  int Target = 0;
  int Value = 0;
  int End = 0;
};

// The items in tokens [from, to): at `from` and after each comma at depth 0, past SESSION,
// LOCAL, GLOBAL and an @@ prefix.
std::vector<TSetItem> SetItems(const TTokenString& tokens, int from, int to) {
  std::vector<TSetItem> items;
  int depth = 0;
  bool at_item = true;
  for (int i = from; i < to; ++i) {
    const TToken& token = tokens[i];
    if (token.IsValue("(")) ++depth;
    if (token.IsValue(")")) --depth;
    if (depth == 0 && token.IsValue(",")) {
      if (!items.empty()) items.back().End = i;
      at_item = true;
      continue;
    }
    if (!at_item || token.IsValueOneOf({"SESSION", "LOCAL", "GLOBAL"})) continue;
    at_item = false;
    std::string name = LowerAscii(token.GetValue());
    for (const std::string_view prefix : {"@@session.", "@@local.", "@@global.", "@@"}) {
      if (name.starts_with(prefix)) {
        name.erase(0, prefix.size());
        break;
      }
    }
    if (name.size() > 1 && name.front() == '`') name = name.substr(1, name.size() - 2);
    const bool assigns = i + 1 < to && tokens[i + 1].IsValueOneOf({"=", ":="});
    items.push_back({std::move(name), i, assigns ? i + 2 : i + 1, to});
  }
  return items;
}

// The index of the FOR that ends the items of SET STATEMENT, or -1.
int StatementFor(const TTokenString& tokens) {
  const int at = FindAtDepthZero(tokens, 2, {"FOR"});
  return at < tokens.Count() ? at : -1;
}

bool IsCharacterSetItem(const TSetItem& item) {
  return item.Name == "names" || item.Name == "character" || item.Name == "charset" ||
         ChangesClientCharacterSet(item.Name);
}

void ReadCharacterSetItems(const std::vector<TSetItem>& items, TStatementReading& reading) {
  for (const TSetItem& item : items) {
    if (!IsCharacterSetItem(item)) continue;
    reading.Effect = TStatementEffect::ChangesCharacterSet;
    if (item.Name == "names") {
      reading.Word = "SET NAMES";
    } else if (item.Name == "character" || item.Name == "charset") {
      reading.Word = "SET CHARACTER SET";
    } else {
      reading.Word = item.Name;
    }
    return;
  }
}

class TStatementReader {
 public:
  explicit TStatementReader(int server_version) : server_version_(server_version) {}

  TStatementReading Read(std::string_view sql) const {
    return ReadCode(TServerReading(sql, server_version_).Code());
  }

 private:
  TStatementReading ReadCode(const std::string& code) const {
    const TTokenString tokens = CodeTokens(code);
    if (tokens.IsEmpty()) return {};
    const int compound = CompoundWordAt(tokens);
    return compound >= 0 ? ReadCompound(code, tokens, compound) : ReadSimple(code, tokens);
  }

  // The index of the word that opens a compound statement (after its label); -1 for any other.
  static int CompoundWordAt(const TTokenString& tokens) {
    const int at = tokens.Count() > 2 && tokens[1].IsValue(":") ? 2 : 0;
    const TToken& word = tokens[at];
    if (word.IsValue("BEGIN")) {
      // BEGIN alone, or BEGIN WORK, starts a transaction.
      return at > 0 || (tokens.Count() > 1 && tokens[1].IsValue("NOT")) ? at : -1;
    }
    return word.IsValueOneOf({"IF", "CASE", "LOOP", "WHILE", "REPEAT", "FOR"}) ? at : -1;
  }

  // The weightiest effect among the compound statement's statements.
  TStatementReading ReadCompound(const std::string& code, const TTokenString& tokens,
                                 int compound) const {
    TStatementReading weightiest;
    for (const int start : StatementStarts(tokens)) {
      const std::string text =
          CodeBetween(code, tokens, start, FindAtDepthZero(tokens, start, {";"}));
      TStatementReading reading = ReadSimple(text, CodeTokens(text));
      if (reading.Effect > weightiest.Effect) weightiest = std::move(reading);
    }
    if (weightiest.Effect != TStatementEffect::None) {
      weightiest.InCompound = true;
      weightiest.Within = tokens[compound].GetValue();
    }
    return weightiest;
  }

  // Where the statements inside a compound statement start: after ";", after the words that
  // open a body (THEN, ELSE, DO, LOOP, REPEAT, BEGIN), after a label, and a handler's statement.
  // Compound statements nested inside are walked through the same way.
  static std::vector<int> StatementStarts(const TTokenString& tokens) {
    const TToken none;
    auto at = [&](int index) -> const TToken& {
      return tokens.IsValidIndex(index) ? tokens[index] : none;
    };
    std::vector<int> starts;
    bool at_start = true;
    for (int i = 0; i < tokens.Count(); ++i) {
      const TToken& token = tokens[i];
      if (token.IsValue(";")) {
        at_start = true;
        continue;
      }
      if (at_start) {
        at_start = false;
        if (at(i + 1).IsValue(":") && token.Kind() != TokenKind::Symbol) {
          ++i;
          at_start = true;
          continue;
        }
        if (token.IsValue("BEGIN")) {
          if (at(i + 1).IsValue("NOT") && at(i + 2).IsValue("ATOMIC")) i += 2;
          at_start = true;
          continue;
        }
        if (token.IsValue("END")) continue;
        starts.push_back(i);
      }
      if (token.IsValueOneOf({"THEN", "ELSE", "DO", "LOOP", "REPEAT"})) {
        at_start = true;
      } else if (token.IsValue("HANDLER") && at(i + 1).IsValue("FOR")) {
        // Past the conditions: SQLSTATE [VALUE] 'x', NOT FOUND, a number or a name, by commas.
        int next = i + 2;
        for (;;) {
          if (at(next).IsValue("SQLSTATE")) {
            next += at(next + 1).IsValue("VALUE") ? 3 : 2;
          } else {
            next += at(next).IsValue("NOT") ? 2 : 1;
          }
          if (!at(next).IsValue(",")) break;
          ++next;
        }
        i = next - 1;
        at_start = true;
      }
    }
    return starts;
  }

  TStatementReading ReadSimple(const std::string& code, const TTokenString& tokens) const {
    TStatementReading reading;
    if (tokens.IsEmpty()) return reading;
    const TToken none;
    auto at = [&](int index) -> const TToken& {
      return tokens.IsValidIndex(index) ? tokens[index] : none;
    };
    const TToken& first = tokens[0];
    reading.Word = first.GetValue();
    // A closing ";" is no part of the last item.
    const int end = FindAtDepthZero(tokens, 0, {";"});
    if (first.IsValue("SET")) {
      // SET STATEMENT items FOR statement: the items hold for that statement only (the server
      // refuses autocommit there); the statement is what runs.
      if (const int for_at = at(1).IsValue("STATEMENT") ? StatementFor(tokens) : -1; for_at > 0) {
        ReadCharacterSetItems(SetItems(tokens, 2, for_at), reading);
        if (reading.Effect != TStatementEffect::None) return reading;
        return ReadCode(CodeBetween(code, tokens, for_at + 1, tokens.Count()));
      }
      ReadSet(code, tokens, end, reading);
    } else if (first.IsValue("START") && at(1).IsValue("TRANSACTION")) {
      reading.Effect = TStatementEffect::StartsTransaction;
      const int read = FindAtDepthZero(tokens, 2, {"READ"});
      reading.ReadOnly = at(read + 1).IsValue("ONLY");
    } else if (first.IsValue("BEGIN")) {
      reading.Effect = TStatementEffect::StartsTransaction;
    } else if (first.IsValue("COMMIT")) {
      reading.Effect = TStatementEffect::Commits;
      reading.Chain = Chains(tokens);
    } else if (first.IsValue("ROLLBACK")) {
      // ROLLBACK [WORK] TO [SAVEPOINT] name keeps the transaction.
      if (FindAtDepthZero(tokens, 1, {"TO"}) < tokens.Count()) {
        reading.Effect = TStatementEffect::OtherTransactionControl;
      } else {
        reading.Effect = TStatementEffect::RollsBack;
        reading.Chain = Chains(tokens);
      }
    } else if (first.IsValueOneOf({"RELEASE", "XA"})) {
      reading.Effect = TStatementEffect::OtherTransactionControl;
    } else if (first.IsValue("EXECUTE")) {
      if (!at(1).IsValue("IMMEDIATE")) {
        reading.Effect = TStatementEffect::Unseen;
        return reading;
      }
      return ReadDynamic(tokens, 2, "EXECUTE IMMEDIATE");
    } else if (first.IsValue("PREPARE")) {
      return ReadDynamic(tokens, FindAtDepthZero(tokens, 1, {"FROM"}) + 1, "PREPARE");
    } else if (CommitsImplicitly(first, at(1), at(3))) {
      reading.Effect = TStatementEffect::CommitsImplicitly;
    }
    return reading;
  }

  // SET: a change of the character set first, since it is refused in any case.
  static void ReadSet(const std::string& code, const TTokenString& tokens, int end,
                      TStatementReading& reading) {
    const std::vector<TSetItem> items = SetItems(tokens, 1, end);
    ReadCharacterSetItems(items, reading);
    if (reading.Effect != TStatementEffect::None) return;
    const TToken none;
    if (CommitsImplicitly(tokens[0], tokens.IsValidIndex(1) ? tokens[1] : none, none)) {
      reading.Effect = TStatementEffect::CommitsImplicitly;
      reading.Word = "SET PASSWORD";
      return;
    }
    for (const TSetItem& item : items) {
      if (item.Name != "autocommit") continue;
      reading.Effect = TStatementEffect::SetsAutocommit;
      reading.Word = "SET autocommit";
      reading.AutocommitValue = CodeBetween(code, tokens, item.Value, item.End);
      reading.OtherSettings = items.size() > 1;
      return;
    }
    reading.SetsVariables = true;
  }

  // COMMIT or ROLLBACK ... AND CHAIN, not AND NO CHAIN.
  static bool Chains(const TTokenString& tokens) {
    const int chain = FindAtDepthZero(tokens, 1, {"CHAIN"});
    return chain < tokens.Count() && !tokens[chain - 1].IsValue("NO");
  }

  // The text of EXECUTE IMMEDIATE or PREPARE ... FROM at `text`: a literal is read as the
  // statement it is; anything else cannot be seen here.
  TStatementReading ReadDynamic(const TTokenString& tokens, int text, const char* within) const {
    TStatementReading reading;
    const bool literal = tokens.IsValidIndex(text) && tokens[text].Kind() == TokenKind::Quoted &&
                         (text + 1 == tokens.Count() || tokens[text + 1].IsValue("USING"));
    if (!literal) {
      reading.Effect = TStatementEffect::Unseen;
      reading.Word = within;
      return reading;
    }
    reading = Read(LiteralText(tokens[text].GetValue()));
    if (reading.Within.empty()) reading.Within = within;
    return reading;
  }

  int server_version_;
};

std::string Named(const TStatementReading& reading) {
  return "\"" + reading.Word + "\"" +
         (reading.Within.empty() ? "" : " inside \"" + reading.Within + "\"");
}

}  // namespace

TStatementReading ReadStatement(std::string_view sql, int server_version) {
  return TStatementReader(server_version).Read(sql);
}

bool CommitsImplicitly(const TToken& first, const TToken& second, const TToken& fourth) {
  if (first.IsValue("SET")) return second.IsValue("PASSWORD");
  // ANALYZE of a statement runs it (MariaDB); only ANALYZE TABLE commits.
  if (first.IsValue("ANALYZE")) {
    return second.IsValueOneOf({"TABLE", "TABLES", "NO_WRITE_TO_BINLOG", "LOCAL"});
  }
  if (first.IsValue("START")) return !second.IsValue("TRANSACTION");  // START SLAVE
  if (!first.IsValueOneOf({"CREATE", "ALTER", "DROP", "RENAME", "TRUNCATE", "GRANT", "REVOKE",
                           "CHECK", "OPTIMIZE", "REPAIR", "FLUSH", "LOCK", "UNLOCK"})) {
    return false;
  }
  if (second.IsValue("TEMPORARY") || (first.IsValue("DROP") && second.IsValue("PREPARE"))) {
    return false;
  }
  // CREATE OR REPLACE TEMPORARY TABLE
  return !(second.IsValue("OR") && fourth.IsValue("TEMPORARY"));
}

bool ChangesClientCharacterSet(std::string_view setting) {
  for (const std::string_view name : {"character_set_client", "character_set_connection",
                                      "character_set_results", "collation_connection"}) {
    if (SameTextAscii(setting, name)) return true;
  }
  return false;
}

std::string RefusedAdHocStatement(std::string_view sql, bool run_under_way, int server_version) {
  const TStatementReading reading = ReadStatement(sql, server_version);
  switch (reading.Effect) {
    case TStatementEffect::None:
      return {};
    case TStatementEffect::ChangesCharacterSet: {
      const std::string what =
          reading.Word.starts_with("SET ") ? "the connection's character set (" + Named(reading) + ")"
                                           : Named(reading);
      return "A change of " + what +
             " is not sent: the client would read the server's replies in the wrong set.";
    }
    default:
      break;
  }
  if (!run_under_way) return {};
  if (reading.Effect == TStatementEffect::Unseen) {
    const char* why = SameTextAscii(reading.Word, "EXECUTE")
                          ? "the statement it runs was prepared before"
                          : "the text it runs is not written as a literal";
    return Named(reading) + " is not sent while a run is under way: " + why +
           ", so whether that would end the debugging transaction cannot be seen. Reset the run "
           "first.";
  }
  return Named(reading) +
         " is not sent while a run is under way: it would end the debugging transaction. Reset "
         "the run first.";
}

bool RollsBackTransaction(std::string_view sql, int server_version) {
  return ReadStatement(sql, server_version).Effect == TStatementEffect::RollsBack;
}

}  // namespace quelmo

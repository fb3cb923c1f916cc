#include "debugger/mysql/mysql_expression_writer.h"

#include <algorithm>

#include "db/connection.h"
#include "db/mysql/mysql_connection.h"
#include "debugger/debug_exceptions.h"
#include "debugger/evaluation_scope.h"
#include "debugger/mysql/mysql_variable_frame.h"
#include "debugger/mysql/mysql_variable_literal.h"
#include "debugger/mysql/variable_reference_finder.h"
#include "foundation/ascii_text.h"
#include "foundation/assertion.h"
#include "foundation/mysql_tokenizer.h"
#include "foundation/token_string.h"
#include "schema/mysql/mysql_routine_text.h"
#include "schema/mysql/mysql_sql_mode.h"

namespace quelmo {

namespace {

std::size_t TokenEnd(const TToken& token) {
  return static_cast<std::size_t>(token.Position()) + token.GetValue().size();
}

struct Tokens {
  TTokenString list;
  const TToken* At(int i) const { return list.IsValidIndex(i) ? &list[i] : nullptr; }
  bool Is(int i, std::string_view text) const { return list.IsTokenValue(i, text); }
};

// Building a tokenizer costs more than reading a condition, so each thread keeps one.
Tokens Tokenize(IDebugEvaluationScope& scope, std::string_view text) {
  thread_local std::unique_ptr<TMySQLTokenizer> tokenizer;
  const std::string& sql_mode = scope.GetSqlMode();
  const bool ansi_quotes = SqlModeHas(sql_mode, "ANSI_QUOTES");
  const bool backslash_escapes = !SqlModeHas(sql_mode, "NO_BACKSLASH_ESCAPES");
  if (!tokenizer) tokenizer = CreateRoutineTokenizer({}, sql_mode);
  if (tokenizer->GetAnsiQuotes() != ansi_quotes) tokenizer->SetAnsiQuotes(ansi_quotes);
  if (tokenizer->GetBackslashEscapes() != backslash_escapes) {
    tokenizer->SetBackslashEscapes(backslash_escapes);
  }
  tokenizer->SetText(std::string(text));
  Tokens tokens;
  tokens.list = TTokenString(*tokenizer, tsoSkipWhiteSpace | tsoSkipComments);
  return tokens;
}

// The token a position falls in: the last one starting at or before it.
const TToken& TokenHolding(const Tokens& tokens, std::size_t position) {
  const auto found = std::upper_bound(
      tokens.list.begin(), tokens.list.end(), position,
      [](std::size_t at, const TToken& token) { return at < std::size_t(token.Position()); });
  Assert(found != tokens.list.begin(), "A reference before the text");
  return *(found - 1);
}

const mysql::TMySQLLiteralWriter& WriterOf(IDebugEvaluationScope& scope) {
  return XNR_AsMySQLConnection(&scope.GetConnection()).LiteralWriter();
}

struct Replacement {
  std::size_t begin;
  std::size_t end;
  std::string text;
};

// Routines only accept integer variables there; anything else typed by the user goes as its
// literal and the server refuses it.
std::string LimitLiteral(IDebugEvaluationScope& scope, const TDebugVariable& variable) {
  const TSqlValue& value = variable.Value;
  if (value.Kind() == TSqlValueKind::Int64) return std::to_string(value.AsInt64());
  if (value.Kind() == TSqlValueKind::UInt64) return std::to_string(value.AsUInt64());
  return MySQLValueLiteral(WriterOf(scope), value, variable, EffectiveCollation(variable, scope));
}

// The session variable a word names (@@x, @@session.x, @@local.x), in upper case; empty for
// anything else.
std::string SessionVariableName(const TToken& word) {
  const std::string& text = word.GetValue();
  if (word.Kind() != TokenKind::Word || !text.starts_with("@@")) return {};
  std::string name = UpperAscii(std::string_view(text).substr(2));
  for (const char* scope : {"SESSION.", "LOCAL."}) {
    if (name.starts_with(scope)) name.erase(0, std::string_view(scope).size());
  }
  return name;
}

// A variable's value as XPath reads it in place of $name: a number as its digits, anything else
// as a string in the quotes it does not hold (NULL reads as the empty string).
std::string XPathLiteral(const TDebugVariable& variable) {
  const TSqlValue& value = variable.Value;
  switch (value.Kind()) {
    case TSqlValueKind::Int64:
    case TSqlValueKind::UInt64:
    case TSqlValueKind::Decimal:
    case TSqlValueKind::Double:
      return value.AsText();
    case TSqlValueKind::Null:
      return "\"\"";
    default:
      break;
  }
  const std::string text = value.AsText();
  for (const char quote : {'"', '\''}) {
    if (text.find(quote) == std::string::npos) return quote + text + quote;
  }
  throw EDebuggerCodeRuntimeError(
      "An XPath value holding both kinds of quotes is not supported by the debugger.");
}

// A string literal whose XPath names variables, rebuilt as CONCAT of its pieces and each value
// as XPath reads it: the server takes a constant XPath, and CONCAT of literals is one.
Replacement XPathReplacement(IDebugEvaluationScope& scope, const TToken& literal,
                             std::span<const TVariableReference> references) {
  const std::string& text = literal.GetValue();
  const auto base = static_cast<std::size_t>(literal.Position());
  const char quote = text.front();
  std::string written = "CONCAT(";
  std::size_t copied = 1;  // past the opening quote
  for (const TVariableReference& reference : references) {
    reference.Variable->AssignedNotRead = false;
    written += quote + text.substr(copied, reference.Begin - base - copied) + quote + ", ";
    written += WriterOf(scope).Text(XPathLiteral(*reference.Variable)) + ", ";
    copied = reference.End - base;
  }
  written += quote + text.substr(copied) + ")";
  return {base, TokenEnd(literal), std::move(written)};
}

// ROW_COUNT() and FOUND_ROWS(), written as the server reads a call: no blank before "(". Also
// the session variables the engine keeps for the routine (@@autocommit), and the counts of its diagnostics
// area (@@warning_count, @@error_count).
void AddSpecialCalls(IDebugEvaluationScope& scope, const Tokens& tokens,
                     std::vector<Replacement>& replacements) {
  for (int i = 0; i < tokens.list.Count(); ++i) {
    const TToken& word = tokens.list[i];
    const std::string variable = SessionVariableName(word);
    if (variable != "AUTOCOMMIT" && variable != "WARNING_COUNT" && variable != "ERROR_COUNT") {
      continue;
    }
    if (const auto value = scope.GetSpecialVariable(variable)) {
      replacements.push_back({static_cast<std::size_t>(word.Position()), TokenEnd(word),
                              std::to_string(*value)});
    }
  }
  for (int i = 0; i + 2 < tokens.list.Count(); ++i) {
    const TToken& word = tokens.list[i];
    if (word.Kind() != TokenKind::Word || !word.IsValueOneOf({"ROW_COUNT", "FOUND_ROWS"})) continue;
    if (!tokens.Is(i + 1, "(") || !tokens.Is(i + 2, ")")) continue;
    if (static_cast<std::size_t>(tokens.list[i + 1].Position()) != TokenEnd(word)) continue;
    if (tokens.Is(i - 1, ".")) continue;
    const auto value = scope.GetSpecialVariable(UpperAscii(word.GetValue()));
    if (!value) continue;
    // In parentheses when negative: "x-ROW_COUNT()" reads as x minus the count.
    std::string number = std::to_string(*value);
    if (*value < 0) number = "(" + number + ")";
    replacements.push_back(
        {static_cast<std::size_t>(word.Position()), TokenEnd(tokens.list[i + 2]), number});
  }
}

// ROWNUM() outside any query is 0: an expression the routine evaluates itself (SET, RETURN, IF)
// is no query, while the engine evaluates it in one.
void AddRowNumbersOutsideQueries(const Tokens& tokens, std::vector<Replacement>& replacements) {
  std::vector<bool> in_query{false};  // per open parenthesis
  for (int i = 0; i < tokens.list.Count(); ++i) {
    const TToken& token = tokens.list[i];
    if (token.Kind() == TokenKind::Symbol) {
      if (token.IsValue("(")) in_query.push_back(in_query.back());
      if (token.IsValue(")") && in_query.size() > 1) in_query.pop_back();
      continue;
    }
    if (token.Kind() != TokenKind::Word) continue;
    if (token.IsValue("SELECT")) in_query.back() = true;
    if (in_query.back() || !token.IsValue("ROWNUM") || tokens.Is(i - 1, ".")) continue;
    if (!tokens.Is(i + 1, "(") || !tokens.Is(i + 2, ")")) continue;
    replacements.push_back(
        {static_cast<std::size_t>(token.Position()), TokenEnd(tokens.list[i + 2]), "0"});
  }
}

}  // namespace

std::string UnquotedName(std::string_view name) {
  const char quote = name.empty() ? '\0' : name.front();
  if (name.size() < 2 || (quote != '`' && quote != '"') || name.back() != quote) {
    return std::string(name);
  }
  std::string unquoted;
  for (std::size_t i = 1; i + 1 < name.size(); ++i) {
    unquoted += name[i];
    if (name[i] == quote && name[i + 1] == quote) ++i;
  }
  return unquoted;
}

std::string DottedName(std::string_view text) {
  std::string name;
  bool dotted = false;
  for (std::size_t i = 0; i < text.size();) {
    const char quote = text[i];
    if (quote == '`' || quote == '"') {
      for (++i; i < text.size(); ++i) {
        if (text[i] == quote) {
          if (i + 1 >= text.size() || text[i + 1] != quote) break;
          ++i;  // a doubled quote stands for itself
        }
        name += text[i];
      }
      ++i;  // past the closing quote
    } else if (quote == '.') {
      dotted = true;
      name += '.';
      ++i;
    } else {
      name += quote;
      ++i;
    }
  }
  return dotted ? name : std::string();
}

std::unique_ptr<TMySQLTokenizer> CreateRoutineTokenizer(std::string text,
                                                        std::string_view sql_mode) {
  auto tokenizer = std::make_unique<TMySQLTokenizer>(std::move(text));
  tokenizer->GetWordFactory().SetNoDottedNames(false);
  ApplySqlMode(*tokenizer, sql_mode);
  return tokenizer;
}

static std::vector<TVariableReference> FindReferences(IDebugEvaluationScope& scope,
                                                      const Tokens& tokens) {
  const TVariableLookup lookup = [&](std::string_view name) { return scope.FindVariable(name); };
  return FindReferencesInTokens(std::span(tokens.list.begin(), tokens.list.end()), 0, lookup);
}

// A variable the frame declares for the server, so that the statement names it as written.
static bool InFrame(const TMySQLVariableFrame* frame, const TDebugVariable& variable) {
  return frame != nullptr && frame->Holds(variable);
}

static std::string WriteReplacements(IDebugEvaluationScope& scope, std::string_view text,
                                     const Tokens& tokens,
                                     std::span<const TVariableReference> references,
                                     TMySQLVariableFrame* frame, bool expression) {
  const mysql::TMySQLLiteralWriter& writer = WriterOf(scope);
  std::vector<Replacement> replacements;
  for (std::size_t i = 0; i < references.size(); ++i) {
    const TVariableReference& reference = references[i];
    Assert(reference.Variable != nullptr && reference.Begin < reference.End &&
           reference.End <= text.size());
    TDebugVariable& variable = *reference.Variable;
    if (reference.Form == TReferenceForm::XPath) {
      // Every $name of one string literal goes into one rebuilt literal.
      const TToken& literal = TokenHolding(tokens, reference.Begin);
      std::size_t last = i + 1;
      while (last < references.size() && references[last].Form == TReferenceForm::XPath &&
             references[last].Begin < TokenEnd(literal)) {
        ++last;
      }
      const auto in_literal = references.subspan(i, last - i);
      i = last - 1;
      if (std::ranges::all_of(in_literal, [&](const TVariableReference& in) {
            return InFrame(frame, *in.Variable);
          })) {
        // Declared in the frame, the variables are read by the XPath as written.
        for (const TVariableReference& in : in_literal) {
          in.Variable->AssignedNotRead = false;
          frame->Add(*in.Variable);
        }
        continue;
      }
      replacements.push_back(XPathReplacement(scope, literal, in_literal));
      continue;
    }
    variable.AssignedNotRead = false;
    if (InFrame(frame, variable)) {
      // The server reads the declared variable itself, named as the routine names it: a
      // variable read as a select item names its column by the text as written.
      frame->Add(variable);
      if (text[reference.Begin] == ':') {
        replacements.push_back({reference.Begin, reference.Begin + 1, ""});
      }
      continue;
    }
    replacements.push_back(
        {reference.Begin, reference.End,
         reference.Form == TReferenceForm::PlainNumber
             ? LimitLiteral(scope, variable)
             : MySQLVariableExpression(writer, variable, EffectiveCollation(variable, scope))});
  }
  AddSpecialCalls(scope, tokens, replacements);
  if (expression) AddRowNumbersOutsideQueries(tokens, replacements);
  std::sort(replacements.begin(), replacements.end(),
            [](const Replacement& a, const Replacement& b) { return a.begin < b.begin; });
  std::string result;
  result.reserve(text.size() + replacements.size() * 48);
  std::size_t copied = 0;
  for (const Replacement& replacement : replacements) {
    Assert(replacement.begin >= copied, "Overlapping references");
    result.append(text.substr(copied, replacement.begin - copied));
    result += replacement.text;
    copied = replacement.end;
  }
  result.append(text.substr(copied));
  return result;
}

std::vector<TVariableReference> FindVariableReferences(IDebugEvaluationScope& scope,
                                                       std::string_view text) {
  return FindReferences(scope, Tokenize(scope, text));
}

std::string WriteVariablesIntoText(IDebugEvaluationScope& scope, std::string_view text,
                                   std::span<const TVariableReference> references,
                                   TMySQLVariableFrame* frame) {
  return WriteReplacements(scope, text, Tokenize(scope, text), references, frame, false);
}

std::string PrepareTypedExpression(IDebugEvaluationScope& scope, std::string_view text,
                                   TMySQLVariableFrame* frame) {
  const Tokens tokens = Tokenize(scope, text);
  return WriteReplacements(scope, text, tokens, FindReferences(scope, tokens), frame, true);
}

}  // namespace quelmo

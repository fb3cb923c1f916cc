#include "debugger/mysql/mysql_expression_writer.h"

#include <algorithm>

#include "db/connection.h"
#include "db/mysql/mysql_connection.h"
#include "debugger/debug_exceptions.h"
#include "debugger/debug_trigger.h"
#include "debugger/evaluation_scope.h"
#include "debugger/mysql/mysql_text_reading.h"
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

// The token a position falls in: the last one starting at or before it.
const TToken& TokenHolding(const TTokenString& tokens, std::size_t position) {
  const auto found = std::upper_bound(
      tokens.begin(), tokens.end(), position,
      [](std::size_t at, const TToken& token) { return at < std::size_t(token.Position()); });
  Assert(found != tokens.begin(), "A reference before the text");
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

// ROW_COUNT() and FOUND_ROWS(), and the session variables the engine keeps for the routine
// (@@autocommit) and the counts of its diagnostics area (@@warning_count, @@error_count): the
// engine's values where it has them.
void AddEngineValues(IDebugEvaluationScope& scope, const TMySQLTextReading& reading,
                     std::vector<Replacement>& replacements) {
  for (const TEngineValuePlace& place : reading.EngineValues) {
    const auto value = scope.GetSpecialVariable(place.Name);
    if (!value) continue;
    // A call in parentheses when negative: "x-ROW_COUNT()" reads as x minus the count.
    std::string number = std::to_string(*value);
    if (place.Call && *value < 0) number = "(" + number + ")";
    replacements.push_back({place.Begin, place.End, std::move(number)});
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
                                                      const TMySQLTextReading& reading) {
  const TVariableLookup lookup = [&](std::string_view name) { return scope.FindVariable(name); };
  return ResolveNamePlaces(reading.NamePlaces, lookup);
}

// A variable the frame declares for the server, so that the statement names it as written.
static bool InFrame(const TMySQLVariableFrame* frame, const TDebugVariable& variable) {
  return frame != nullptr && frame->Holds(variable);
}

static std::string WriteReplacements(IDebugEvaluationScope& scope, std::string_view text,
                                     const TMySQLTextReading& reading,
                                     std::span<const TVariableReference> references,
                                     TMySQLVariableFrame* frame, bool expression) {
  const mysql::TMySQLLiteralWriter& writer = WriterOf(scope);
  std::vector<Replacement> replacements;
  for (std::size_t i = 0; i < references.size(); ++i) {
    const TVariableReference& reference = references[i];
    Assert(reference.Variable != nullptr && reference.Begin < reference.End &&
           reference.End <= text.size());
    TDebugVariable& variable = *reference.Variable;
    if (variable.UnknownColumn) RaiseUnknownRowColumn(variable);
    if (reference.Form == TReferenceForm::XPath) {
      // Every $name of one string literal goes into one rebuilt literal.
      const TToken& literal = TokenHolding(reading.Tokens, reference.Begin);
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
  AddEngineValues(scope, reading, replacements);
  if (expression) {
    for (const auto& [begin, end] : reading.RowNumbersOutsideQueries) {
      replacements.push_back({begin, end, "0"});
    }
  }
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
  return FindReferences(scope, *ReadMySQLText(text, scope.GetSqlMode()));
}

std::string WriteVariablesIntoText(IDebugEvaluationScope& scope, std::string_view text,
                                   std::span<const TVariableReference> references,
                                   TMySQLVariableFrame* frame) {
  return WriteReplacements(scope, text, *ReadMySQLText(text, scope.GetSqlMode()), references,
                           frame, false);
}

std::string PrepareTypedExpression(IDebugEvaluationScope& scope, std::string_view text,
                                   TMySQLVariableFrame* frame) {
  const auto reading = ReadMySQLText(text, scope.GetSqlMode());
  return WriteReplacements(scope, text, *reading, FindReferences(scope, *reading), frame, true);
}

std::optional<std::string> PrepareLiteralExpression(IDebugEvaluationScope& scope,
                                                    std::string_view text,
                                                    const TMySQLVariableFrame& frame) {
  const auto reading = ReadMySQLText(text, scope.GetSqlMode());
  if (!reading->SideEffectFree) return std::nullopt;
  const std::vector<TVariableReference> references = FindReferences(scope, *reading);
  bool framed = false;  // without a variable of the frame the statement has no block anyway
  for (const TVariableReference& reference : references) {
    const TDebugVariable& variable = *reference.Variable;
    if (variable.UnknownColumn) RaiseUnknownRowColumn(variable);
    if (reference.Form != TReferenceForm::Value) return std::nullopt;
    if (!frame.Holds(variable)) continue;
    if (!LiteralActsAsVariable(variable, EffectiveCollation(variable, scope),
                               scope.GetSqlMode())) {
      return std::nullopt;
    }
    framed = true;
  }
  if (!framed) return std::nullopt;
  return WriteReplacements(scope, text, *reading, references, nullptr, true);
}

}  // namespace quelmo

// Which names in a text kept for the server the server reads as the routine's variables: a name
// where an expression stands. Table names and their aliases, column lists, SET-list targets,
// function names, names after AS and qualified names are not.
#include <vector>

#include "debugger/begin_end_block.h"
#include "debugger/mysql/parser/routine_parser.h"
#include "debugger/mysql/parser/row_variable_names.h"

namespace quelmo {

namespace {

enum class TNameContext : std::uint8_t {
  Query,         // expressions of a statement or subquery; FROM starts its tables
  FunctionArgs,  // inside f(...): FROM, FOR and the like belong to the function
  Tables,        // FROM, JOIN, UPDATE, INTO: table names and aliases
  Columns,       // a column list after a table name: INSERT INTO t (a, b)
  SetList,       // SET a = ..., b = ...: the names before "=" are columns
};

bool IsName(const TToken& token) {
  return (token.Kind() == TokenKind::Word || token.Kind() == TokenKind::Ident) &&
         !token.GetValue().starts_with('@');
}

bool IsKeyword(const TToken& token, TTextList words) {
  return token.Kind() == TokenKind::Word && token.IsValueOneOf(words);
}

}  // namespace

void TMySQLRoutineParser::MarkReferences(TDebugMultiStatement& scope, TParsedText& parsed,
                                         std::size_t from) {
  const std::size_t first = parsed.FirstToken;
  const std::size_t end = parsed.EndToken;
  const auto base = static_cast<std::size_t>(tokens_[first].Position());
  std::vector<TNameContext> contexts{TNameContext::Query};
  const bool execute = tokens_[first].IsValue("EXECUTE");
  std::size_t last_reference = end;  // the token of the last reference
  auto at = [&](std::size_t i) -> const TToken& { return TokenAt(i < end ? i : tokens_.size()); };
  for (std::size_t i = from; i < end; ++i) {
    const TToken& token = tokens_[i];
    TNameContext& context = contexts.back();
    const TToken& previous = TokenAt(i > first ? i - 1 : tokens_.size());
    const TToken& next = at(i + 1);
    if (token.Kind() == TokenKind::Symbol) {
      if (token.IsValue("(")) {
        if (context == TNameContext::Tables) {
          contexts.push_back(IsKeyword(next, {"SELECT", "WITH", "VALUES"}) ? TNameContext::Query
                                                                           : TNameContext::Columns);
        } else if (IsName(previous)) {
          contexts.push_back(TNameContext::FunctionArgs);
        } else {
          contexts.push_back(TNameContext::Query);
        }
      } else if (token.IsValue(")") && contexts.size() > 1) {
        contexts.pop_back();
      }
      continue;
    }
    if (token.Kind() == TokenKind::Word) {
      const bool call = next.IsValue("(");
      // EXECUTE ... USING takes expressions; DELETE ... USING and JOIN ... USING names.
      if (token.IsValue("USING") && execute) {
        context = TNameContext::Query;
        continue;
      }
      if (token.IsValueOneOf({"FROM", "JOIN", "STRAIGHT_JOIN", "TABLE", "USING"}) &&
          context != TNameContext::FunctionArgs) {
        context = TNameContext::Tables;
        continue;
      }
      if (token.IsValueOneOf({"UPDATE", "INTO", "DELETE", "INSERT", "REPLACE"}) && !call) {
        // ON DUPLICATE KEY UPDATE a = ...
        context = previous.IsValue("KEY") ? TNameContext::SetList : TNameContext::Tables;
        continue;
      }
      if (token.IsValue("SET")) {
        context = TNameContext::SetList;
        continue;
      }
      if (token.IsValueOneOf({"VALUES", "VALUE"}) ||
          (token.IsValueOneOf({"SELECT", "WHERE", "ON", "HAVING", "GROUP", "ORDER", "LIMIT",
                               "UNION", "EXCEPT", "INTERSECT", "RETURNING", "WINDOW"}) &&
           !call)) {
        context = TNameContext::Query;
        continue;
      }
    }
    if (!IsName(token)) continue;
    if (context == TNameContext::Tables || context == TNameContext::Columns) continue;
    if (context == TNameContext::SetList &&
        previous.IsValueOneOf({"SET", ",", "UPDATE", "GLOBAL", "SESSION", "LOCAL"}) &&
        (next.IsValue("=") || next.IsValue(":="))) {
      continue;
    }
    // A function's name, an alias, a qualified name's part, a typed literal's prefix.
    if (next.IsValue("(") || next.IsValue(".")) continue;
    if (previous.IsValue("AS") || previous.IsValue(".") || previous.IsValue("COLLATE")) continue;
    if (next.Kind() == TokenKind::Quoted &&
        (token.GetValue().starts_with('_') || token.IsValueOneOf({"DATE", "TIME", "TIMESTAMP"}))) {
      continue;
    }
    // An alias without AS: a name right after an operand, where the select item ends.
    const bool after_operand =
        previous.Kind() == TokenKind::Int || previous.Kind() == TokenKind::Float ||
        previous.Kind() == TokenKind::Quoted || previous.Kind() == TokenKind::Hex ||
        previous.IsValue(")") || (i > first && last_reference == i - 1);
    if (context == TNameContext::Query && after_operand &&
        (i + 1 == end || next.IsValue(",") || next.IsValue(")") ||
         IsKeyword(next, {"FROM", "INTO"}))) {
      continue;
    }
    TDebugVariable* variable = FindParserVariable(ParserVariableName(token.GetValue()), scope);
    if (variable == nullptr) continue;
    last_reference = i;
    variable->AssignedNotRead = false;
    ++variable->UseCount;
    reads_.Add(variable);
    const std::size_t begin = static_cast<std::size_t>(token.Position()) - base;
    parsed.References.push_back({begin, begin + token.GetValue().size(), variable});
  }
}

}  // namespace quelmo

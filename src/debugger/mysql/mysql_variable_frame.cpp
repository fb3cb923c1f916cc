/*
 * Builds the text of an anonymous block that declares a routine's variables around one statement.
 * Variables come in through Add, which files them by slot; Wrap then puts the block made by
 * Declarations before the statement and keeps that text until the next Add. The frame holds
 * pointers, so an added variable must live as long as the frame is used.
 */
#include "debugger/mysql/mysql_variable_frame.h"

#include <algorithm>

#include "db/mysql/mysql_client.h"
#include "db/mysql/mysql_connection.h"
#include "debugger/debug_routines.h"
#include "debugger/debug_variable.h"
#include "debugger/evaluation_scope.h"
#include "debugger/mysql/mysql_expression_writer.h"
#include "debugger/mysql/mysql_variable_literal.h"
#include "foundation/assertion.h"
#include "foundation/general_ci.h"
#include "schema/mysql/mysql_identifier.h"

namespace quelmo {

TMySQLVariableFrame::TMySQLVariableFrame(IDebugEvaluationScope& scope)
    : scope_(scope),
      available_(XNR_AsMySQLConnection(&scope.GetConnection()).Client().IsMariaDB()) {}

std::string TMySQLVariableFrame::Expression(std::string_view text) {
  return PrepareTypedExpression(scope_, text, available_ ? this : nullptr);
}

std::string TMySQLVariableFrame::Statement(std::string_view text,
                                           std::span<const TVariableReference> references) {
  return WriteVariablesIntoText(scope_, text, references, available_ ? this : nullptr);
}

std::optional<std::string> TMySQLVariableFrame::LiteralExpression(std::string_view text) {
  if (!available_) return std::nullopt;
  return PrepareLiteralExpression(scope_, text, *this);
}

bool TMySQLVariableFrame::Holds(const TDebugVariable& variable) const {
  return available_ && variable.Slot >= 0 && !variable.TypeText.empty();
}

// Compared by address first, so a variable that was itself added before does not count as taking
// its own name.
bool TMySQLVariableFrame::NameTakenBesides(const TDebugVariable& variable) const {
  return std::any_of(slots_.begin(), slots_.end(), [&](const TDebugVariable* other) {
    return other != nullptr && other != &variable && GeneralCiSameText(other->Name, variable.Name);
  });
}

void TMySQLVariableFrame::Add(const TDebugVariable& variable) {
  // Holds also rules out a negative slot, which the cast below would turn into a huge index.
  Assert(Holds(variable), "A variable outside the routine's frame");
  const auto slot = static_cast<std::size_t>(variable.Slot);
  // The gap up to the slot is filled with nulls, which Declarations turns into placeholders:
  // adding slot 2 first gives null, null, variable.
  if (slots_.size() <= slot) slots_.resize(slot + 1, nullptr);
  slots_[slot] = &variable;
  declarations_.reset();
}

std::vector<const TDebugVariable*> TMySQLVariableFrame::Variables() const {
  std::vector<const TDebugVariable*> variables;
  for (const TDebugVariable* variable : slots_) {
    if (variable != nullptr) variables.push_back(variable);
  }
  return variables;
}

std::string TMySQLVariableFrame::Wrap(std::string_view statement) const {
  // Without a server that runs blocks nothing passes the assertion in Add, so the statement always
  // leaves here unchanged.
  if (slots_.empty()) return std::string(statement);
  if (!declarations_) declarations_ = Declarations();
  std::string sql = *declarations_;
  // A line break first: the statement may end in a "--" comment.
  sql.append(statement);
  sql += "\n; END";
  return sql;
}

// With only slot 2 added, an INT v of 5, the text is BEGIN NOT ATOMIC, one DECLARE of `0 ` and `1
// ` as INT, then v with DEFAULT 5.
std::string TMySQLVariableFrame::Declarations() const {
  const mysql::TMySQLLiteralWriter& writer =
      XNR_AsMySQLConnection(&scope_.GetConnection()).LiteralWriter();
  std::string sql = "BEGIN NOT ATOMIC ";
  std::string unread;  // slots declared only to keep the numbering
  auto flush_unread = [&] {
    if (unread.empty()) return;
    sql += "DECLARE " + unread + " INT; ";
    unread.clear();
  };
  for (std::size_t slot = 0; slot < slots_.size(); ++slot) {
    const TDebugVariable* variable = slots_[slot];
    if (variable == nullptr) {
      if (!unread.empty()) unread += ", ";
      unread += "`" + std::to_string(slot) + " `";
      continue;
    }
    // Placeholders gathered so far must be declared before this variable, or its position would no
    // longer be its slot.
    flush_unread();
    sql += "DECLARE " + QuoteMySQLIdentifier(variable->Name) + " " + variable->TypeText;
    // A variable declared without DEFAULT starts as NULL.
    if (!variable->Value.IsNull()) {
      sql += " DEFAULT " + MySQLValueLiteral(writer, variable->Value, *variable,
                                             EffectiveCollation(*variable, scope_));
    }
    sql += "; ";
  }
  flush_unread();
  return sql;
}

}  // namespace quelmo

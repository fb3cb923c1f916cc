#include "debugger/debug_plan_statement.h"

#include <utility>

#include "debugger/data_statements.h"
#include "debugger/debug_procedure.h"
#include "foundation/ascii_text.h"

namespace quelmo {

TDebugStatementType StatementTypeOf(std::string_view text) {
  text = TrimBlanks(text);
  while (text.starts_with('(')) text = TrimBlanks(text.substr(1));
  const std::string word = UpperAscii(text.substr(0, text.find_first_of(" \t\r\n(")));
  if (word == "SELECT" || word == "WITH") return TDebugStatementType::Select;
  if (word == "INSERT") return TDebugStatementType::Insert;
  if (word == "UPDATE") return TDebugStatementType::Update;
  if (word == "DELETE") return TDebugStatementType::Delete;
  return TDebugStatementType::Other;
}

std::string ExplainStatement(TDebugProcedure& root, std::string_view sql) {
  // The routine's GET DIAGNOSTICS must not see EXPLAIN's notes.
  TDebugStatementResult result;
  {
    const TDebugProcedure::TKeptDiagnostics kept(root);
    result = root.RunDataStatement("EXPLAIN " + std::string(sql));
  }
  std::string plan;
  for (const TDebugResultSet& set : result.ResultSets) {
    for (std::size_t i = 0; i < set.ColumnNames.size(); ++i) {
      plan += (i ? "\t" : "") + set.ColumnNames[i];
    }
    plan += "\n";
    for (const auto& row : set.Rows) {
      for (std::size_t i = 0; i < row.size(); ++i) {
        plan += (i ? "\t" : "") + (row[i].IsNull() ? std::string("NULL") : row[i].AsText());
      }
      plan += "\n";
    }
  }
  return plan;
}

std::string TDebugDMLStatement::GetPlan() {
  return ExplainStatement(Root(), Root().PrepareText(Text));
}

std::string TDebugDMLStatement::GetExecutedPlan() {
  if (executed_sql_.empty()) return {};
  // What ran may be a block declaring the variables, which EXPLAIN does not take: the plan is
  // that of the statement with the variables' values written in.
  return GetPlan();
}

TDebugStatementType TDebugDMLStatement::GetStatementType() const {
  return StatementTypeOf(Text);
}

}  // namespace quelmo

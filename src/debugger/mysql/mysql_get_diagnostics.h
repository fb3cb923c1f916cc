// GET DIAGNOSTICS and SHOW WARNINGS/ERRORS, answered from the routine's diagnostics area: the
// server's own statements would describe the debugger's last evaluation instead of the
// routine's last statement.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "debugger/interpreted_statement.h"

namespace quelmo {

class TMyDebugGetDiagnosticsStatement : public TDebugSingleStatement {
 public:
  using TDebugSingleStatement::TDebugSingleStatement;
  void Execute() override;

  // target = ITEM; the target a local name or an @user variable, the item upper-case.
  void AddItem(const std::string& item, const std::string& target);

  int ConditionNumber = 0;  // 0: statement information (NUMBER, ROW_COUNT)
  // CONDITION v: the variable holding the number, read when the statement runs.
  std::string ConditionExpression;
  std::vector<std::pair<std::string, std::string>> Items;  // (item, target)
};

// SHOW WARNINGS, SHOW ERRORS and SHOW COUNT(*) of either: the area's conditions (errors only
// for ERRORS) as a result set, or their count.
class TMyDebugShowDiagnosticsStatement : public TDebugRowCountStatement {
 public:
  using TDebugRowCountStatement::TDebugRowCountStatement;
  void Execute() override;

  bool ErrorsOnly = false;
  bool CountOnly = false;
};

}  // namespace quelmo

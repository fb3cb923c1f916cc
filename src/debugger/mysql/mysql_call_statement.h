// CALL of a stored procedure as the parser builds it: the callee's parameter modes are read from
// the server on the first run, so locals at OUT and INOUT positions get their values back.
#pragma once

#include <string>
#include <vector>

#include "debugger/data_statements.h"

namespace quelmo {

class TDebugExecuteProcedureStatementWithMixedParams : public TDebugExecuteProcedureStatement {
 public:
  using TDebugExecuteProcedureStatement::TDebugExecuteProcedureStatement;
  void Execute() override;

 private:
  bool modes_read_ = false;
};

}  // namespace quelmo

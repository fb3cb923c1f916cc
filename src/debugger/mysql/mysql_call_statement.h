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

// The schema and the name of a routine name as written (`db`.`p`, db.p or p); the schema is
// empty when the name is not qualified.
std::pair<std::string, std::string> SplitRoutineName(const std::string& written);

}  // namespace quelmo

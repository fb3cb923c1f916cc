// COMMIT AND CHAIN and ROLLBACK AND CHAIN: the routine is in a new transaction at once, so its
// next ROLLBACK undoes what came after them.
#pragma once

#include "debugger/data_statements.h"

namespace quelmo {

class TDebugTransCommitChainStatement : public TDebugTransCommitStatement {
 public:
  using TDebugTransCommitStatement::TDebugTransCommitStatement;

 protected:
  void Act(TDebugProcedure& root) override;
};

class TDebugTransRollbackChainStatement : public TDebugTransRollbackStatement {
 public:
  using TDebugTransRollbackStatement::TDebugTransRollbackStatement;

 protected:
  void Act(TDebugProcedure& root) override;
};

}  // namespace quelmo

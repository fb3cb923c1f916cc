#include "debugger/transaction_chain_statements.h"

namespace quelmo {

void TDebugTransCommitChainStatement::Act(TDebugProcedure& root) {
  TDebugTransCommitStatement::Act(root);
  StartRoutineTransaction(root);
}

void TDebugTransRollbackChainStatement::Act(TDebugProcedure& root) {
  TDebugTransRollbackStatement::Act(root);
  StartRoutineTransaction(root);
}

}  // namespace quelmo

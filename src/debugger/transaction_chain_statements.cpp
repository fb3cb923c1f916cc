/*
 * Applies chained COMMIT and ROLLBACK and SET autocommit to the session held by root. Both chained
 * forms run their base statement's Act, then open a new transaction through one shared helper. SET
 * autocommit reads its value first, then changes the session and chooses its message.
 */
#include "debugger/transaction_chain_statements.h"

#include "debugger/debug_exceptions.h"
#include "debugger/debug_procedure.h"
#include "foundation/ascii_text.h"

namespace quelmo {

namespace {

// Ends the transaction as the statement does, then starts the chained one in the same mode.
template <class End>
void EndAndChain(TDebugProcedure& root, End end) {
  // Saved before end(), since ending and starting a transaction may change the flag that the
  // chained one must keep.
  const bool read_only = root.Session.ReadOnly;
  end();
  StartRoutineTransaction(root);
  root.Session.ReadOnly = read_only;
}

}  // namespace

void TDebugTransCommitChainStatement::Act(TDebugProcedure& root) {
  // The qualified call runs the base version; an unqualified one would dispatch back here and
  // recurse without end.
  EndAndChain(root, [&] { TDebugTransCommitStatement::Act(root); });
}

void TDebugTransRollbackChainStatement::Act(TDebugProcedure& root) {
  EndAndChain(root, [&] { TDebugTransRollbackStatement::Act(root); });
}

bool TDebugSetAutocommitStatement::ReadValue(TDebugProcedure& root) const {
  const std::string_view written = TrimBlanks(Expression);
  if (SameTextAscii(written, "ON") || SameTextAscii(written, "DEFAULT")) return true;
  if (SameTextAscii(written, "OFF")) return false;
  // Bare keywords are settled above, so only other text is evaluated: a quoted 'off' gives false,
  // while 2 or NULL raises 1231.
  const TSqlValue value = root.Evaluate(written, nullptr);
  std::string shown = value.IsNull() ? "NULL" : value.AsText();
  if (SameTextAscii(shown, "ON") || shown == "1") return true;
  if (SameTextAscii(shown, "OFF") || shown == "0") return false;
  throw EDebuggerServerRuntimeError(
      1231, "42000", "Variable 'autocommit' can't be set to the value of '" + shown + "'");
}

void TDebugSetAutocommitStatement::Act(TDebugProcedure& root) {
  // Read before any change, so a rejected value leaves the autocommit flag as it was.
  const bool on = ReadValue(root);
  TRoutineSession& session = root.Session;
  if (on == session.Autocommit) {
    message_ = "Autocommit unchanged.";
    return;
  }
  session.Autocommit = on;
  if (on) {
    // The server commits what is open when autocommit goes on.
    session.InTransaction = false;
    session.ReadOnly = false;
    message_ =
        "Autocommit on - during actual execution, all changes are being made permanent, and "
        "each statement that follows commits itself.";
    return;
  }
  // A transaction that is already open goes on and takes in the statements that follow.
  if (!session.InTransaction) StartRoutineTransaction(root);
  message_ =
      "Autocommit off - during actual execution, the statements that follow form a transaction "
      "until COMMIT or ROLLBACK.";
}

}  // namespace quelmo

// TDebugSession: the main-window SQL editor's work on the debugging connection, one job at a
// time with the debugger's commands.
#include <QApplication>

#include "app/debug/debug_error_text.h"
#include "app/debug/debug_session.h"
#include "db/connection.h"
#include "db/connectivity_factory.h"
#include "db/cursor.h"
#include "db/db_errors.h"
#include "db/transaction.h"
#include "debugger/mysql/mysql_debugger.h"

namespace quelmo {

namespace {

constexpr const char* kEditorSavepoint = "quelmo_sql_editor";
// SAVEPOINT does not exist: the transaction it belonged to has ended.
constexpr int kNoSuchSavepoint = 1305;

void Send(TXNR_Connection& connection, const std::string& sql) {
  std::unique_ptr<TXNR_Cursor> cursor = XNR_CreateCursor(connection);
  cursor->SetSQLText(sql);
  cursor->Execute();
}

}  // namespace

bool TDebugSession::RunEditorJob(std::function<void()> work,
                                 std::function<void(std::exception_ptr error, bool ended)> done) {
  if (running_ || !HasDebugView()) return false;
  auto job = std::make_shared<TEditorJob>();
  job->Done = std::move(done);
  job->UnderWay = RunUnderWay();
  TXNR_Transaction* transaction = transaction_.get();
  TMySQLDebugger* debugger = debugger_.get();
  editor_job_ = job;
  auto run = [job, work = std::move(work), transaction, debugger] {
    TXNR_Connection& connection = *transaction->GetConnection();
    bool saved = false;
    try {
      // Outside a transaction a savepoint is gone at once: there is nothing to end then.
      if (job->UnderWay && transaction->InTransaction()) {
        Send(connection, std::string("SAVEPOINT ") + kEditorSavepoint);
        saved = true;
      }
      work();
    } catch (...) {
      job->Error = std::current_exception();
    }
    if (saved) {
      try {
        Send(connection, std::string("RELEASE SAVEPOINT ") + kEditorSavepoint);
      } catch (const EDatabaseError& error) {
        if (error.ErrorNumber() == kNoSuchSavepoint)
          job->Ended = true;
        else if (!job->Error)
          job->Error = std::current_exception();
      }
    }
    // The statement may have changed the schema, sql_mode or collation: the routine sets its
    // own again before its next statement.
    debugger->SessionChangedOutside();
    try {
      job->InTransaction = transaction->InTransaction();
    } catch (...) {
      // A lost connection is the work's error.
    }
  };
  if (!StartOnWorker(TCommand::Editor, std::move(run), nullptr)) {
    editor_job_.reset();
    return false;
  }
  return true;
}

void TDebugSession::EditorJobDone() {
  const std::shared_ptr<TEditorJob> job = std::move(editor_job_);
  editor_job_.reset();
  if (job == nullptr) return;
  if (job->Error && IsLostConnection(job->Error)) {
    can_commit_ = false;
    editor_transaction_ = false;
  } else if (job->Ended) {
    // What the run changed so far is permanent: it cannot go on as the server would run it.
    ResetExecution();
  } else if (!job->UnderWay && HasDebugView()) {
    if (job->InTransaction && !can_commit_) editor_transaction_ = true;
    can_commit_ = job->InTransaction;
  }
  RunDisposals();
  if (job->Done) job->Done(job->Error, job->Ended);
  UpdateActions();
}

void TDebugSession::DisposeWhenIdle(std::function<void()> dispose) {
  disposals_.push_back(std::move(dispose));
  if (!running_) RunDisposals();
}

void TDebugSession::RunDisposals() {
  if (running_) return;
  std::vector<std::function<void()>> disposals = std::move(disposals_);
  disposals_.clear();
  for (const std::function<void()>& dispose : disposals) {
    try {
      dispose();
    } catch (...) {
      // What goes away cannot be kept: a failure to free it on the server is dropped.
    }
  }
}

}  // namespace quelmo

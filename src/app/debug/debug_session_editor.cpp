// TDebugSession: the main-window SQL editor's work on the debugging connection, one job at a
// time with the debugger's commands.
#include <QApplication>

#include "app/base/gui_worker.h"
#include "app/debug/debug_session.h"
#include "db/connection.h"
#include "db/connectivity_factory.h"
#include "db/cursor.h"
#include "db/db_errors.h"
#include "db/savepoint.h"
#include "db/transaction.h"
#include "debugger/mysql/mysql_debugger.h"

namespace quelmo {

namespace {

// SAVEPOINT does not exist: the transaction it belonged to has ended.
constexpr int kNoSuchSavepoint = 1305;

void Send(TXNR_Connection& connection, const std::string& sql) {
  std::unique_ptr<TXNR_Cursor> cursor = XNR_CreateCursor(connection);
  cursor->SetSQLText(sql);
  cursor->Execute();
}

}  // namespace

// The SQL editor's work running: its completion, and what the worker found.
struct TDebugSession::TEditorJob {
  std::function<void(std::exception_ptr error, bool ended)> Done;
  bool UnderWay = false;  // a run was under way when it started
  std::exception_ptr Error;
  bool Ended = false;
  bool InTransaction = false;
};

TJobId TDebugSession::RunEditorJob(std::function<void()> work,
                                   std::function<void(std::exception_ptr error, bool ended)> done) {
  if (!controller_.Allows(TRunCommand::EditorStatement)) return 0;
  auto job = std::make_shared<TEditorJob>();
  job->Done = std::move(done);
  job->UnderWay = RunUnderWay();
  TXNR_Transaction* transaction = transaction_.get();
  TMySQLDebugger* debugger = debugger_.get();
  editor_job_ = job;
  auto run = [job, work = std::move(work), transaction, debugger] {
    TXNR_Connection& connection = *transaction->GetConnection();
    const TSavepoint savepoint(TSavepointScope::SqlEditor,
                               [&connection](const std::string& sql) { Send(connection, sql); });
    bool saved = false;
    try {
      // Outside a transaction a savepoint is gone at once: there is nothing to end then.
      if (job->UnderWay && transaction->InTransaction()) {
        savepoint.Set();
        saved = true;
      }
      work();
    } catch (...) {
      job->Error = std::current_exception();
    }
    if (saved) {
      try {
        savepoint.Release();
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
  if (!StartOnWorker(TCommand::Editor, std::move(run), nullptr, TRunWork::Editor)) {
    editor_job_.reset();
    return 0;
  }
  return job_;
}

void TDebugSession::InterruptEditorJob(TJobId job, std::function<void()> interrupt,
                                       std::function<void(std::exception_ptr error)> failed) {
  if (job == 0 || job != job_ || controller_.Work() != TRunWork::Editor) return;
  worker_->Cancel(job, std::move(interrupt), std::move(failed));
}

void TDebugSession::EditorJobDone(const std::exception_ptr& worker_error) {
  const std::shared_ptr<TEditorJob> job = std::move(editor_job_);
  editor_job_.reset();
  if (job == nullptr) return;
  // A job dropped before it ran has only the worker's word for it.
  if (!job->Error) job->Error = worker_error;
  if (job->Error && ServerFailed(job->Error, TFailed::Editor)) {
    // Nothing is left open to commit.
  } else if (job->Ended) {
    // What the run changed so far is permanent: it cannot go on as the server would run it.
    ResetExecution();
  } else if (!job->UnderWay && HasDebugView()) {
    const TOpenTransaction open = controller_.State().Transaction;
    controller_.SetTransaction(!job->InTransaction              ? TOpenTransaction::None
                               : open == TOpenTransaction::None ? TOpenTransaction::Editor
                                                                : open);
  }
  if (job->Done) job->Done(job->Error, job->Ended);
  UpdateActions();
}

void TDebugSession::DisposeWhenIdle(std::function<void()> dispose) {
  auto quietly = [dispose = std::move(dispose)] {
    try {
      dispose();
    } catch (...) {
      // What goes away cannot be kept: a failure to free it on the server is dropped.
    }
  };
  // After the job running now, on the worker; without a view nothing else uses the connection.
  if (worker_ != nullptr)
    worker_->Post(std::move(quietly));
  else
    quietly();
}

}  // namespace quelmo

// TfrmEditSQLSimple: running and preparing statements on the worker and showing what came back;
// the row moves, the transaction and the history.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTableView>
#include <QThread>
#include <QTreeWidget>
#include <thread>

#include "app/base/grid_helpers.h"
#include "app/base/memory_shortage.h"
#include "app/debug/debug_error_text.h"
#include "app/editor/syntax_memo.h"
#include "app/sql/edit_sql_simple.h"
#include "app/sql/query_param_values.h"
#include "app/sql/query_params_frame.h"
#include "app/sql/sql_result_model.h"
#include "db/connection.h"
#include "db/dataset.h"
#include "db/db_errors.h"
#include "db/transaction.h"
#include "debugger/mysql/transaction_words.h"
#include "schema/mysql/mysql_interfaces.h"

namespace quelmo {

namespace {

using Clock = std::chrono::steady_clock;

// The server rolled the whole transaction back to end a deadlock.
constexpr int kDeadlock = 1213;

std::chrono::milliseconds Since(Clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
}

EDatabaseError InterruptedUnsent() {
  return EDatabaseError("The statement was interrupted before it was sent.");
}

// A job the worker dropped before it started was interrupted as surely as one that saw the
// interrupt before its send: both read alike.
std::exception_ptr AsSent(std::exception_ptr error) {
  if (!error) return error;
  try {
    std::rethrow_exception(error);
  } catch (const EJobCancelled&) {
    return std::make_exception_ptr(InterruptedUnsent());
  } catch (...) {
    return error;
  }
}

}  // namespace

// What the reply of a statement that started at `start` brought.
void TfrmEditSQLSimple::TakeReply(const TXNR_Dataset& dataset,
                                  std::chrono::steady_clock::time_point start,
                                  TRunOutcome& outcome) {
  outcome.RunTime = Since(start);
  outcome.HasRows = dataset.GetActive() && dataset.GetFieldCount() > 0;
  outcome.ResultSets = dataset.GetResultSetCount();
  outcome.RowsAffected = dataset.GetRowsAffected();
}

// The old statement goes, the new text is prepared, read-only.
void TfrmEditSQLSimple::PrepareSQL(TXNR_Dataset& dataset, const std::string& sql,
                                   TRunOutcome& outcome) {
  if (dataset.GetActive()) dataset.Close();
  dataset.Unprepare();
  dataset.SetSQLText(sql);
  dataset.SetEditable(false);
  const Clock::time_point start = Clock::now();
  dataset.Prepare();
  outcome.PrepareTime = Since(start);
}

namespace {

QString Utf8(const std::string& text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

std::string TfrmEditSQLSimple::GrabSQL(bool at_cursor) const {
  return GrabSQLText(editor_->TextBytes(), editor_->selectedText().toStdString(),
                     editor_->CaretLine(), at_cursor);
}

void TfrmEditSQLSimple::SetSQLText(const std::string& text) {
  editor_->SetTextBytes(text);
  SetModified(false);
}

bool TfrmEditSQLSimple::FitsPacket(std::size_t length, const QString& what) {
  if (max_packet_ == 0 || length <= max_packet_) return true;
  ShowMessages(QStringLiteral("The %1 is %2 bytes long, more than the server takes "
                              "(max_allowed_packet %3): it was not sent.")
                   .arg(what)
                   .arg(length)
                   .arg(max_packet_),
               true);
  return false;
}

bool TfrmEditSQLSimple::SetSQL(const std::string& sql) {
  model_->SetDataset(nullptr);
  rows_pane_->clear();
  ShowMessages({}, false);
  bottom_tabs_->setCurrentIndex(0);
  if (TrimSQL(sql) != TrimSQL(dataset_->GetSQLText()) && !sql.empty()) AddToHistory(TrimSQL(sql));
  return !sql.empty() && FitsPacket(sql.size(), QStringLiteral("statement"));
}

int TfrmEditSQLSimple::ServerVersion() const {
  const std::shared_ptr<IXNR_Database> database = schema_ ? schema_->GetDatabase() : nullptr;
  auto* mysql = Supports<IMySQLDatabase>(database.get());
  return mysql ? mysql->GetServerVersionNumber() : 0;
}

bool TfrmEditSQLSimple::Refused(const std::string& sql) {
  // The version read at connect: what executable comments hold is judged as the server runs it.
  const std::string refused = RefusedAdHocStatement(sql, backend_->RunUnderWay(), ServerVersion());
  if (refused.empty()) return false;
  ShowMessages(Utf8(refused), true);
  return true;
}

void TfrmEditSQLSimple::RunQuery() {
  if (!CanRun()) return;
  const std::string sql = GrabSQL(false);
  if (Refused(sql)) return;
  sent_sql_ = sql;
  // A changed text is prepared anew; the job below unprepares the old one first.
  if (prepared_state_ && TrimSQL(sql) != TrimSQL(dataset_->GetSQLText())) SetPrepared(false);
  TXNR_Dataset* dataset = dataset_.get();
  TXNR_Transaction* transaction = backend_->Transaction();
  // Runs the prepared or new statement once: the reply decides how it is shown.
  auto run = [dataset, transaction](TRunOutcome& outcome) {
    const Clock::time_point start = Clock::now();
    if (dataset->GetStatementKind() == skSelect) {
      dataset->Open();
    } else {
      if (transaction && !transaction->InTransaction()) transaction->Start();
      dataset->Execute();
    }
    TakeReply(*dataset, start, outcome);
  };
  if (prepared_state_) {
    prepared_run_ = true;
    model_->SetDataset(nullptr);
    std::shared_ptr<const TQueryParamValues> values;
    try {
      // Checked here, every value within the server's packet; a file is read by the job.
      values = std::make_shared<const TQueryParamValues>(parameters_->TakeParamValues());
      parameters_->StoreValues();
    } catch (const std::exception& error) {
      ShowMessages(Utf8(error.what()), true);
      return;
    }
    StartStatementJob(
        [run, dataset, values](TRunOutcome& outcome) {
          // The last result goes before the files are read and the new result comes.
          if (dataset->GetActive()) dataset->Close();
          values->ApplyTo(*dataset);
          run(outcome);
        },
        false, kRunWhat);
    return;
  }
  prepared_run_ = false;
  if (!SetSQL(sql)) return;
  StartStatementJob(
      [run, dataset, sql](TRunOutcome& outcome) {
        PrepareSQL(*dataset, sql, outcome);
        if (dataset->GetParamCount() > 0) {
          outcome.Prepared = true;
          return;
        }
        run(outcome);
      },
      false, kRunWhat);
}

void TfrmEditSQLSimple::TogglePrepare(bool at_cursor) {
  if (!CanRun()) return;
  if (prepared_state_) {
    SetPrepared(false);
    model_->SetDataset(nullptr);
    TXNR_Dataset* dataset = dataset_.get();
    StartStatementJob([dataset](TRunOutcome&) { dataset->Unprepare(); }, true,
                      "unprepare the statement");
    status_pane_->setText(QStringLiteral("Statement unprepared!"));
    bottom_tabs_->setCurrentIndex(0);
    return;
  }
  // The toggle follows the statement's state, never the click alone.
  SetPrepared(false);
  const std::string sql = GrabSQL(at_cursor);
  if (Refused(sql) || !SetSQL(sql)) return;
  TXNR_Dataset* dataset = dataset_.get();
  StartStatementJob(
      [dataset, sql](TRunOutcome& outcome) {
        PrepareSQL(*dataset, sql, outcome);
        outcome.Prepared = true;
      },
      true, "prepare the statement");
}

void TfrmEditSQLSimple::RunAction(const QString& what, const std::function<void()>& action) {
  try {
    RunWithinMemory(what, action, [this](const QString& text) {
      // A job that never got posted leaves the window idle again.
      if (running_ && job_ == 0) SetRunning(false);
      ShowError(text);
    });
  } catch (const std::exception& error) {
    ShowError(Utf8(error.what()));
  }
}

void TfrmEditSQLSimple::StartStatementJob(std::function<void(TRunOutcome&)> work,
                                          bool prepare_only, const char* what) {
  gate_ = std::make_shared<TRunGate>();
  SetRunning(true);
  auto outcome = std::make_shared<TRunOutcome>();
  TXNR_Dataset* dataset = dataset_.get();
  TXNR_Transaction* transaction = backend_->Transaction();
  // The window may be gone when a session's job ends.
  QPointer<TfrmEditSQLSimple> self(this);
  // On the debugging connection with no run under way a statement may end the debugging
  // transaction (COMMIT, ROLLBACK, what commits implicitly, a deadlock): that is told.
  const bool open = Mode() == TSqlEditorMode::Session && !backend_->RunUnderWay() &&
                    backend_->CanCommit();
  job_ = backend_->PostJob(
      [work = std::move(work), outcome, dataset, transaction, gate = gate_, on_start = OnJobStart] {
        if (on_start) on_start();
        // Set however the job ends; an interrupt being sent holds it until it has answered,
        // so no later statement can be hit.
        struct TEnded {
          TRunGate& gate;
          ~TEnded() {
            std::lock_guard lock(gate.Mutex);
            gate.Ended = true;
          }
        } ended{*gate};
        try {
          {
            std::lock_guard lock(gate->Mutex);
            if (gate->Interrupted) throw InterruptedUnsent();
            gate->Sent = true;
          }
          work(*outcome);
        } catch (...) {
          // A failed statement is unprepared, so the next run prepares it anew.
          try {
            dataset->Unprepare();
          } catch (...) {
            // The statement's own error is the one to tell.
          }
          outcome->CanCommit = transaction && transaction->GetStarted();
          throw;
        }
        outcome->CanCommit = transaction && (transaction->GetStarted() || transaction->IsActive());
      },
      [self, outcome, prepare_only, open, what](std::exception_ptr error, bool ended) {
        if (!self) return;
        self->job_ = 0;
        self->transaction_ended_ = ended;
        // Showing a large result may itself run out of memory: that ends here too.
        RunWithinMemory(
            QStringLiteral("show what the statement gave"),
            [&] {
              error = AsSent(std::move(error));
              if (open && !self->backend_->CanCommit() && !IsLostConnection(error)) {
                self->ended_committed_ =
                    !RollsBackTransaction(self->sent_sql_, self->ServerVersion()) &&
                    !(error && ServerErrorNumber(error) == kDeadlock);
              }
              self->StatementDone(error, *outcome, prepare_only, what);
            },
            [&](const QString& text) { self->SettleShortage(text); });
      });
  if (job_ == 0) {
    SetRunning(false);
    status_pane_->clear();
    ShowMessages(QStringLiteral("The debugger is running a command: the statement was not sent."),
                 true);
  }
}

void TfrmEditSQLSimple::SettleShortage(const QString& text) {
  SetRunning(false);
  SetPrepared(false);
  status_pane_->clear();
  rows_pane_->clear();
  ShowError(text);
  UpdateActions();
  emit RunSettled();
}

void TfrmEditSQLSimple::StatementDone(std::exception_ptr error, const TRunOutcome& outcome,
                                      bool prepare_only, const char* what) {
  SetRunning(false);
  backend_->StatementEnded(outcome.CanCommit);
  if (error) {
    SetPrepared(false);
    // What ran out of memory has been let go with the job's unwinding.
    QString text = IsMemoryShortage(error) ? NotEnoughMemoryText(QString::fromLatin1(what))
                                           : ErrorText(error);
    if (IsLostConnection(error)) {
      text += QStringLiteral(
          "\nThe connection to the server was lost: the server rolled the transaction back.");
      connected_ = false;
      backend_->StatementEnded(false);
    }
    // The counts and times of the statement before are no longer what the window shows.
    status_pane_->clear();
    rows_pane_->clear();
    ShowError(text);
  } else if (outcome.Prepared) {
    ShowPrepared(outcome);
  } else if (!prepare_only) {
    if (outcome.HasRows) {
      ShowFetchResult(outcome);
    } else {
      ShowExecuteResult(outcome);
    }
  }
  if (ended_committed_) {
    TellDebuggingTransactionEnded(*ended_committed_);
    ended_committed_.reset();
  }
  if (transaction_ended_) {
    transaction_ended_ = false;
    const QString before = Messages();
    ShowMessages(before + (before.isEmpty() ? QString() : QStringLiteral("\n")) +
                     QStringLiteral("The statement ended the debugging transaction: what the run "
                                    "had changed until then is permanent, and the run was "
                                    "reset."),
                 true);
  }
  UpdateActions();
  emit RunSettled();
}

void TfrmEditSQLSimple::TellDebuggingTransactionEnded(bool committed) {
  const QString text =
      QStringLiteral("The debugging transaction was %1.")
          .arg(committed ? QStringLiteral("committed") : QStringLiteral("rolled back"));
  const QString status = status_pane_->text();
  status_pane_->setText(status.isEmpty() ? text : status + QStringLiteral(" - ") + text);
  const QString before = Messages();
  ShowMessages(before + (before.isEmpty() ? QString() : QStringLiteral("\n")) + text,
               messages_red_);
  backend_->TellTransactionEnded(committed);
}

void TfrmEditSQLSimple::ShowPrepared(const TRunOutcome& outcome) {
  SetPrepared(true);
  prepare_time_text_ = ElapsedText(outcome.PrepareTime);
  parameters_->CheckHistory(*dataset_);
  parameters_->BindStatement(dataset_.get());
  if (dataset_->GetParamCount() > 0 && dataset_->GetInputParamCount() > 0) {
    if (bottom_tabs_->currentWidget() == parameters_) {
      parameters_->FillHistoryView();
    } else {
      bottom_tabs_->setCurrentWidget(parameters_);
    }
    status_pane_->setText(QStringLiteral("Prepared in %1").arg(prepare_time_text_));
  } else {
    status_pane_->setText(QStringLiteral("Statement prepared!"));
  }
}

void TfrmEditSQLSimple::ShowExecuteResult(const TRunOutcome& outcome) {
  if (!prepared_run_) prepare_time_text_ = ElapsedText(outcome.PrepareTime);
  const QString rows = outcome.RowsAffected < 0
                           ? QString()
                           : QStringLiteral("%1 rows affected - ").arg(outcome.RowsAffected);
  status_pane_->setText(QStringLiteral("%1prepared in %2, processed in %3")
                            .arg(rows, prepare_time_text_, ElapsedText(outcome.RunTime)));
  rows_pane_->clear();
  ShowMessages({}, false);
  editor_->setFocus();
}

void TfrmEditSQLSimple::ShowFetchResult(const TRunOutcome& outcome) {
  if (!prepared_run_) prepare_time_text_ = ElapsedText(outcome.PrepareTime);
  status_pane_->setText(QStringLiteral("%1 - rows fetched: %2")
                            .arg(QStringLiteral("Prepared in %1, processed in %2")
                                     .arg(prepare_time_text_, ElapsedText(outcome.RunTime)))
                            .arg(outcome.RowsAffected));
  ShowMessages(outcome.ResultSets > 1
                   ? QStringLiteral("The statement returned %1 result sets; the first is shown.")
                         .arg(outcome.ResultSets)
                   : QString(),
               false);
  bottom_tabs_->setCurrentIndex(0);
  model_->SetDataset(dataset_.get());
  BestFitGridColumns(grid_);
  SyncGridSelection();
  ShowRowsPane();
  editor_->setFocus();
}

void TfrmEditSQLSimple::ShowError(const QString& text) {
  model_->SetDataset(nullptr);
  bottom_tabs_->setCurrentIndex(0);
  ShowMessages(text, true);
}

void TfrmEditSQLSimple::ShowMessages(const QString& text, bool red) {
  messages_red_ = red && !text.isEmpty();
  messages_->setStyleSheet(messages_red_ ? QStringLiteral("color: red;") : QString());
  messages_->setPlainText(text);
}

QString TfrmEditSQLSimple::Messages() const {
  return messages_->toPlainText();
}

QString TfrmEditSQLSimple::StatusMessage() const {
  return status_pane_->text();
}

QString TfrmEditSQLSimple::RowsText() const {
  return rows_pane_->text();
}

void TfrmEditSQLSimple::ShowRowsPane() {
  if (model_->Dataset() == nullptr) return;
  // Every row is buffered when the result arrives.
  const auto count = static_cast<qulonglong>(dataset_->GetRecordCount());
  rows_pane_->setText(QStringLiteral("All rows: %1").arg(count));
}

void TfrmEditSQLSimple::SetRunning(bool running) {
  running_ = running;
  page_area_->setEnabled(!running);
  if (running) {
    status_pane_->setText(QStringLiteral("Running..."));
    QApplication::setOverrideCursor(Qt::BusyCursor);
  } else {
    QApplication::restoreOverrideCursor();
  }
  UpdateActions();
}

bool TfrmEditSQLSimple::CanRun() const {
  // The main window's editor waits while the debugger runs a command.
  return connected_ && !running_ && backend_->CanRun();
}

bool TfrmEditSQLSimple::CanCommit() const {
  return CanRun() && backend_->CanCommit();
}

void TfrmEditSQLSimple::UpdateActions() {
  const bool idle = CanRun();
  const bool can_commit = CanCommit();
  Action("aRun")->setEnabled(idle);
  Action("aRunE")->setEnabled(idle);
  Action("aPrepare")->setEnabled(idle);
  Action("aPrepareAtCursor")->setEnabled(idle);
  Action("aInterrupt")->setEnabled(running_);
  Action("aCommit")->setEnabled(idle && can_commit);
  Action("aRollback")->setEnabled(idle && can_commit);
  const bool rows = idle && model_->Dataset() != nullptr;
  for (const char* name : {"aFirst", "aPrior", "aNext", "aLast", "aRefresh"}) {
    Action(QString::fromLatin1(name))->setEnabled(rows);
  }
  Action("aDeletePage")->setEnabled(pages_.size() > 1);
}

void TfrmEditSQLSimple::SetPrepared(bool prepared) {
  prepared_state_ = prepared;
  Action("aPrepare")->setChecked(prepared);
}

void TfrmEditSQLSimple::Interrupt() {
  if (!running_ || !gate_) return;
  {
    std::lock_guard lock(gate_->Mutex);
    gate_->Interrupted = true;
  }
  TXNR_Connection* connection = &backend_->Connection();
  // A job still queued never runs. The kill opens a connection of its own: on the worker's
  // second thread. A kill that reaches the server before the statement does is dropped there,
  // so it goes again until the job ends; a job that saw the interrupt before its send sends
  // nothing and needs none.
  auto interrupt = [connection, gate = gate_] {
    constexpr auto kAgain = std::chrono::milliseconds(250);
    for (;;) {
      {
        std::lock_guard lock(gate->Mutex);
        if (gate->Ended || !gate->Sent) return;
        connection->CancelRunningStatement();
      }
      std::this_thread::sleep_for(kAgain);
    }
  };
  QPointer<TfrmEditSQLSimple> self(this);
  backend_->Interrupt(job_, std::move(interrupt), [self](std::exception_ptr error) {
    if (self)
      self->Guarded("tell why the interrupt failed",
                    [&] { self->ShowMessages(ErrorText(error), true); })();
  });
}

void TfrmEditSQLSimple::CommitTransaction() {
  EndTransaction(true);
}

void TfrmEditSQLSimple::RollbackTransaction() {
  EndTransaction(false);
}

void TfrmEditSQLSimple::EndTransaction(bool commit) {
  if (!CanRun() || !backend_->MayEndTransaction()) return;
  SetPrepared(false);
  model_->SetDataset(nullptr);
  std::function<void()> end = backend_->EndTransaction(commit);
  if (!end) {
    // The backend ended it (the debug session's own Commit and Rollback).
    UpdateActions();
    return;
  }
  TXNR_Dataset* dataset = dataset_.get();
  StartStatementJob(
      [dataset, end = std::move(end)](TRunOutcome&) {
        dataset->Unprepare();
        end();
      },
      true, commit ? "commit the transaction" : "roll the transaction back");
}

void TfrmEditSQLSimple::MoveTo(std::size_t row) {
  if (model_->Dataset() == nullptr || row >= dataset_->GetRecordCount()) return;
  if (dataset_->GetRecordNumber() != row) dataset_->MoveToRecord(row);
  SyncGridSelection();
}

void TfrmEditSQLSimple::SyncGridSelection() {
  if (model_->Dataset() == nullptr || dataset_->GetRecordCount() == 0) return;
  const int row = static_cast<int>(dataset_->GetRecordNumber());
  const QModelIndex index = model_->index(row, 0);
  if (grid_->currentIndex().row() != row) {
    grid_->selectionModel()->setCurrentIndex(
        index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  }
  grid_->scrollTo(index);
}

void TfrmEditSQLSimple::FirstRecord() {
  MoveTo(0);
}

void TfrmEditSQLSimple::PriorRecord() {
  if (model_->Dataset() != nullptr && dataset_->GetRecordNumber() > 0) {
    MoveTo(dataset_->GetRecordNumber() - 1);
  }
}

void TfrmEditSQLSimple::NextRecord() {
  if (model_->Dataset() != nullptr) MoveTo(dataset_->GetRecordNumber() + 1);
}

void TfrmEditSQLSimple::LastRecord() {
  if (model_->Dataset() == nullptr || dataset_->GetRecordCount() == 0) return;
  MoveTo(dataset_->GetRecordCount() - 1);
  ShowRowsPane();
}

void TfrmEditSQLSimple::RefreshQuery() {
  if (!CanRun() || model_->Dataset() == nullptr) return;
  model_->SetDataset(nullptr);
  TXNR_Dataset* dataset = dataset_.get();
  StartStatementJob(
      [dataset](TRunOutcome& outcome) {
        const Clock::time_point start = Clock::now();
        dataset->Close();
        dataset->Open();
        TakeReply(*dataset, start, outcome);
      },
      false, kRunWhat);
}

void TfrmEditSQLSimple::StatementNotify(const TXNR_StatementEvent& event) {
  // Events of the worker's jobs are told by their completion; here only the GUI's moves.
  if (QThread::currentThread() != thread()) return;
  if (event.GetKind() == sekAfterScroll) ShowRowsPane();
}

void TfrmEditSQLSimple::AddToHistory(const std::string& sql) {
  sql_history_.push_back(sql);
  AppendShownHistory(sql);
}

void TfrmEditSQLSimple::AppendShownHistory(const std::string& sql) {
  if (no_duplicates_->isChecked() &&
      std::find(shown_history_.begin(), shown_history_.end(), sql) != shown_history_.end()) {
    return;
  }
  shown_history_.push_back(sql);
  auto* item = new QTreeWidgetItem(history_list_);
  item->setText(0, QString::number(shown_history_.size()));
  item->setText(1, Utf8(ReplaceLineBreaks(sql)));
}

void TfrmEditSQLSimple::RebuildShownHistory() {
  shown_history_.clear();
  history_list_->clear();
  for (const std::string& sql : sql_history_) AppendShownHistory(sql);
}

}  // namespace quelmo

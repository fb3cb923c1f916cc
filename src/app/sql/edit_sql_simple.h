// TfrmEditSQLSimple ("SQL Editor: <database>"): ad-hoc SQL against the debugged database, its
// result in a read-only grid, pages of SQL, files, and a history of what ran.
//
// One window over a backend (sql_editor_backend.h): row picking (modal, on a copy of the
// connection with a transaction of its own; the row the user accepts goes to a callback), plain
// (a copy too), and the main window's (on the debugging connection, inside the debugging
// transaction). Every server use (connect, prepare, run, commit, rollback, unprepare, freeing
// the dataset, disconnect) runs one at a time on the backend's worker, for the main window's
// the debug session's, one at a time with the debugger's commands; its completion comes back
// as a queued call. While a statement runs the page area is disabled, Run does nothing,
// Interrupt cancels it (KILL QUERY from a second connection) and the window refuses to close.
#pragma once

#include <QPointer>
#include <QString>
#include <chrono>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "app/base/dsa_dialogs.h"
#include "app/base/memory_shortage.h"
#include "app/base/quelmo_form.h"
#include "app/debug/browse_row_values.h"
#include "app/sql/sql_editor_backend.h"
#include "app/sql/sql_page.h"
#include "db/statement.h"
#include "foundation/text_encoding.h"

class QAction;
class QCheckBox;
class QLabel;
class QPlainTextEdit;
class QTabBar;
class QTabWidget;
class QTableView;
class QTreeWidget;
class QWidget;

namespace quelmo {

class IXNR_Schema;
class IXNR_SchemaObject;
class TfrmEditQueryParamsFrame;
class TParamValuesCache;
class TDebugSession;
class TSyntaxMemoFindDialog;
class TSqlResultModel;
class TSyntaxMemo;
class TXNR_Connection;
class TXNR_Dataset;
class TXNR_Transaction;

// What a Run stops when memory runs out: "Not enough memory to <it>.".
inline constexpr const char* kRunWhat = "run the statement and hold its result";

class TfrmEditSQLSimple : public TfrmQuelmoForm, private IXNR_StatementListener {
  Q_OBJECT

 public:
  // Takes the row the user accepted (the dataset stands on it).
  using TRowCallback = std::function<void(TXNR_Dataset& dataset)>;

  // An editor over `backend`; `schema` gives the editors their dialect.
  TfrmEditSQLSimple(QWidget* owner, std::unique_ptr<TSqlEditorBackend> backend,
                    IXNR_Schema* schema);
  // A plain or row-picking editor on a copy of `connection` (connected on its worker) with a
  // transaction of its own.
  TfrmEditSQLSimple(QWidget* owner, TSqlEditorMode mode, TXNR_Connection& connection,
                    IXNR_Schema* schema);
  // The main window's editor: on the debugging connection of `session`'s debug view, inside
  // the debugging transaction, its work run by the session. Closing it never ends that
  // transaction.
  TfrmEditSQLSimple(QWidget* owner, TDebugSession& session);
  // What closing did not end yet ends now (ShutDown), the wait blocking.
  ~TfrmEditSQLSimple() override;

  // The row-picking editor for a table or view: its rows, ordered by a table's primary key.
  static std::unique_ptr<TfrmEditSQLSimple> CreateForRow(QWidget* owner,
                                                         IXNR_SchemaObject& relation,
                                                         TXNR_Connection& connection);
  // Shows that editor modally; true when it closed with a row accepted (then `callback` has
  // had it).
  static bool BrowseForRow(QWidget* owner, IXNR_SchemaObject& relation, TRowCallback callback);

  // The SQL that "select * from" a relation gives: its rows, by a table's primary key.
  static std::string RowPickingSQL(IXNR_SchemaObject& relation);
  // The current row of a result: its column names and values (bytes stay bytes).
  static TBrowsedRow CurrentRow(const TXNR_Dataset& dataset);
  // The trigger dialog's "SQL Editor to browse for values" opens row picking on the trigger's
  // table.
  static void InstallTriggerRowPicking();

  // The user's commands (the actions call these).
  void RunQuery();
  void TogglePrepare(bool at_cursor);
  void Interrupt();
  void CommitTransaction();
  void RollbackTransaction();
  void FirstRecord();
  void PriorRecord();
  void NextRecord();
  void LastRecord();
  void RefreshQuery();
  void AddPage();
  void DeletePage();
  void RenamePage(int index);
  void OpenFile();
  void Find();
  void FindNext();
  // Asks for a line number and puts the caret at its start.
  void GotoLine();
  bool SaveFile(bool ask_name);
  // Asks about unsaved text and, for row picking, about the current row, then closes; refused
  // while a statement runs.
  bool TryClose();

  // The SQL to run (GrabSQLText on the editor).
  std::string GrabSQL(bool at_cursor) const;
  void SetSQLText(const std::string& text);
  bool IsRunning() const { return running_; }
  // Whether Run, Prepare and Refresh may send now; Commit and Rollback.
  bool CanRun() const;
  bool CanCommit() const;
  bool IsConnected() const { return connected_; }
  // Whether the window was closed with a row accepted.
  bool RowAccepted() const { return row_accepted_; }
  TSqlEditorMode Mode() const { return backend_->Mode(); }

  // Runs on the worker as a statement's job starts, before anything is sent; tests hold the
  // worker here.
  std::function<void()> OnJobStart;

  // What the user is asked and told; tests answer and record here.
  std::function<TModalResult(const QString& text, TMsgDlgType type, TMsgDlgButtons buttons)> Ask;
  std::function<void(const QString& text, TMsgDlgType type)> Notify;
  // Chooses a file to open or save and its encoding (preset in `encoding`); false: cancelled.
  std::function<bool(bool save, QString& file, std::optional<TTextEncoding>& encoding)> ChooseFile;
  // Asks for a page's new caption; false: cancelled.
  std::function<bool(QString& caption)> AskPageCaption;
  // Asks for a line number (preset in `line`, 1 to `lines`); false: cancelled.
  std::function<bool(int& line, int lines)> AskLineNumber;
  TRowCallback Callback;

  // Parts a test reads.
  TSyntaxMemo* Editor() const { return editor_; }
  TSyntaxMemo* HistoryEditor() const { return history_editor_; }
  QTableView* Grid() const { return grid_; }
  TSqlResultModel* ResultModel() const { return model_.get(); }
  QTabWidget* BottomTabs() const { return bottom_tabs_; }
  QTabBar* PageTabs() const { return page_tabs_; }
  QTreeWidget* HistoryList() const { return history_list_; }
  QCheckBox* NoDuplicateHistory() const { return no_duplicates_; }
  TfrmEditQueryParamsFrame* Parameters() const { return parameters_; }
  QString Messages() const;
  bool MessagesInRed() const { return messages_red_; }
  QString StatusMessage() const;
  QString RowsText() const;
  QString ModifiedText() const;
  QString CaretText() const;
  QAction* Action(const QString& name) const;
  const std::vector<TSQLPage>& Pages() const { return pages_; }
  int CurrentPage() const;
  const std::vector<std::string>& SQLHistory() const { return sql_history_; }
  QWidget* PageArea() const { return page_area_; }
  QString CurrentFileName() const { return file_name_; }
  TSyntaxMemoFindDialog& FindDialog() const { return *find_; }
  // Asks about unsaved text; false: the user keeps it.
  bool AskToSaveModifiedPages();
  // Waits (processing events) until no job of the worker is left; false on timeout.
  bool WaitIdle(int timeout_ms);

 signals:
  // A statement's run or prepare has ended and its result or error is shown.
  void RunSettled();
  // The copy's connect ended, connected or not.
  void ConnectSettled();

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void reject() override;

 private:
  // What a job on the worker found; read on the GUI thread after it.
  struct TRunOutcome {
    bool Prepared = false;  // prepared only: values or the user's Run wait
    bool HasRows = false;   // a result set came back
    std::int64_t RowsAffected = -1;
    int ResultSets = 0;
    std::chrono::milliseconds PrepareTime{0};
    std::chrono::milliseconds RunTime{0};
    bool CanCommit = false;
  };

  static void TakeReply(const TXNR_Dataset& dataset, std::chrono::steady_clock::time_point start,
                        TRunOutcome& outcome);
  static void PrepareSQL(TXNR_Dataset& dataset, const std::string& sql, TRunOutcome& outcome);
  void EndTransaction(bool commit);
  // The dataset on the backend's connection, the window's parts, and the backend opened.
  void Init(IXNR_Schema* schema);
  // The server's version number (as 101119), 0 when not known.
  int ServerVersion() const;
  // Shows why the statement is not sent; false when it may be.
  bool Refused(const std::string& sql);
  // Tells in the status, the messages and the Messages panel that the last statement ended
  // the debugging transaction with no run under way.
  void TellDebuggingTransactionEnded(bool committed);
  void BuildActions();
  void BuildLayout();
  void ConnectDone(std::exception_ptr error);
  // Runs an action's handler: running out of memory ends it with "Not enough memory to
  // <what>.", another error with its message, and the window goes on.
  void RunAction(const QString& what, const std::function<void()>& action);
  // `action` as a slot, a queued call or a hook: running out of memory ends it with "Not enough
  // memory to <what>." in the messages, and the window goes on as it was.
  template <typename Action>
  auto Guarded(const char* what, Action action) {
    return WithinMemory(
        QString::fromLatin1(what), [this](const QString& text) { ShowMessages(text, true); },
        std::move(action));
  }
  // Starts a job that runs a statement; `work` fills the outcome. Running out of memory in it
  // is told as "Not enough memory to <what>.".
  void StartStatementJob(std::function<void(TRunOutcome&)> work, bool prepare_only,
                         const char* what);
  void StatementDone(std::exception_ptr error, const TRunOutcome& outcome, bool prepare_only,
                     const char* what);
  // A completion that ran out of memory while showing what came back.
  void SettleShortage(const QString& text);
  // Empties the grid, messages and rows pane before new SQL; adds it to the history.
  bool SetSQL(const std::string& sql);
  void SetRunning(bool running);
  void ShowFetchResult(const TRunOutcome& outcome);
  void ShowExecuteResult(const TRunOutcome& outcome);
  void ShowError(const QString& text);
  void ShowMessages(const QString& text, bool red);
  void ShowPrepared(const TRunOutcome& outcome);
  void ShowRowsPane();
  // A statement longer than the server takes is refused unsent; true when it fits.
  bool FitsPacket(std::size_t length, const QString& what);
  void SetMaxPacket(std::uint64_t packet);
  void UpdateActions();
  // A statement waits prepared ("Prepare" checked), or none does.
  void SetPrepared(bool prepared);
  // Row moves on the buffered rows (no server).
  void MoveTo(std::size_t row);
  void SyncGridSelection();
  void StatementNotify(const TXNR_StatementEvent& event) override;
  // History
  void AddToHistory(const std::string& sql);
  void RebuildShownHistory();
  void AppendShownHistory(const std::string& sql);
  // Pages
  void SwitchPage(int from, int to);
  void StorePage(TSQLPage& page);
  void LoadPage(const TSQLPage& page);
  void RenumberPages();
  void SetModified(bool modified);
  void UpdateCaption();
  void ShowCaretPos();
  bool DefaultChooseFile(bool save, QString& file, std::optional<TTextEncoding>& encoding);
  // The backend ends what the window used on the server (see TSqlEditorBackend::ShutDown).
  void ShutDown(bool live);

  std::unique_ptr<TSqlEditorBackend> backend_;
  IXNR_Schema* schema_ = nullptr;  // gives the server's version to the statement guards
  QString database_;
  std::unique_ptr<TXNR_Dataset> dataset_;
  // The statement's job on the backend's worker; 0 while none runs.
  TJobId job_ = 0;
  // The statement's job and Interrupt meet here: an interrupt before the send keeps the
  // statement unsent, one after it is sent again until the statement has ended.
  struct TRunGate {
    std::mutex Mutex;
    bool Interrupted = false;
    bool Sent = false;
    bool Ended = false;
  };
  std::shared_ptr<TRunGate> gate_;
  std::unique_ptr<TSqlResultModel> model_;
  std::unique_ptr<TSyntaxMemoFindDialog> find_;
  // The values of the query parameters used so far; the frame shows them.
  std::unique_ptr<TParamValuesCache> param_history_;
  TfrmEditQueryParamsFrame* parameters_ = nullptr;  // a child of the window
  std::uint64_t max_packet_ = 0;  // the server's max_allowed_packet; 0 until known
  bool connected_ = false;
  bool connecting_ = false;
  bool running_ = false;
  bool prepared_state_ = false;  // "Prepare" is checked: a prepared statement waits
  bool prepared_run_ = false;
  bool run_at_show_ = false;
  bool row_accepted_ = false;
  int shown_page_ = -1;  // the page the editor shows
  bool switching_pages_ = false;
  bool deleting_page_ = false;
  bool messages_red_ = false;
  bool modified_ = false;
  bool shut_down_ = false;
  // The last statement ended the debugging transaction of the run under way.
  bool transaction_ended_ = false;
  // With no run under way: the last statement ended the debugging transaction, committed
  // (true) or rolled back.
  std::optional<bool> ended_committed_;
  // The statement the last run sent.
  std::string sent_sql_;
  QString prepare_time_text_;
  QString file_name_ = kNoFileName;
  std::vector<TSQLPage> pages_;
  std::vector<std::string> sql_history_;
  std::vector<std::string> shown_history_;

  TSyntaxMemo* editor_ = nullptr;
  TSyntaxMemo* history_editor_ = nullptr;
  QTableView* grid_ = nullptr;
  QTabWidget* bottom_tabs_ = nullptr;
  QTabBar* page_tabs_ = nullptr;
  QTreeWidget* history_list_ = nullptr;
  QCheckBox* no_duplicates_ = nullptr;
  QPlainTextEdit* messages_ = nullptr;
  QWidget* page_area_ = nullptr;
  QLabel* caret_pane_ = nullptr;
  QLabel* modified_pane_ = nullptr;
  QLabel* rows_pane_ = nullptr;
  QLabel* status_pane_ = nullptr;
  std::vector<QAction*> actions_;
};

}  // namespace quelmo

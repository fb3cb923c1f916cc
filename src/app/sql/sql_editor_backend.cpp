/*
 * Runs the SQL editor's statements on a server connection in one of two ways: on a clone with its
 * own transaction and worker thread, or through the debug session that holds the connection. In
 * the clone form, opening, jobs and interrupts go to one TGuiWorker whose completions return
 * through calls_, and ShutDown queues the rollback and disconnect behind them. In the session form
 * the same requests are handed to TDebugSession, and Open also follows the session's signals. Open
 * has to come first, as it connects the clone or stores the hooks; after ShutDown no job may be
 * posted to the clone form.
 */
#include "app/sql/sql_editor_backend.h"

#include <QObject>
#include <QPointer>
#include <utility>

#include "app/base/gui_call_queue.h"
#include "app/base/gui_worker.h"
#include "app/base/memory_shortage.h"
#include "app/debug/debug_session.h"
#include "db/connection.h"
#include "db/connectivity_factory.h"
#include "db/cursor.h"
#include "db/dataset.h"
#include "db/transaction.h"

namespace quelmo {

namespace {

// How long closing waits for the copy's rollback and disconnect before it cuts the link.
constexpr std::chrono::milliseconds kShutDownLimit{5000};

// Waits on a round trip to the server, so both callers run it inside a posted job. If a step
// raises, the unique_ptr still destroys the cursor and the caller's packet keeps its starting 0.
std::uint64_t ReadMaxAllowedPacket(TXNR_Connection& connection) {
  std::unique_ptr<TXNR_Cursor> cursor = XNR_CreateCursor(connection);
  cursor->SetSQLText("SELECT @@max_allowed_packet");
  cursor->Open();
  const auto packet = static_cast<std::uint64_t>(cursor->FieldAsInt64(0));
  cursor->Close();
  return packet;
}

// A copy of the connection, with a transaction and a worker of its own.
class TSqlEditorCopyBackend final : public TSqlEditorBackend {
 public:
  TSqlEditorCopyBackend(TXNR_Connection& original, bool picks_rows)
      : picks_rows_(picks_rows),
        // Nothing of the copy reaches the server on this thread.
        own_connection_(XNR_CloneConnection(original, false)),
        own_transaction_(XNR_CreateTransaction(*own_connection_, false)),
        calls_(std::make_unique<TGuiCallQueue>()) {
    // These base class pointers only refer to the copy; own_connection_ and own_transaction_ keep
    // the ownership. They are set before the worker is built, because it is given *connection_.
    connection_ = own_connection_.get();
    transaction_ = own_transaction_.get();
    worker_ = std::make_unique<TGuiWorker>(*connection_, *calls_);
  }
  // A backend dropped without ShutDown still rolls back and disconnects here, with the blocking
  // wait and no job to interrupt (id 0).
  ~TSqlEditorCopyBackend() override {
    if (worker_ != nullptr) ShutDown(nullptr, 0, false);
  }

  TSqlEditorMode Mode() const override {
    return picks_rows_ ? TSqlEditorMode::RowPicking : TSqlEditorMode::Plain;
  }
  bool PicksRows() const override { return picks_rows_; }

  bool Open(QObject&, TSqlEditorHooks hooks) override {
    // Shared by the job, which writes it, and the completion, which reads it later. A value of 0
    // means the size was never read, and PacketKnown is then left out; otherwise it comes before
    // Connected, so the window has the limit by the time it learns that the connect has ended.
    auto packet = std::make_shared<std::uint64_t>(0);
    TXNR_Connection* connection = connection_;
    worker_->Post(
        [connection, packet] {
          connection->Connect();
          *packet = ReadMaxAllowedPacket(*connection);
        },
        [hooks = std::move(hooks), packet](const TJobEnd& end) {
          if (*packet > 0) hooks.PacketKnown(*packet);
          hooks.Connected(end.Error);
        });
    return false;
  }
  bool CanRun() const override { return true; }
  bool CanCommit() const override { return can_commit_; }
  bool MayEndTransaction() const override { return true; }

  TJobId PostJob(std::function<void()> work,
                 std::function<void(std::exception_ptr, bool)> done) override {
    return worker_->Post(std::move(work),
                         [done = std::move(done)](const TJobEnd& end) { done(end.Error, false); });
  }
  void Interrupt(TJobId job, std::function<void()> interrupt,
                 std::function<void(std::exception_ptr)> failed) override {
    worker_->Cancel(job, std::move(interrupt), std::move(failed));
  }
  // can_commit_ changes nowhere else, so the work returned by EndTransaction does not update it;
  // the window has to report the new state here.
  void StatementEnded(bool transaction_open) override { can_commit_ = transaction_open; }
  std::function<void()> EndTransaction(bool commit) override {
    // The local pointer keeps `this` out of the returned work, which runs later as a job. Nothing
    // has been committed or rolled back yet when EndTransaction returns.
    TXNR_Transaction* transaction = transaction_;
    return [transaction, commit] {
      if (commit)
        transaction->Commit();
      else
        transaction->Rollback();
    };
  }

  // Takes effect once: the worker is reset at the end, and a null worker_ makes a later call, the
  // destructor's included, return at once.
  void ShutDown(std::unique_ptr<TXNR_Dataset> dataset, TJobId running, bool live) override {
    if (worker_ == nullptr) return;
    // The statement still running gets the interrupt first; the rollback and disconnect queue
    // behind it.
    if (running != 0) worker_->Cancel(running);
    std::shared_ptr<TXNR_Dataset> freed(std::move(dataset));
    TXNR_Connection* connection = connection_;
    TXNR_Transaction* transaction = transaction_;
    worker_->Post([freed, connection, transaction]() mutable {
      freed.reset();
      transaction->RollbackIfConnected();
      if (connection->GetConnected()) connection->Disconnect();
    });
    // False means that the interrupted statement or the rollback is still held up after 5000 ms.
    // Only then is the link cut from this thread, as the queued disconnect cannot get its turn.
    const bool done = live ? WaitLive([&] { return worker_->Worker().Quiet(); }, kShutDownLimit)
                           : worker_->Worker().WaitIdle(kShutDownLimit);
    if (!done) {
      try {
        connection->AbortConnection();
      } catch (...) {
        // The worker then ends with the server's timeout.
      }
    }
    worker_.reset();
  }

 private:
  bool picks_rows_;
  bool can_commit_ = false;
  // Members are destroyed from the last to the first, and the order matters: the transaction was
  // created on the connection, and the worker uses both the connection and calls_.
  std::unique_ptr<TXNR_Connection> own_connection_;
  std::unique_ptr<TXNR_Transaction> own_transaction_;
  // Completions of the worker's jobs; outlives the worker.
  std::unique_ptr<TGuiCallQueue> calls_;
  std::unique_ptr<TGuiWorker> worker_;
};

// The debugging connection, its work run by the debug session.
class TSqlEditorSessionBackend final : public TSqlEditorBackend {
 public:
  // Both pointers come from the session, so this class frees neither of them.
  explicit TSqlEditorSessionBackend(TDebugSession& session) : session_(&session) {
    transaction_ = session.Transaction();
    connection_ = transaction_->GetConnection();
  }

  TSqlEditorMode Mode() const override { return TSqlEditorMode::Session; }

  bool Open(QObject& context, TSqlEditorHooks hooks) override {
    // The lambdas below use `this`, so the backend has to live as long as `context` can receive
    // signals; Qt drops the connections when `context` or the session is destroyed.
    hooks_ = std::make_shared<TSqlEditorHooks>(std::move(hooks));
    // The session's state decides what may run: during a debugger command nothing of ours.
    QObject::connect(session_, &TDebugSession::StateChanged, &context,
                     [this] { hooks_->StateChanged(); });
    // ReadPacket does nothing while CanRun is false, so each settled command gives it another try
    // until the size has been asked for.
    QObject::connect(session_, &TDebugSession::CommandSettled, &context,
                     WithinMemory(QStringLiteral("read the server's settings"), TellShortageInBox,
                                  [this] { ReadPacket(); }));
    ReadPacket();
    return true;
  }
  // The QPointer turns null when the session is destroyed, and from then on nothing can run or be
  // committed.
  bool CanRun() const override {
    return session_ && session_->HasDebugView() && !session_->IsRunning();
  }
  bool RunUnderWay() const override { return session_ && session_->RunUnderWay(); }
  bool CanCommit() const override { return session_ && session_->CanCommit(); }
  void TellTransactionEnded(bool committed) override {
    if (session_) session_->TellTransactionEnded(committed);
  }
  bool MayEndTransaction() const override { return CanCommit(); }

  TJobId PostJob(std::function<void()> work,
                 std::function<void(std::exception_ptr, bool)> done) override {
    if (!session_) return 0;
    return session_->RunEditorJob(std::move(work), std::move(done));
  }
  void Interrupt(TJobId job, std::function<void()> interrupt,
                 std::function<void(std::exception_ptr)> failed) override {
    if (session_) session_->InterruptEditorJob(job, std::move(interrupt), std::move(failed));
  }
  std::function<void()> EndTransaction(bool commit) override {
    // The session's own Commit and Rollback, with its Messages line.
    if (commit)
      session_->Commit();
    else
      session_->Rollback();
    return {};
  }
  void ShutDown(std::unique_ptr<TXNR_Dataset> dataset, TJobId, bool) override {
    // The debugging transaction stays as it is; the statement goes when the connection is free.
    std::shared_ptr<TXNR_Dataset> freed(std::move(dataset));
    if (session_) session_->DisposeWhenIdle([freed]() mutable { freed.reset(); });
  }

 private:
  void ReadPacket() {
    if (packet_asked_ || !CanRun()) return;
    // Asked once: a failure leaves the server to refuse what is too long.
    packet_asked_ = true;
    auto packet = std::make_shared<std::uint64_t>(0);
    TXNR_Connection* connection = connection_;
    // The window may be gone when the answer comes.
    session_->RunEditorJob(
        [connection, packet] { *packet = ReadMaxAllowedPacket(*connection); },
        [hooks = std::weak_ptr<TSqlEditorHooks>(hooks_), packet](std::exception_ptr, bool) {
          // hooks_ is the lasting owner, so lock() gives null once the backend is gone, and the
          // answer is dropped.
          const std::shared_ptr<TSqlEditorHooks> alive = hooks.lock();
          if (alive != nullptr && *packet != 0) alive->PacketKnown(*packet);
        });
  }

  QPointer<TDebugSession> session_;
  std::shared_ptr<TSqlEditorHooks> hooks_;
  bool packet_asked_ = false;
};

}  // namespace

std::unique_ptr<TSqlEditorBackend> MakeSqlEditorCopyBackend(TXNR_Connection& original,
                                                            bool picks_rows) {
  return std::make_unique<TSqlEditorCopyBackend>(original, picks_rows);
}

std::unique_ptr<TSqlEditorBackend> MakeSqlEditorSessionBackend(TDebugSession& session) {
  return std::make_unique<TSqlEditorSessionBackend>(session);
}

}  // namespace quelmo

/*
 * Runs blocking database work on worker threads and brings the outcome back to the GUI thread.
 * Start gives each run a mailbox shared by probe and worker; the worker runs the work, keeps its
 * exception, and posts the callback through the receiver's queue only while the mailbox still
 * points at it. Drop cuts that pointer, so a late outcome goes nowhere. The threads themselves
 * belong to one singleton, which joins them when JoinDatabaseProbes is called or when it is freed.
 */
#include "app/dialogs/database_probe.h"

#include <mutex>
#include <thread>

#include "app/base/gui_call_queue.h"
#include "app/base/memory_shortage.h"
#include "db/connection.h"
#include "db/connectivity_factory.h"
#include "db/cursor.h"
#include "db/db_errors.h"
#include "foundation/kx_singleton.h"
#include "schema/db_reg_properties.h"
#include "schema/db_registration.h"

namespace quelmo {

namespace {

// Hands back a live connection that the caller has to disconnect. A failure at any step leaves as
// an exception, and the unique_ptr frees the unfinished connection.
std::unique_ptr<TXNR_Connection> ConnectedProbe(const std::string& host,
                                                const std::string& database, std::int64_t port,
                                                const std::string& password,
                                                const std::string& user) {
  std::unique_ptr<TXNR_Connection> connection =
      XNR_CreateConnection(TDBRegistration::GetConnectionType());
  if (!connection) throw EDatabaseError("No connectivity is registered for this product.");
  connection->SetServer(host);
  connection->SetDatabase(database);
  connection->SetUserName(user);
  connection->SetPassword(password);
  // The port goes through the registration's own rule, so the test checks what a connect uses.
  TDBRegProperties port_only;
  port_only.SetPort(port);
  port_only.ApplyToConnection(*connection);
  connection->Connect();
  return connection;
}

// Owns every probe worker, so that a window can close while its worker still waits for a
// server; freed (and so joined) by the program's shutdown step.
class TDatabaseProbeThreads : public TkxSingleton {
 public:
  static std::string_view SingletonClassName() { return "TDatabaseProbeThreads"; }
  ~TDatabaseProbeThreads() override { JoinAll(); }

  void Add(std::thread thread) {
    std::lock_guard lock(mutex_);
    threads_.push_back(std::move(thread));
  }
  void JoinAll() {
    std::vector<std::thread> threads;
    {
      // The list is emptied under the lock but joined outside it, so Add does not wait behind a
      // slow worker. A thread added meanwhile stays in the list for the next JoinAll.
      std::lock_guard lock(mutex_);
      threads.swap(threads_);
    }
    for (std::thread& thread : threads) thread.join();
  }

 private:
  friend class TkxSingleton;
  TDatabaseProbeThreads() : TkxSingleton(SingletonClassName()) {}

  std::mutex mutex_;
  std::vector<std::thread> threads_;
};

}  // namespace

void TestDatabaseConnection(const std::string& host, const std::string& database, std::int64_t port,
                            const std::string& password, const std::string& user) {
  ConnectedProbe(host, database, port, password, user)->Disconnect();
}

std::vector<std::string> FetchDatabaseNames(const std::string& host, const std::string& user,
                                            const std::string& password, std::int64_t port) {
  std::unique_ptr<TXNR_Connection> connection = ConnectedProbe(host, {}, port, password, user);
  std::vector<std::string> names;
  std::unique_ptr<TXNR_Cursor> cursor = connection->CreateCursor();
  cursor->SetSQLText("show databases");
  cursor->Open();
  for (; !cursor->GetEof(); cursor->Next())
    names.push_back(cursor->FieldAsStringByName("Database"));
  cursor->Close();
  // The cursor was made by this connection, so it is freed before the connection closes.
  cursor.reset();
  connection->Disconnect();
  return names;
}

QString ProbeErrorText(const std::exception_ptr& error) {
  // Rethrowing gives the stored exception its type back for the catch clauses. The pointer must
  // not be null, so test for success before calling.
  try {
    std::rethrow_exception(error);
  } catch (const EDatabaseError& database) {
    return QString::fromStdString(DatabaseErrorText(database));
  } catch (const std::exception& other) {
    return QString::fromUtf8(other.what());
  } catch (...) {
    return QStringLiteral("The reason is unknown.");
  }
}

// Held by shared_ptr from the probe, the worker and the posted call, so it outlives whichever of
// them ends first. The mutex guards calls.
struct TDatabaseProbe::TMailbox {
  std::mutex mutex;
  TGuiCallQueue* calls = nullptr;  // null once the outcome is dropped
  bool dropped = false;            // the GUI thread's own
};

TDatabaseProbe::TDatabaseProbe(QObject* receiver) : calls_(new TGuiCallQueue(receiver)) {}

TDatabaseProbe::~TDatabaseProbe() {
  Drop();
}

void TDatabaseProbe::Drop() {
  if (mailbox_) {
    // Waits out a Post in progress; after this block the worker can no longer reach the queue. The
    // block also ends the lock before the reset below, which may free the mutex.
    std::lock_guard lock(mailbox_->mutex);
    mailbox_->calls = nullptr;
    mailbox_->dropped = true;
  }
  mailbox_.reset();
  busy_ = false;
}

void TDatabaseProbe::Start(std::function<void()> work, TDone done) {
  Drop();
  auto mailbox = std::make_shared<TMailbox>();
  mailbox->calls = calls_;
  mailbox_ = mailbox;
  busy_ = true;
  std::thread worker([this, mailbox, work = std::move(work), done = std::move(done)]() mutable {
    std::exception_ptr error;
    try {
      work();
    } catch (...) {
      error = std::current_exception();
    }
    // The work's own copies (a password) go with it, here and not on the GUI thread.
    work = nullptr;
    // Held across the Post, so Drop cannot return, and the queue's owner go away, halfway through
    // it.
    std::lock_guard lock(mailbox->mutex);
    if (!mailbox->calls) return;
    mailbox->calls->Post([this, mailbox, done = std::move(done), error] {
      // Dropped after the post: this probe may be gone.
      if (mailbox->dropped) return;
      // Cleared before done runs, so done sees Busy() false and can call Start again without its
      // new mailbox being wiped afterwards.
      mailbox_.reset();
      busy_ = false;
      RunWithinMemory(
          QStringLiteral("take the server's answer"), [&] { done(error); }, TellShortageInBox);
    });
  });
  TkxSingleton::GetInstance<TDatabaseProbeThreads>()->Add(std::move(worker));
}

void KeepWorkerUntilShutdown(std::thread worker) {
  TkxSingleton::GetInstance<TDatabaseProbeThreads>()->Add(std::move(worker));
}

void JoinDatabaseProbes() {
  // Without an instance there is no worker to wait for.
  if (auto* threads = TkxSingleton::FindInstance<TDatabaseProbeThreads>()) threads->JoinAll();
}

}  // namespace quelmo

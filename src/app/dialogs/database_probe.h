// Short-lived connections that check a server before a registration exists: the connection
// test and the list of databases, run on a worker thread so that a server that never answers
// holds the worker for the connect timeout and never the window.
#pragma once

#include <QString>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

class QObject;

namespace quelmo {

class TGuiCallQueue;

// Connects a throw-away connection of the registrations' product and disconnects it. A port
// outside 1-65535 fails as Connect does for a registration.
void TestDatabaseConnection(const std::string& host, const std::string& database, std::int64_t port,
                            const std::string& password, const std::string& user);

// The server's databases ("show databases", column "Database"), in the server's order.
std::vector<std::string> FetchDatabaseNames(const std::string& host, const std::string& user,
                                            const std::string& password, std::int64_t port);

// "Error 1045 (28000): Access denied ..." for a client or server error, else the message.
QString ProbeErrorText(const std::exception_ptr& error);

// One probe at a time for a window. The work runs on a thread of its own; `done` runs on the
// receiver's thread with the error (null on success), unless the outcome was dropped first
// (Drop, a later Start, or the probe freed). A dropped worker finishes on its own and is joined
// by JoinDatabaseProbes, never by the window, which closes at once.
class TDatabaseProbe {
 public:
  using TDone = std::function<void(std::exception_ptr error)>;

  // `receiver` owns the queue the outcome travels through.
  explicit TDatabaseProbe(QObject* receiver);
  ~TDatabaseProbe();
  TDatabaseProbe(const TDatabaseProbe&) = delete;
  TDatabaseProbe& operator=(const TDatabaseProbe&) = delete;

  void Start(std::function<void()> work, TDone done);
  bool Busy() const { return busy_; }
  void Drop();

 private:
  struct TMailbox;

  TGuiCallQueue* calls_;  // owned by the receiver
  std::shared_ptr<TMailbox> mailbox_;
  bool busy_ = false;
};

// Keeps a worker that no window waits for (one still connecting when its window closed) until
// JoinDatabaseProbes.
void KeepWorkerUntilShutdown(std::thread worker);

// Waits for every probe worker still running (a dropped one may wait for a silent server's
// connect timeout). The program's shutdown step runs it; so do tests that drop a probe.
void JoinDatabaseProbes();

}  // namespace quelmo

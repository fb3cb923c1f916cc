// TConnectionWorker: the one thread that uses a connection for a window, so the window's own
// thread never waits on the server. Jobs run one at a time in the order posted; each job's
// completion goes to the owner's thread through the poster the worker was made with, after
// whatever the job handed there itself.
//
// A cancel names the job it cancels: a job not started yet never runs (its completion says
// so), a running one has its interrupt called (KILL QUERY from a second connection by default)
// on a second thread of the worker's, so neither the caller nor the interrupt waits behind the
// job, and a job that has ended is left alone. A background turn (the keep-alive's ping) runs
// only between jobs, never inside one.
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <future>
#include <memory>
#include <stdexcept>
#include <thread>

namespace quelmo {

class TXNR_Connection;

// A job's number; 0 is no job.
using TJobId = std::uint64_t;

struct TJobEnd {
  std::exception_ptr Error;  // what the work raised; EJobCancelled for a job that never ran
  bool Cancelled = false;    // cancelled before it started: the work never ran
};

// A job cancelled before it started.
class EJobCancelled : public std::runtime_error {
 public:
  EJobCancelled() : std::runtime_error("The work was cancelled before it started.") {}
};

class TConnectionWorker {
 public:
  using TPoster = std::function<void(std::function<void()> call)>;
  using TDone = std::function<void(const TJobEnd& end)>;
  enum class TCancel {
    Ended,         // the job had ended (or never was): nothing to do
    Dropped,       // it had not started and never will
    Interrupting,  // it runs: its interrupt is on its way
  };

  // Completions go through `post` (they run on the worker's thread without one). The worker
  // takes the connection's background turns while it lives.
  explicit TConnectionWorker(TXNR_Connection& connection, TPoster post = {});
  // Jobs not started are dropped without a completion; the running job and the interrupt on
  // its way are waited for.
  ~TConnectionWorker();
  TConnectionWorker(const TConnectionWorker&) = delete;
  TConnectionWorker& operator=(const TConnectionWorker&) = delete;

  // Any thread. `interrupt` stops the job's work while it runs (called on the worker's second
  // thread); by default the connection's CancelRunningStatement.
  TJobId Post(std::function<void()> work, TDone done = {}, std::function<void()> interrupt = {});
  // For callers that wait: the job's end, what it raised coming out of get().
  std::future<void> Submit(std::function<void()> work, std::function<void()> interrupt = {});
  // `interrupt`, when given, stands in for the job's own. What the interrupt raises goes to
  // `failed` through the poster.
  TCancel Cancel(TJobId job, std::function<void()> interrupt = {},
                 std::function<void(std::exception_ptr error)> failed = {});

  // The job has ended (its completion may still be on its way); true for one never posted.
  bool Returned(TJobId job) const;
  // No job queued or running.
  bool Idle() const;
  // Idle, and no interrupt on its way either: the worker's threads end at once now.
  bool Quiet() const;
  // Blocks until no job is queued or running, at most `limit`; true when none is.
  bool WaitIdle(std::chrono::milliseconds limit) const;
  TXNR_Connection& Connection() const { return connection_; }

  // Runs `turn` on the calling thread now unless a job is queued or running; jobs posted
  // meanwhile wait for it. False (nothing ran) otherwise.
  bool TryTurn(const std::function<void()>& turn);

 private:
  struct TState;
  void RunJobs();
  void RunInterrupts();
  void Deliver(std::function<void()> call) const;

  TXNR_Connection& connection_;
  TPoster post_;
  std::shared_ptr<TState> state_;  // shared with the connection's background turns
  std::thread jobs_thread_;
  std::thread interrupts_thread_;
};

}  // namespace quelmo

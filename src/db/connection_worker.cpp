/*
 * Runs work for one connection on a thread of its own, one job at a time in the order posted,
 * while a second thread runs the interrupts that cancel a running job. Both threads and the
 * callers share TState, guarded by one mutex and signalled through one condition variable. A job
 * moves from Jobs to Running, and its completion then goes out through Deliver. Background turns
 * use the same state: they get in only when no job is queued or running, and they hold jobs back
 * until they end. Work, interrupts and completions are called with the mutex released, so they may
 * call the worker again.
 */
#include "db/connection_worker.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <utility>

#include "db/connection.h"

namespace quelmo {

struct TConnectionWorker::TState {
  struct TJob {
    TJobId Id = 0;
    std::function<void()> Work;
    TDone Done;
    std::function<void()> Interrupt;
  };

  mutable std::mutex Mutex;
  mutable std::condition_variable Changed;
  std::deque<TJob> Jobs;
  // Id of the job being run, 0 for none. Post counts up from 1, so no job has the id 0.
  TJobId Running = 0;
  std::function<void()> RunningInterrupt;
  TJobId LastId = 0;
  bool Turn = false;          // a background turn holds the queue
  bool Interrupting = false;  // an interrupt runs
  bool Stopping = false;
  std::deque<std::function<void()>> Interrupts;

  // Read with Mutex held. Unlike Idle, it also counts a background turn, which keeps two turns
  // from overlapping.
  bool Busy() const { return Running != 0 || !Jobs.empty() || Turn; }

  bool TryTurn(const std::function<void()>& turn) {
    {
      const std::lock_guard lock(Mutex);
      if (Stopping || Busy()) return false;
      Turn = true;
    }
    // Ends the turn in a destructor so that a throwing turn also frees the queue. A job posted
    // meanwhile stays in Jobs until this wakes RunJobs.
    struct TEnd {
      TState& state;
      ~TEnd() {
        {
          const std::lock_guard lock(state.Mutex);
          state.Turn = false;
        }
        state.Changed.notify_all();
      }
    } end{*this};
    turn();
    return true;
  }
};

TConnectionWorker::TConnectionWorker(TXNR_Connection& connection, TPoster post)
    : connection_(connection), post_(std::move(post)), state_(std::make_shared<TState>()) {
  jobs_thread_ = std::thread([this] { RunJobs(); });
  interrupts_thread_ = std::thread([this] { RunInterrupts(); });
  // The gate outlives nothing of the worker's but the shared state: a turn taken as the worker
  // goes ends on its own.
  connection_.SetBackgroundTurnGate(
      [weak = std::weak_ptr<TState>(state_)](const std::function<void()>& turn) {
        const std::shared_ptr<TState> state = weak.lock();
        // TakeBackgroundTurn may still hold a copy of this gate after the worker has gone; the
        // turn then runs as it would without a worker.
        if (state == nullptr) {
          turn();
          return true;
        }
        return state->TryTurn(turn);
      });
}

TConnectionWorker::~TConnectionWorker() {
  connection_.SetBackgroundTurnGate({});
  {
    const std::lock_guard lock(state_->Mutex);
    state_->Stopping = true;
    // Queued jobs are dropped without calling their Done; a future from Submit for such a job ends
    // with a broken_promise error. The running job is not interrupted, and the join below waits
    // for it.
    state_->Jobs.clear();
  }
  state_->Changed.notify_all();
  jobs_thread_.join();
  interrupts_thread_.join();
}

void TConnectionWorker::Deliver(std::function<void()> call) const {
  // Without a poster the call runs right here, on the thread that delivers it: for a finished job
  // that is the jobs thread, before it takes the next job.
  if (post_)
    post_(std::move(call));
  else
    call();
}

TJobId TConnectionWorker::Post(std::function<void()> work, TDone done,
                               std::function<void()> interrupt) {
  if (!interrupt) {
    TXNR_Connection* connection = &connection_;
    interrupt = [connection] { connection->CancelRunningStatement(); };
  }
  TJobId id = 0;
  {
    const std::lock_guard lock(state_->Mutex);
    id = ++state_->LastId;
    state_->Jobs.push_back({id, std::move(work), std::move(done), std::move(interrupt)});
  }
  state_->Changed.notify_all();
  return id;
}

std::future<void> TConnectionWorker::Submit(std::function<void()> work,
                                            std::function<void()> interrupt) {
  // Shared because std::function needs a copyable callable and a promise can only be moved. An
  // exception from the work ends up in the future, so the job itself never fails.
  auto promise = std::make_shared<std::promise<void>>();
  std::future<void> ended = promise->get_future();
  Post(
      [promise, work = std::move(work)] {
        try {
          work();
          promise->set_value();
        } catch (...) {
          promise->set_exception(std::current_exception());
        }
      },
      {}, std::move(interrupt));
  return ended;
}

TConnectionWorker::TCancel TConnectionWorker::Cancel(
    TJobId job, std::function<void()> interrupt, std::function<void(std::exception_ptr)> failed) {
  std::unique_lock lock(state_->Mutex);
  // Running is 0 between jobs, so without the first test a cancel of id 0 would match an idle
  // worker.
  if (job != 0 && state_->Running == job) {
    // The caller's interrupt takes precedence over the one given to Post.
    if (!interrupt) interrupt = state_->RunningInterrupt;
    state_->Interrupts.push_back(
        [this, job, interrupt = std::move(interrupt), failed = std::move(failed)] {
          {
            // Only while the job still runs: the next one is not this cancel's.
            const std::lock_guard running(state_->Mutex);
            if (state_->Running != job) return;
          }
          // What it raised is handed over once its handler has let go of it here.
          std::exception_ptr error;
          try {
            interrupt();
          } catch (...) {
            error = std::current_exception();
          }
          if (error && failed) Deliver([failed, error = std::move(error)] { failed(error); });
        });
    lock.unlock();
    state_->Changed.notify_all();
    return TCancel::Interrupting;
  }
  const auto queued = std::find_if(state_->Jobs.begin(), state_->Jobs.end(),
                                   [job](const TState::TJob& item) { return item.Id == job; });
  // Neither running nor queued: the job has finished, or the id was never given out.
  if (queued == state_->Jobs.end()) return TCancel::Ended;
  TDone done = std::move(queued->Done);
  state_->Jobs.erase(queued);
  // Released before Done is delivered, because without a poster Done runs here and may call Post
  // or Cancel, which lock the same mutex.
  lock.unlock();
  state_->Changed.notify_all();
  if (done)
    Deliver([done = std::move(done)] { done({std::make_exception_ptr(EJobCancelled()), true}); });
  return TCancel::Dropped;
}

bool TConnectionWorker::Returned(TJobId job) const {
  const std::lock_guard lock(state_->Mutex);
  // Also true for a job that was dropped from the queue, not just for one that ran.
  if (state_->Running == job) return false;
  return std::none_of(state_->Jobs.begin(), state_->Jobs.end(),
                      [job](const TState::TJob& item) { return item.Id == job; });
}

bool TConnectionWorker::Idle() const {
  const std::lock_guard lock(state_->Mutex);
  return state_->Running == 0 && state_->Jobs.empty();
}

bool TConnectionWorker::Quiet() const {
  const std::lock_guard lock(state_->Mutex);
  // Interrupting covers the time in which an interrupt has left the queue but has not yet
  // returned.
  return state_->Running == 0 && state_->Jobs.empty() && state_->Interrupts.empty() &&
         !state_->Interrupting;
}

bool TConnectionWorker::WaitIdle(std::chrono::milliseconds limit) const {
  std::unique_lock lock(state_->Mutex);
  // Answers false if the limit passes first. True does not mean that the last job's Done has run,
  // since Running is reset before it is delivered.
  return state_->Changed.wait_for(lock, limit,
                                  [this] { return state_->Running == 0 && state_->Jobs.empty(); });
}

bool TConnectionWorker::TryTurn(const std::function<void()>& turn) {
  return state_->TryTurn(turn);
}

void TConnectionWorker::RunJobs() {
  std::unique_lock lock(state_->Mutex);
  for (;;) {
    state_->Changed.wait(
        lock, [this] { return state_->Stopping || (!state_->Jobs.empty() && !state_->Turn); });
    if (state_->Stopping) break;
    // Leaving Jobs and becoming Running happen under one lock, so Idle and Returned cannot see the
    // job in neither place.
    TState::TJob job = std::move(state_->Jobs.front());
    state_->Jobs.pop_front();
    state_->Running = job.Id;
    state_->RunningInterrupt = job.Interrupt;
    lock.unlock();
    TJobEnd end;
    try {
      job.Work();
    } catch (...) {
      end.Error = std::current_exception();
    }
    // Ended before its completion is on its way: Returned answers true when it runs.
    lock.lock();
    state_->Running = 0;
    state_->RunningInterrupt = nullptr;
    lock.unlock();
    // Wakes WaitIdle and, when stopping, the interrupts thread, which waits for Running to become
    // 0.
    state_->Changed.notify_all();
    if (job.Done) Deliver([done = std::move(job.Done), end = std::move(end)] { done(end); });
    lock.lock();
  }
}

void TConnectionWorker::RunInterrupts() {
  std::unique_lock lock(state_->Mutex);
  for (;;) {
    state_->Changed.wait(lock, [this] {
      // Stays until the last job has ended, so a job still running during shutdown can be
      // interrupted. Interrupts left in the queue are taken before the loop ends; those whose job
      // is over return at once.
      return !state_->Interrupts.empty() || (state_->Stopping && state_->Running == 0);
    });
    if (state_->Interrupts.empty()) break;
    std::function<void()> interrupt = std::move(state_->Interrupts.front());
    state_->Interrupts.pop_front();
    state_->Interrupting = true;
    lock.unlock();
    interrupt();
    lock.lock();
    state_->Interrupting = false;
  }
}

}  // namespace quelmo

// TGuiWorker: a window's side of a connection's worker (TConnectionWorker). Completions, and
// what the jobs hand over with PostToGui, run on the GUI thread in the order they were posted,
// through the owner's call queue; those posted before the last NewGeneration() are dropped (the
// owner has moved on: a reset, a closed view, an interrupted command).
//
// WaitLive is the one way the GUI thread waits for an outcome it needs before it goes on: the
// event loop runs meanwhile (timers, painting, posted calls), the user's input waits for later.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>

#include "db/connection_worker.h"

namespace quelmo {

class TGuiCallQueue;

class TGuiWorker {
 public:
  using TDone = std::function<void(const TJobEnd& end)>;

  // `calls` outlives the worker.
  TGuiWorker(TXNR_Connection& connection, TGuiCallQueue& calls);
  // Jobs not started are dropped; the running one is waited for.
  ~TGuiWorker();
  TGuiWorker(const TGuiWorker&) = delete;
  TGuiWorker& operator=(const TGuiWorker&) = delete;

  // `done` runs on the GUI thread after the job unless the generation moved on meanwhile.
  TJobId Post(std::function<void()> work, TDone done = {}, std::function<void()> interrupt = {});
  // What the interrupt raised goes to `failed` on the GUI thread (same generation only).
  TConnectionWorker::TCancel Cancel(TJobId job, std::function<void()> interrupt = {},
                                    std::function<void(std::exception_ptr)> failed = {});
  // Any thread: `call` runs on the GUI thread unless the generation moved on meanwhile.
  void PostToGui(std::function<void()> call);
  void NewGeneration();
  int Generation() const { return generation_->load(); }

  bool Returned(TJobId job) const { return worker_->Returned(job); }
  bool Idle() const { return worker_->Idle(); }
  TConnectionWorker& Worker() const { return *worker_; }
  TXNR_Connection& Connection() const { return worker_->Connection(); }

 private:
  // Shared with the calls on their way, which may outlive this object.
  std::shared_ptr<std::atomic<int>> generation_;
  TGuiCallQueue& calls_;
  std::unique_ptr<TConnectionWorker> worker_;
};

// Waits with the window live until `done` answers true or `limit` has passed; true when done.
// The user's input is held back until afterwards, so nothing of the caller's acts meanwhile.
bool WaitLive(const std::function<bool()>& done, std::chrono::milliseconds limit);

}  // namespace quelmo

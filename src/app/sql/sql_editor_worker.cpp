/*
 * Runs posted jobs one after another on a single thread and hands each outcome to the GUI call
 * queue. Post, WaitIdle, the destructor and Loop share the queue and two flags, all guarded by
 * mutex_. Loop releases the mutex while a job works, so posting never waits for a job.
 */
#include "app/sql/sql_editor_worker.h"

#include <chrono>

#include "app/base/gui_call_queue.h"

namespace quelmo {

TSqlEditorWorker::TSqlEditorWorker(TGuiCallQueue& completions)
    : completions_(completions), thread_([this] { Loop(); }) {}

TSqlEditorWorker::~TSqlEditorWorker() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    jobs_.clear();
  }
  wake_.notify_all();
  thread_.join();
}

void TSqlEditorWorker::Post(std::function<void()> job,
                            std::function<void(std::exception_ptr)> done) {
  {
    std::lock_guard lock(mutex_);
    jobs_.push_back({std::move(job), std::move(done)});
  }
  wake_.notify_all();
}

bool TSqlEditorWorker::WaitIdle(int timeout_ms) {
  std::unique_lock lock(mutex_);
  // running_job_ is needed as well, because the queue is already empty while the last job runs.
  return idle_.wait_for(lock, std::chrono::milliseconds(timeout_ms),
                        [this] { return jobs_.empty() && !running_job_; });
}

void TSqlEditorWorker::Loop() {
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
    if (stopping_) break;
    TJob job = std::move(jobs_.front());
    jobs_.pop_front();
    running_job_ = true;
    lock.unlock();
    std::exception_ptr error;
    try {
      job.Work();
    } catch (...) {
      error = std::current_exception();
    }
    if (job.Done) {
      // Posted before running_job_ is cleared, so once WaitIdle returns true the completions are
      // already queued.
      completions_.Post([done = std::move(job.Done), error] { done(error); });
    }
    lock.lock();
    running_job_ = false;
    if (jobs_.empty()) idle_.notify_all();
  }
  running_job_ = false;
  idle_.notify_all();
}

}  // namespace quelmo

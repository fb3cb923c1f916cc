// TSqlEditorWorker: the SQL editor's one thread for the server. Jobs run one at a time in the
// order posted; each job's completion runs on the GUI thread through the editor's call queue.
// The GUI thread so never waits on the server nor takes the connection's mutex.
#pragma once

#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>

namespace quelmo {

class TGuiCallQueue;

class TSqlEditorWorker {
 public:
  // Completions go to `completions`, which must outlive the worker.
  explicit TSqlEditorWorker(TGuiCallQueue& completions);
  // Drops the jobs not started and waits for the one running.
  ~TSqlEditorWorker();
  TSqlEditorWorker(const TSqlEditorWorker&) = delete;
  TSqlEditorWorker& operator=(const TSqlEditorWorker&) = delete;

  // Runs `job` on the worker, then `done` on the GUI thread with what the job raised (null
  // when nothing).
  void Post(std::function<void()> job, std::function<void(std::exception_ptr)> done);
  // Waits, at most `timeout_ms`, until no job is queued or running; true when none is.
  bool WaitIdle(int timeout_ms);

 private:
  struct TJob {
    std::function<void()> Work;
    std::function<void(std::exception_ptr)> Done;
  };
  void Loop();

  TGuiCallQueue& completions_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable idle_;
  std::deque<TJob> jobs_;
  bool running_job_ = false;
  bool stopping_ = false;
  std::thread thread_;  // last: starts after the members it uses
};

}  // namespace quelmo

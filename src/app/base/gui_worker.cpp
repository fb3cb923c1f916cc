/*
 * Ties a worker's callbacks to a generation number, so that results the owner no longer wants are
 * dropped on the GUI thread. Each callback carries the number current when it was posted and
 * compares it just before running; raising the number cancels no job, it only silences callbacks
 * already posted.
 */
#include "app/base/gui_worker.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include "app/base/gui_call_queue.h"

namespace quelmo {

namespace {

// How often a live wait looks at its condition: short against any server answer.
constexpr int kWaitTickMs = 5;

}  // namespace

TGuiWorker::TGuiWorker(TXNR_Connection& connection, TGuiCallQueue& calls)
    : generation_(std::make_shared<std::atomic<int>>(0)), calls_(calls) {
  worker_ = std::make_unique<TConnectionWorker>(
      connection, [&calls](std::function<void()> call) { calls.Post(std::move(call)); });
}

TGuiWorker::~TGuiWorker() {
  // Raised before the worker is destroyed, so completions still queued, or queued while the
  // running job is waited for, find a newer number and do nothing.
  NewGeneration();
  worker_.reset();
}

TJobId TGuiWorker::Post(std::function<void()> work, TDone done, std::function<void()> interrupt) {
  if (done) {
    // Posted at generation 3, `done` is skipped once the number is 4. The closure shares the
    // counter instead of holding `this`, as it may run after this object is gone. An empty `done`
    // stays empty, since a wrapper around it would throw when called.
    done = [generation = generation_, posted = generation_->load(),
            done = std::move(done)](const TJobEnd& end) {
      if (posted == generation->load()) done(end);
    };
  }
  return worker_->Post(std::move(work), std::move(done), std::move(interrupt));
}

TConnectionWorker::TCancel TGuiWorker::Cancel(TJobId job, std::function<void()> interrupt,
                                              std::function<void(std::exception_ptr)> failed) {
  if (failed) {
    failed = [generation = generation_, posted = generation_->load(),
              failed = std::move(failed)](std::exception_ptr error) {
      if (posted == generation->load()) failed(error);
    };
  }
  return worker_->Cancel(job, std::move(interrupt), std::move(failed));
}

void TGuiWorker::PostToGui(std::function<void()> call) {
  // The number is read at this call, not when the job was posted: what a running job hands over
  // after NewGeneration() still runs.
  calls_.Post([generation = generation_, posted = generation_->load(), call = std::move(call)] {
    if (posted == generation->load()) call();
  });
}

void TGuiWorker::NewGeneration() {
  ++*generation_;
}

// `done` is asked repeatedly, and once more after the loop, so it must bear repeated calls. The
// limit is checked only on ticks and may be overrun a little.
bool WaitLive(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  if (done()) return true;
  QEventLoop loop;
  QTimer tick;
  QElapsedTimer waited;
  waited.start();
  QObject::connect(&tick, &QTimer::timeout, &loop, [&] {
    if (done() || waited.elapsed() >= limit.count()) loop.quit();
  });
  tick.start(kWaitTickMs);
  loop.exec(QEventLoop::ExcludeUserInputEvents);
  return done();
}

}  // namespace quelmo

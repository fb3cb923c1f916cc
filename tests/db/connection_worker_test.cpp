// A connection's worker: jobs one at a time in order, a cancel that names its job (a queued one
// never runs, a running one gets its interrupt on the second thread, an ended one is left
// alone), completions through the owner's poster, and background turns only between jobs.
#include "db/connection_worker.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

#include "support/test_connectivity.h"

namespace quelmo {
namespace {

using namespace std::chrono_literals;

// Far above any wait a free worker thread needs.
constexpr auto kBound = 30s;

// Completions land here, to be run by the test's thread as an owner's event loop would.
class TPosted {
 public:
  TConnectionWorker::TPoster Poster() {
    return [this](std::function<void()> call) {
      const std::lock_guard lock(mutex_);
      calls_.push_back(std::move(call));
    };
  }
  void RunAll() {
    std::vector<std::function<void()>> calls;
    {
      const std::lock_guard lock(mutex_);
      calls.swap(calls_);
    }
    for (auto& call : calls) call();
  }

 private:
  std::mutex mutex_;
  std::vector<std::function<void()>> calls_;
};

// A job that holds the worker until the test lets it go.
struct TGate {
  std::promise<void> entered;
  std::promise<void> released;
  std::shared_future<void> release = released.get_future().share();
  // The job keeps its own hold of the release: the gate may go once it is let go.
  std::function<void()> Work() {
    return [this, release = release] {
      entered.set_value();
      release.wait();
    };
  }
};

using ConnectionWorkerTest = TestProductFixture;

TEST_F(ConnectionWorkerTest, JobsRunInOrderAndCompleteThroughThePoster) {
  const std::unique_ptr<TTestConnection> connection = NewConnection();
  TPosted posted;
  TConnectionWorker worker(*connection, posted.Poster());
  std::vector<int> ran;
  std::vector<std::pair<int, bool>> completed;
  for (int job = 0; job < 5; ++job) {
    worker.Post(
        [&ran, job] {
          ran.push_back(job);
          if (job == 2) throw EDatabaseError("failed");
        },
        [&completed, job](const TJobEnd& end) { completed.emplace_back(job, !!end.Error); });
  }
  ASSERT_TRUE(worker.WaitIdle(kBound));
  EXPECT_EQ(ran, (std::vector<int>{0, 1, 2, 3, 4}));
  EXPECT_TRUE(completed.empty()) << "completions wait for the owner's thread";
  // A job's completion is posted just after the job has ended: the last may still be on its way.
  for (auto waited = 0ms; completed.size() < 5 && waited < kBound; waited += 5ms) {
    posted.RunAll();
    if (completed.size() < 5) std::this_thread::sleep_for(5ms);
  }
  EXPECT_EQ(completed, (std::vector<std::pair<int, bool>>{
                           {0, false}, {1, false}, {2, true}, {3, false}, {4, false}}));
  std::future<void> failed = worker.Submit([] { throw EDatabaseError("raised"); });
  EXPECT_THROW(failed.get(), EDatabaseError);
}

TEST_F(ConnectionWorkerTest, ACancelActsOnTheJobItNames) {
  const std::unique_ptr<TTestConnection> connection = NewConnection();
  TPosted posted;
  TConnectionWorker worker(*connection, posted.Poster());
  TGate gate;
  std::atomic<int> interrupted{0};
  std::thread::id interrupt_thread;
  const TJobId running = worker.Post(gate.Work(), {}, [&] {
    interrupt_thread = std::this_thread::get_id();
    ++interrupted;
  });
  bool queued_ran = false;
  TJobEnd queued_end;
  const TJobId queued =
      worker.Post([&] { queued_ran = true; }, [&](const TJobEnd& end) { queued_end = end; });
  ASSERT_EQ(gate.entered.get_future().wait_for(kBound), std::future_status::ready);
  EXPECT_FALSE(worker.Returned(running));

  // The queued job never runs; its completion says so.
  EXPECT_EQ(worker.Cancel(queued), TConnectionWorker::TCancel::Dropped);
  EXPECT_TRUE(worker.Returned(queued));
  // The running one gets its interrupt on the worker's second thread, the caller not waiting.
  EXPECT_EQ(worker.Cancel(running), TConnectionWorker::TCancel::Interrupting);
  for (auto waited = 0ms; interrupted == 0 && waited < kBound; waited += 5ms)
    std::this_thread::sleep_for(5ms);
  EXPECT_EQ(interrupted, 1);
  EXPECT_NE(interrupt_thread, std::this_thread::get_id());
  gate.released.set_value();
  ASSERT_TRUE(worker.WaitIdle(kBound));
  // An ended job is left alone.
  EXPECT_EQ(worker.Cancel(running), TConnectionWorker::TCancel::Ended);
  EXPECT_EQ(interrupted, 1);
  posted.RunAll();
  EXPECT_FALSE(queued_ran);
  EXPECT_TRUE(queued_end.Cancelled);
  EXPECT_THROW(std::rethrow_exception(queued_end.Error), EJobCancelled);
}

TEST_F(ConnectionWorkerTest, AFailingInterruptIsToldThroughThePoster) {
  const std::unique_ptr<TTestConnection> connection = NewConnection();
  TPosted posted;
  TConnectionWorker worker(*connection, posted.Poster());
  TGate gate;
  // The test product cannot cancel a statement: the default interrupt raises.
  const TJobId running = worker.Post(gate.Work());
  ASSERT_EQ(gate.entered.get_future().wait_for(kBound), std::future_status::ready);
  std::promise<void> told;
  std::exception_ptr error;
  worker.Cancel(running, {}, [&](std::exception_ptr raised) {
    error = raised;
    told.set_value();
  });
  std::future<void> telling = told.get_future();
  for (auto waited = 0ms; telling.wait_for(5ms) != std::future_status::ready && waited < kBound;
       waited += 5ms)
    posted.RunAll();
  gate.released.set_value();
  EXPECT_THROW(std::rethrow_exception(error), EDatabaseError);
}

// The keep-alive's ping is a background turn: never while a job is queued or runs, and a job
// posted during a turn waits for its end.
TEST_F(ConnectionWorkerTest, BackgroundTurnsComeOnlyBetweenJobs) {
  const std::unique_ptr<TTestConnection> connection = NewConnection();
  int turns = 0;
  EXPECT_TRUE(connection->TakeBackgroundTurn([&] { ++turns; })) << "no worker: at once";
  {
    TConnectionWorker worker(*connection);
    TGate gate;
    worker.Post(gate.Work());
    ASSERT_EQ(gate.entered.get_future().wait_for(kBound), std::future_status::ready);
    EXPECT_FALSE(connection->TakeBackgroundTurn([&] { ++turns; }));
    gate.released.set_value();
    ASSERT_TRUE(worker.WaitIdle(kBound));

    std::atomic<bool> job_ran{false};
    bool ran_during_turn = true;
    EXPECT_TRUE(connection->TakeBackgroundTurn([&] {
      ++turns;
      worker.Post([&] { job_ran = true; });
      std::this_thread::sleep_for(50ms);
      ran_during_turn = job_ran;
    }));
    EXPECT_FALSE(ran_during_turn);
    ASSERT_TRUE(worker.WaitIdle(kBound));
    EXPECT_TRUE(job_ran);
  }
  EXPECT_TRUE(connection->TakeBackgroundTurn([&] { ++turns; })) << "the worker is gone";
  EXPECT_EQ(turns, 3);
}

}  // namespace
}  // namespace quelmo

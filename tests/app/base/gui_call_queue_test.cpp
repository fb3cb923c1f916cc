// Calls handed from worker threads to the GUI thread: in order, never waiting for the GUI
// thread, and a backlog that leaves the event loop its turns.
#include "app/base/gui_call_queue.h"

#include <gtest/gtest.h>

#include <QTest>
#include <QTimer>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

namespace quelmo {
namespace {

// Four workers post 5000 numbered calls each. Only the order within one worker is promised, so
// each has its own list.
TEST(GuiCallQueueTest, CallsFromSeveralThreadsRunOnTheGuiThreadInEachThreadsOrder) {
  TGuiCallQueue queue;
  constexpr int kThreads = 4;
  constexpr int kCalls = 5000;
  std::vector<std::vector<int>> seen(kThreads);
  const std::thread::id gui = std::this_thread::get_id();
  bool off_thread = false;
  std::vector<std::thread> workers;
  for (int worker = 0; worker < kThreads; ++worker) {
    // The worker number is captured by value, because the loop variable changes while the threads
    // run.
    workers.emplace_back([&, worker] {
      for (int call = 0; call < kCalls; ++call) {
        queue.Post([&, worker, call] {
          // No lock guards the flag and the lists, since the calls are expected to run one after
          // another on the GUI thread.
          off_thread |= std::this_thread::get_id() != gui;
          seen[worker].push_back(call);
        });
      }
    });
  }
  // The workers finish while the GUI thread runs nothing.
  for (std::thread& worker : workers) worker.join();
  // Posting only queues: all workers have ended, yet no call has run, as the event loop has not
  // turned.
  EXPECT_TRUE(seen[0].empty());
  ASSERT_TRUE(QTest::qWaitFor([&] {
    for (const auto& calls : seen)
      if (int(calls.size()) < kCalls) return false;
    return true;
  }));
  EXPECT_FALSE(off_thread);
  for (const auto& calls : seen) {
    for (int call = 0; call < kCalls; ++call) ASSERT_EQ(calls[call], call);
  }
}

TEST(GuiCallQueueTest, ABacklogRunsInSlicesWithTheEventLoopBetween) {
  TGuiCallQueue queue;
  constexpr int kCalls = 100;
  int done = 0;
  std::vector<int> done_at_tick;
  QTimer timer;
  QObject::connect(&timer, &QTimer::timeout, [&] { done_at_tick.push_back(done); });
  // An interval of 0 makes the timer fire whenever the event loop gets a turn.
  timer.start(0);
  for (int call = 0; call < kCalls; ++call) {
    // At 1 ms or more each, the backlog takes at least 100 ms, too long for one slice.
    queue.Post([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      ++done;
    });
  }
  ASSERT_TRUE(QTest::qWaitFor([&] { return done == kCalls; }));
  bool between = false;
  // A tick that saw neither 0 nor 100 calls done must have come between two slices.
  for (int at : done_at_tick) between |= at > 0 && at < kCalls;
  EXPECT_TRUE(between) << "a timer fired while calls were still waiting";
}

TEST(GuiCallQueueTest, CallsNotRunYetGoWithTheQueue) {
  bool ran = false;
  {
    TGuiCallQueue queue;
    // The thread is joined at once, so the call is surely queued before the queue is destroyed.
    std::thread([&] { queue.Post([&] { ran = true; }); }).join();
  }
  // Gives the event loop time to run a call that was wrongly left behind.
  QTest::qWait(20);
  EXPECT_FALSE(ran);
}

}  // namespace
}  // namespace quelmo

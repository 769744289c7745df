/*
 * Tests handing work from any thread to the main thread, running background jobs in a limited
 * number of slots, and the per-frame copy of the clock. Queued callbacks wait until the test calls
 * Frame, which advances engine time by the given seconds and runs what is due. Tests therefore
 * queue, join their threads and only then step frames. State touched by main-thread callbacks
 * alone is plain; state that other threads touch is atomic or under a mutex.
 */
#include <gtest/gtest.h>

#include <any>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "core/GameTime.h"
#include "core/Loom.h"
#include "engine/GameObject.h"
#include "support/CoreFixture.h"
#include "support/Wait.h"

namespace {

using HarlGame::Loom;

class LoomTest : public TestSupport::CoreTest {
 protected:
  LoomTest() { Loom::instance(); }  // the first use comes from the main thread
};

TEST_F(LoomTest, WorkQueuedFromManyThreadsRunsOnTheMainThreadNextFrame) {
  const auto mainThread = std::this_thread::get_id();
  // A plain vector is enough, since the callbacks are expected to run one after another inside
  // Frame.
  std::vector<int> seen;
  bool allOnMain = true;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 100; ++i) {
        Loom::QueueOnMainThread(
            [&](std::any param) {
              allOnMain = allOnMain && std::this_thread::get_id() == mainThread;
              // any_cast needs the exact stored type: the argument t * 1000 + i is an int, and a
              // cast to another type would throw.
              seen.push_back(std::any_cast<int>(param));
            },
            t * 1000 + i);
      }
    });
  }
  for (auto& thread : threads) thread.join();
  // The workers have ended and still nothing has run, so queuing by itself never executes the
  // callback.
  EXPECT_TRUE(seen.empty());
  Frame();
  EXPECT_EQ(seen.size(), 400u);
  EXPECT_TRUE(allOnMain);
}

TEST_F(LoomTest, DelayedWorkRunsWhenEngineTimeReachesIt) {
  Frame();
  std::vector<std::string> order;
  auto record = [&](std::any param) { order.push_back(std::any_cast<const char*>(param)); };
  Loom::QueueOnMainThread(record, "later", 0.5f);
  // A negative delay counts as already due and runs in the next frame.
  Loom::QueueOnMainThread(record, "due", -1.0f);
  Loom::QueueOnMainThread(record, "twin", 0.2f);
  Loom::QueueOnMainThread(record, "twin", 0.2f);
  Frame(0.1);
  EXPECT_EQ(order, std::vector<std::string>{"due"});
  Frame(0.15);
  EXPECT_EQ(order, (std::vector<std::string>{"due", "twin", "twin"}));
  Frame(0.3);
  EXPECT_EQ(order.back(), "later");
  // One more frame shows that finished items leave the queue: the count stays at 4.
  Frame(1.0);
  EXPECT_EQ(order.size(), 4u);
}

TEST_F(LoomTest, AnErrorInACallbackDropsTheRestOfThatFrame) {
  int ran = 0;
  Loom::QueueOnMainThread([](std::any) { throw std::runtime_error("bad job"); }, {});
  Loom::QueueOnMainThread([&](std::any) { ++ran; }, {});
  Frame();
  // The second frame shows that the other callback was discarded and not just put off.
  Frame();
  EXPECT_EQ(ran, 0);
  EXPECT_TRUE(console.Contains("bad job"));
}

TEST_F(LoomTest, WorkQueuedFromAWorkerLeavesTheEngineToTheMainThread) {
  // The main thread grows the object table and moves the clock while a worker queues; under
  // ThreadSanitizer any read of either from the worker is a reported race.
  const auto mainThread = std::this_thread::get_id();
  constexpr int kEach = 200;
  std::atomic<int> ran{0};
  std::atomic<bool> offMain{false};
  const Loom::Action count = [&](std::any) {
    offMain = offMain || std::this_thread::get_id() != mainThread;
    ++ran;
  };
  std::atomic<bool> workerDone{false};
  std::thread worker([&] {
    for (int i = 0; i < kEach; ++i) {
      Loom::QueueOnMainThread(count, i);
      Loom::QueueOnMainThread(count, i, 0.05f);
    }
    workerDone = true;
  });
  // Goes on until the worker has finished, but for at least 50 rounds, so that object creation and
  // frames overlap with the queuing.
  for (int i = 0; !workerDone || i < 50; ++i) {
    Engine::GameObject::Create("filler");
    if (i % 8 == 0) Frame();
  }
  worker.join();
  // The first frame takes what is still queued and gives late delayed items their due time; the
  // next moves 0.1 s, past their 0.05 s delay.
  Frame();
  Frame(0.1);
  EXPECT_EQ(ran, 2 * kEach);
  EXPECT_FALSE(offMain);
}

TEST_F(LoomTest, ADelayQueuedOffTheMainThreadCountsFromTheNextPass) {
  Frame();
  int ran = 0;
  // Joining at once ensures that the item is in the queue before the next frame. After that frame,
  // 0.15 s is too short and 0.25 s is enough.
  std::thread([&] { Loom::QueueOnMainThread([&](std::any) { ++ran; }, {}, 0.2f); }).join();
  Frame(0.1);  // the pass that gives the item its due time: 0.2 s from now
  Frame(0.15);
  EXPECT_EQ(ran, 0);
  Frame(0.1);
  EXPECT_EQ(ran, 1);
}

// Fills every slot with jobs that block, then calls RunAsync from another thread and checks that
// the call returned only after one of them had finished.
TEST_F(LoomTest, TheNinthBackgroundJobWaitsForAFreeSlot) {
  std::mutex mutex;
  std::condition_variable cv;
  bool release = false;
  std::atomic<int> started{0};
  std::atomic<int> finished{0};
  for (int i = 0; i < Loom::maxThreads; ++i) {
    Loom::RunAsync([&] {
      ++started;
      std::unique_lock lock(mutex);
      // Each job keeps its slot until release is set; the predicate also covers a job that gets
      // here after the notification.
      cv.wait(lock, [&] { return release; });
      ++finished;
    });
  }
  TestSupport::WaitFor([&] { return started >= Loom::maxThreads; });
  ASSERT_EQ(Loom::numThreads(), Loom::maxThreads);

  std::atomic<bool> calling{false};
  std::atomic<bool> returned{false};
  bool aSlotWasFree = false;
  std::thread caller([&] {
    calling = true;
    // An exception in a job must neither end the process nor keep the slot, or the thread count
    // below would not return to 0.
    Loom::RunAsync([] { throw std::runtime_error("swallowed"); });
    // A job finishes before it gives back its slot, so a call that waited for one sees it finished.
    aSlotWasFree = finished > 0;
    returned = true;
  });
  TestSupport::WaitFor([&] { return calling.load(); });
  // Time for a call that does not wait to come back while all eight still run.
  TestSupport::WaitFor([&] { return returned.load(); }, std::chrono::milliseconds(200));
  {
    // The flag changes under the mutex, so no job can test it and then miss the notification
    // before it sleeps.
    std::lock_guard lock(mutex);
    release = true;
  }
  cv.notify_all();
  caller.join();
  EXPECT_TRUE(aSlotWasFree);
  TestSupport::WaitFor([] { return Loom::numThreads() == 0; });
  EXPECT_EQ(Loom::numThreads(), 0);
}

TEST_F(LoomTest, GameTimeSnapshotsTheFrameClock) {
  Frame(0.1);
  Frame(0.25);
  // The fields are copies taken by StartFrame. The first frame has a delta of 0, so time is 0.25
  // while real time is 0.1 + 0.25 = 0.35.
  HarlGame::Core::GameTime::StartFrame();
  EXPECT_EQ(HarlGame::Core::GameTime::frameCount, 2);
  EXPECT_NEAR(HarlGame::Core::GameTime::deltaTime, 0.25f, 1e-6);
  EXPECT_NEAR(HarlGame::Core::GameTime::time, 0.25f, 1e-6);
  EXPECT_NEAR(HarlGame::Core::GameTime::quickRealTime, 0.35f, 1e-6);
}

}  // namespace

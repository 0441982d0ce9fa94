#include "ui/main_thread_dispatcher.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include "tests/ui/engine_fixture.h"

namespace {

using CoreQueue = orvia::MainThreadDispatcher;
using SdkQueue = OrviaGames::MainThreadDispatcher;

// Both queues must behave the same; every case runs on each.
template <class Q>
class MainThreadQueueTest : public EngineFixture {};
using Queues = ::testing::Types<CoreQueue, SdkQueue>;
TYPED_TEST_SUITE(MainThreadQueueTest, Queues);

TYPED_TEST(MainThreadQueueTest, PostsFromTwoThreadsRunOnceEachOnTheMainThreadInLockOrder) {
  using Q = TypeParam;
  ASSERT_NE(Q::Instance(), nullptr);
  this->Frame();

  std::mutex order;  // held across each post, so `posted` is the order the queue's lock was taken
  std::vector<int> posted, ran;
  std::vector<std::thread::id> ranOn;
  auto worker = [&](int base) {
    for (int i = 0; i < 200; ++i) {
      std::lock_guard<std::mutex> hold(order);
      posted.push_back(base + i);
      Q::Enqueue([&, id = base + i] {
        ran.push_back(id);
        ranOn.push_back(std::this_thread::get_id());
      });
    }
  };
  std::thread a(worker, 0), b(worker, 1000);
  a.join();
  b.join();
  EXPECT_TRUE(ran.empty());  // nothing runs on the posting threads

  this->Frame();
  EXPECT_EQ(ran, posted);
  for (auto id : ranOn) ASSERT_EQ(id, std::this_thread::get_id());
  this->Frame();
  EXPECT_EQ(ran.size(), posted.size());  // each exactly once
}

TYPED_TEST(MainThreadQueueTest, APostBeforeTheComponentExistsRunsOnceItHasDrained) {
  using Q = TypeParam;
  int runs = 0;
  std::thread poster([&] { Q::Enqueue([&] { ++runs; }); });
  poster.join();
  this->Frame();
  EXPECT_EQ(runs, 0);
  ASSERT_NE(Q::Instance(), nullptr);
  this->Frame();
  EXPECT_EQ(runs, 1);
  this->Frame();
  EXPECT_EQ(runs, 1);
}

TYPED_TEST(MainThreadQueueTest, ActionsMayPostDuringTheDrainWithoutDeadlock) {
  using Q = TypeParam;
  Q::Instance();
  std::vector<std::string> calls;
  Q::Enqueue([&] {
    calls.push_back("outer");
    Q::Enqueue([&] { calls.push_back("inner"); });
  });
  Q::Enqueue([&] { calls.push_back("second"); });
  this->Frame();
  EXPECT_EQ(calls, (std::vector<std::string>{"outer", "second", "inner"}));
}

TYPED_TEST(MainThreadQueueTest, AFailingActionIsLoggedAndTheOthersStillRun) {
  using Q = TypeParam;
  Q::Instance();
  int after = 0;
  Q::Enqueue([] { throw std::runtime_error("sdk callback broke"); });
  Q::Enqueue([&] { ++after; });
  this->Frame();
  EXPECT_EQ(after, 1);
  EXPECT_TRUE(this->log.ContainsSubstring("sdk callback broke"));
  this->Frame();
  EXPECT_EQ(after, 1);
}

engine::Routine TwoSteps(std::vector<int>* steps) {
  steps->push_back(1);
  co_await engine::WaitNextFrame();
  steps->push_back(2);
}

TYPED_TEST(MainThreadQueueTest, PostedRoutinesStartOnTheQueueAndStopWithIt) {
  using Q = TypeParam;
  Q* queue = Q::Instance();
  std::vector<int> steps;
  Q::Enqueue(TwoSteps(&steps));
  EXPECT_TRUE(steps.empty());
  this->Frame();
  EXPECT_EQ(steps, (std::vector<int>{1}));
  this->Frame();
  EXPECT_EQ(steps, (std::vector<int>{1, 2}));

  Q::Enqueue(TwoSteps(&steps));
  this->Frame();
  engine::Destroy(queue->gameObject());
  this->Frame();
  this->Frame();
  EXPECT_EQ(steps, (std::vector<int>{1, 2, 1}));  // its host is gone
}

// The main thread drains frame after frame while two threads keep posting.
TYPED_TEST(MainThreadQueueTest, ConcurrentPostingAndDrainingLosesAndRepeatsNothing) {
  using Q = TypeParam;
  Q::Instance();
  constexpr int kPerThread = 2000;
  std::vector<int> ran;  // touched only by the main thread
  std::atomic<int> finished{0};
  auto worker = [&](int base) {
    for (int i = 0; i < kPerThread; ++i) Q::Enqueue([&ran, id = base + i] { ran.push_back(id); });
    ++finished;
  };
  std::thread a(worker, 0), b(worker, kPerThread);
  // Bounded, so a lost wake-up fails the test instead of hanging it.
  for (int frames = 0; (finished < 2 || Q::PendingCount() > 0) && frames < 1000000; ++frames) this->Frame();
  a.join();
  b.join();
  ASSERT_EQ(ran.size(), 2u * kPerThread);
  // Each thread's posts run in that thread's order, and every one exactly once.
  int nextA = 0, nextB = kPerThread;
  for (int id : ran) {
    if (id < kPerThread)
      ASSERT_EQ(id, nextA++);
    else
      ASSERT_EQ(id, nextB++);
  }
}

TEST(MainThreadQueues, TheTwoQueuesAreSeparate) {
  engine::Log::SetEcho(false);
  engine::Engine::Instance().Reset();
  int core = 0, sdk = 0;
  orvia::MainThreadDispatcher::Instance();
  orvia::MainThreadDispatcher::Enqueue([&] { ++core; });
  OrviaGames::MainThreadDispatcher::Enqueue([&] { ++sdk; });
  engine::Engine::Instance().Step(1.0 / 60.0);
  EXPECT_EQ(core, 1);
  EXPECT_EQ(sdk, 0);
  EXPECT_EQ(OrviaGames::MainThreadDispatcher::PendingCount(), 1u);
  engine::Engine::Instance().Reset();
  EXPECT_EQ(OrviaGames::MainThreadDispatcher::PendingCount(), 0u);  // a new world drops old work
}

}  // namespace

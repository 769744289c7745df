/*
 * Checks how coroutines advance with the frame loop: Start runs a body up to its first wait, and
 * each Frame() then resumes those whose wait is over. The tests cover waits for frames, scaled
 * time, predicates, pollable objects and other routines, and the ways a routine ends: by
 * returning, by throwing or by losing its owner. The bodies are mostly lambdas that capture test
 * locals by reference, so lambda and locals must outlive the routine.
 */
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/GameObject.h"
#include "engine/Routine.h"
#include "support/EngineFixture.h"

namespace {

using Engine::Routine;
using Engine::Routines;

class RoutineTest : public TestSupport::EngineTest {};

TEST_F(RoutineTest, RunsSynchronouslyUntilTheFirstWaitThenOncePerFrame) {
  std::vector<int> steps;
  // The coroutine reaches its captures through the lambda object, which is not copied into the
  // coroutine's state. The lambda is therefore a named local; a temporary would be gone at the
  // first resume.
  auto body = [&]() -> Routine {
    steps.push_back(Engine::Time::frameCount());
    co_await Engine::NextFrame{};
    steps.push_back(Engine::Time::frameCount());
    co_await Engine::NextFrame{};
    steps.push_back(Engine::Time::frameCount());
  };
  // Brings the frame count to 1, the first value recorded below.
  Frame();
  auto handle = Routines::Start(body());
  EXPECT_EQ(steps, std::vector<int>{1});
  Frame();
  Frame();
  EXPECT_EQ(steps, (std::vector<int>{1, 2, 3}));
  EXPECT_TRUE(handle.IsDone());
  EXPECT_EQ(Routines::RunningCount(), 0u);
}

TEST_F(RoutineTest, WaitsForScaledSecondsAndForPredicates) {
  bool flag = false;
  int stage = 0;
  auto body = [&]() -> Routine {
    co_await Engine::WaitForSeconds{1.0f};
    stage = 1;
    co_await Engine::WaitUntil{[&] { return flag; }};
    stage = 2;
  };
  Frame();
  Routines::Start(body());
  Frame(0.3);
  Frame(0.3);
  Frame(0.3);
  // Three frames of 0.3 s make 0.9 s, still short of the 1 s asked for.
  EXPECT_EQ(stage, 0);
  Frame(0.2);  // 1.1 s have passed
  EXPECT_EQ(stage, 1);
  Frame();
  EXPECT_EQ(stage, 1);
  flag = true;
  Frame();
  EXPECT_EQ(stage, 2);
}

TEST_F(RoutineTest, EndOfFrameWaitResumesAfterLateUpdateInTheSameFrame) {
  std::vector<std::string> order;
  struct Probe : Engine::Behaviour {
    // A local class cannot use the test's variables, so it is handed a pointer to the list.
    std::vector<std::string>* order = nullptr;
    void OnLateUpdate() override { order->push_back("late"); }
    void OnEndOfFrame() override { order->push_back("end"); }
  };
  Engine::GameObject* go = Engine::GameObject::Create();
  go->AddComponent<Probe>()->order = &order;
  Frame();
  // The frame above already ran the probe's callbacks; their entries are dropped.
  order.clear();
  auto body = [&]() -> Routine {
    co_await Engine::WaitForEndOfFrame{};
    order.push_back("routine");
  };
  Routines::Start(body());
  Frame();
  EXPECT_EQ(order, (std::vector<std::string>{"late", "routine", "end"}));
}

struct Pollable {
  bool done = false;
  // Mutable because IsDone() is const and still has to count its calls.
  mutable int polls = 0;
  bool IsDone() const {
    ++polls;
    return done;
  }
};

TEST_F(RoutineTest, AwaitsAnythingPollableAndOtherRoutinesGoingOnInTheFrameTheChildEnds) {
  // Shared, so the test can flip the flag on the same object the innermost routine waits for.
  auto op = std::make_shared<Pollable>();
  std::vector<std::string> order;
  auto innermost = [&]() -> Routine {
    co_await op;
    order.push_back("innermost");
  };
  auto middle = [&]() -> Routine {
    co_await innermost();
    order.push_back("middle");
  };
  auto parent = [&]() -> Routine {
    co_await middle();
    order.push_back("parent");
  };
  Frame();
  auto handle = Routines::Start(parent());
  Frame();
  EXPECT_TRUE(order.empty());
  // A pollable is asked once per frame, whatever else ends in that frame.
  const int pollsBefore = op->polls;
  op->done = true;
  Frame();  // the chain unwinds within the frame, however the routines are ordered
  EXPECT_EQ(order, (std::vector<std::string>{"innermost", "middle", "parent"}));
  // Three routines ended in this frame, yet finishing one must not make the scheduler poll the
  // operation again.
  EXPECT_EQ(op->polls - pollsBefore, 1);
  EXPECT_TRUE(handle.IsDone());
}

TEST_F(RoutineTest, ChildExceptionReachesTheAwaitingRoutineAndIsReportedOnce) {
  std::string caught;
  auto child = [&]() -> Routine {
    co_await Engine::NextFrame{};
    throw std::runtime_error("child failed");
  };
  auto parent = [&]() -> Routine {
    try {
      co_await child();
    } catch (const std::exception& e) {
      caught = e.what();
    }
  };
  // Nobody awaits this one, so its exception has no routine to go to and ends up in the log.
  auto failing = [&]() -> Routine {
    co_await Engine::NextFrame{};
    throw std::runtime_error("unobserved");
  };
  Frame();
  Routines::Start(parent());
  auto lonely = Routines::Start(failing());
  Frames(3);
  EXPECT_EQ(caught, "child failed");
  EXPECT_TRUE(lonely.Failed());
  const auto errors = console.Texts(Engine::LogType::Exception);
  // A single entry also proves that the exception caught by the parent was not logged as well.
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("unobserved"), std::string::npos);
}

TEST_F(RoutineTest, StopsWithItsOwnerAndReleasesItsLocals) {
  auto alive = std::make_shared<int>(0);
  std::weak_ptr<int> watch = alive;
  struct Owner : Engine::Behaviour {};
  auto* go = Engine::GameObject::Create();
  auto* owner = go->AddComponent<Owner>();
  // Takes the pointer by value, so it lives in the coroutine's state and is released when that
  // state is destroyed.
  auto body = [](std::shared_ptr<int> held) -> Routine {
    for (;;) {
      ++*held;
      co_await Engine::NextFrame{};
    }
  };
  Frame();
  // Moving hands over the last reference outside the routine, so the weak pointer expires exactly
  // when the routine's locals are released.
  auto handle = Routines::Start(body(std::move(alive)), owner);
  Frame();
  EXPECT_FALSE(watch.expired());
  // The checks follow without a Frame(): deactivating the object stops the routine at once.
  go->SetActive(false);
  EXPECT_TRUE(handle.IsDone());
  EXPECT_TRUE(watch.expired());

  auto second = Routines::Start(body(std::make_shared<int>(0)), go->AddComponent<Owner>());
  go->SetActive(true);
  Engine::Object::Destroy(go);
  Frame();
  Frame();
  EXPECT_TRUE(second.IsDone());
}

}  // namespace

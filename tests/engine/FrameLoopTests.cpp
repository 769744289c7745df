/*
 * Tests the order and timing of the frame loop: component callbacks, errors within them, quitting,
 * routines resumed between frames, and the clock. Most tests attach behaviours that append to a
 * shared call log, step frames by hand or through Run, and compare the log. Awake and enable
 * happen as soon as an active object gets a component, while start waits for the next frame.
 * Hand-stepped frames use a manual clock, so times are exact to rounding.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "engine/Application.h"
#include "engine/Errors.h"
#include "engine/GameObject.h"
#include "engine/MainThreadWake.h"
#include "engine/Routine.h"
#include "support/EngineFixture.h"

namespace {

using Engine::GameObject;

// One log for all recorders, in call order. The fixture empties it before each test.
std::vector<std::string> g_calls;

// Writes "tag:callback" for each callback it receives; the tag tells several recorders apart.
struct Recorder : Engine::Behaviour {
  explicit Recorder(std::string name = "r") : tag(std::move(name)) {}
  void OnAwake() override { Record("awake"); }
  void OnEnable() override { Record("enable"); }
  void OnStart() override { Record("start"); }
  void OnUpdate() override { Record("update"); }
  void OnLateUpdate() override { Record("late"); }
  void OnEndOfFrame() override { Record("end"); }
  void OnApplicationPause(bool paused) override { Record(paused ? "pause" : "resume"); }
  void OnApplicationQuit() override { Record("quit"); }
  void OnDisable() override { Record("disable"); }
  void OnDestroy() override { Record("destroy"); }
  void Record(const std::string& what) { g_calls.push_back(tag + ":" + what); }
  std::string tag;
};

class FrameLoopTest : public TestSupport::EngineTest {
 protected:
  FrameLoopTest() { g_calls.clear(); }
};

TEST_F(FrameLoopTest, CallbacksRunInTheirFixedOrder) {
  auto* go = GameObject::Create();
  auto* r = go->AddComponent<Recorder>();
  // Both calls were made inside AddComponent, before any frame.
  EXPECT_EQ(g_calls, (std::vector<std::string>{"r:awake", "r:enable"}));
  Frame();
  Frame();
  // Pause and resume reach the component from the call itself, with no frame between them.
  Engine::FrameLoop::SetPaused(true);
  Engine::FrameLoop::SetPaused(false);
  Engine::Object::Destroy(r);  // a component waiting for destruction gets no more per-frame calls
  Frame();
  EXPECT_EQ(g_calls, (std::vector<std::string>{"r:awake", "r:enable", "r:start", "r:update", "r:late",
                                               "r:end", "r:update", "r:late", "r:end", "r:pause", "r:resume",
                                               "r:disable", "r:destroy"}));
}

// A component added to an inactive object gets no callbacks at all, not even awake, until the
// object is activated. Deactivating it then disables it at once, without destroying it.
TEST_F(FrameLoopTest, InactiveObjectsWakeWhenActivated) {
  auto* go = GameObject::Create();
  go->SetActive(false);
  go->AddComponent<Recorder>();
  Frame();
  EXPECT_TRUE(g_calls.empty());
  go->SetActive(true);
  Frame();
  go->SetActive(false);
  EXPECT_EQ(g_calls, (std::vector<std::string>{"r:awake", "r:enable", "r:start", "r:update", "r:late",
                                               "r:end", "r:disable"}));
}

TEST_F(FrameLoopTest, ComponentAddedDuringUpdateStartsNextFrame) {
  struct Spawner : Engine::Behaviour {
    void OnUpdate() override {
      // The flag limits this to one new component, though OnUpdate runs each frame.
      if (!spawned) GetGameObject()->AddComponent<Recorder>("late-comer");
      spawned = true;
    }
    bool spawned = false;
  };
  GameObject::Create()->AddComponent<Spawner>();
  Frame();
  // The newcomer woke inside the running frame, but neither started nor updated in it.
  EXPECT_EQ(g_calls, (std::vector<std::string>{"late-comer:awake", "late-comer:enable"}));
  Frame();
  EXPECT_EQ(g_calls.at(2), "late-comer:start");
  EXPECT_EQ(g_calls.at(3), "late-comer:update");
}

TEST_F(FrameLoopTest, AnExceptionInOneCallbackDoesNotStopTheFrame) {
  struct Thrower : Engine::Behaviour {
    const char* TypeName() const override { return "Thrower"; }
    void OnUpdate() override { throw std::runtime_error("boom"); }
  };
  auto* go = GameObject::Create();
  go->AddComponent<Thrower>();
  // Added after the thrower, so its update shows that the loop went on past the exception.
  go->AddComponent<Recorder>();
  Frame();
  EXPECT_NE(std::find(g_calls.begin(), g_calls.end(), "r:update"), g_calls.end());
  const auto errors = console.Texts(Engine::LogType::Exception);
  ASSERT_EQ(errors.size(), 1u);
  // The log entry names the component type and the callback, then gives the exception text.
  EXPECT_EQ(errors[0], "Thrower.OnUpdate: boom");
}

// Reaching the frame limit takes the same way out as a quit request: quit, disable, destroy, and
// no live objects left.
TEST_F(FrameLoopTest, RunStopsAtTheFrameLimitThroughTheQuitPath) {
  auto* go = GameObject::Create();
  go->AddComponent<Recorder>();
  Engine::RunOptions options;
  options.maxFrames = 3;
  // Without pacing the loop doesn't wait between frames, which keeps the test fast.
  options.paced = false;
  EXPECT_EQ(Engine::FrameLoop::Run(options), 3);
  const std::vector<std::string> tail(g_calls.end() - 3, g_calls.end());
  EXPECT_EQ(tail, (std::vector<std::string>{"r:quit", "r:disable", "r:destroy"}));
  EXPECT_EQ(Engine::ObjectLifetime::LiveCount(), 0u);
}

TEST_F(FrameLoopTest, QuitRequestEndsTheLoopAfterTheFrame) {
  struct Quitter : Engine::Behaviour {
    void OnUpdate() override {
      // The request is made during frame 2. That frame is completed and no third one begins, so
      // Run returns 2.
      if (++frames == 2) Engine::Application::Quit();
    }
    int frames = 0;
  };
  GameObject::Create()->AddComponent<Quitter>();
  Engine::RunOptions options;
  options.paced = false;
  EXPECT_EQ(Engine::FrameLoop::Run(options), 2);
}

// Work that another thread completes while a paced loop waits for the next frame is taken in that wait,
// in the frame that has just run: the completion steps run, then the routines whose wait may be checked
// between frames go on (a child routine's end releases its parent at once). No frame begins: the frame
// count stays, no behaviour runs again, and the other waits are neither polled nor resumed.
TEST_F(FrameLoopTest, WorkCompletedOnAnotherThreadBetweenFramesIsTakenBeforeTheNextFrame) {
  // A wait that may be checked between frames. PollableBetweenFrames is what tells the loop so.
  struct Completion {
    const std::atomic<bool>* done;
    bool IsDone() const { return done->load(); }
    bool PollableBetweenFrames() const { return true; }
  };
  // Has no PollableBetweenFrames, so it may be polled only within a frame. It counts its polls to
  // prove that.
  struct CountedPolls {
    const std::atomic<bool>* done;
    int* polls;
    bool IsDone() const {
      ++*polls;
      return done->load();
    }
  };
  struct LateStarter : Engine::Behaviour {
    std::function<void()> start;
    void OnLateUpdate() override {
      // exchange empties start before the call, so the routines are started once even if more
      // frames run.
      if (start) std::exchange(start, {})();
    }
  };
  std::atomic<bool> done{false};
  Completion completion{&done};
  int predicatePolls = 0;
  int pollablePolls = 0;
  CountedPolls counted{&done, &pollablePolls};
  std::map<std::string, int> resumedInFrame;
  // Stores the frame number at which each routine went on. A routine that never resumes leaves no
  // entry.
  const auto resumed = [&](const char* name) { resumedInFrame[name] = Engine::Time::frameCount(); };
  auto nextFrame = [&]() -> Engine::Routine {
    co_await Engine::NextFrame{};
    resumed("next frame");
  };
  auto predicate = [&]() -> Engine::Routine {
    // The comma expression counts the poll first and then returns the flag.
    co_await Engine::WaitUntil{[&] { return ++predicatePolls, done.load(); }};
    resumed("predicate");
  };
  auto countedPollable = [&]() -> Engine::Routine {
    co_await counted;
    resumed("counted pollable");
  };
  auto nextFrameOr = [&]() -> Engine::Routine {
    // Waits for the next frame or for the condition, whichever comes first, and its condition may
    // be checked between frames.
    co_await Engine::NextFrameOr{[&] { return done.load(); }};
    resumed("next frame or");
  };
  auto child = [&]() -> Engine::Routine {
    co_await completion;
    resumed("child");
  };
  auto parent = [&]() -> Engine::Routine {
    // The parent waits for the child to end, so it can quit in the same pass that resumes the
    // child.
    co_await child();
    resumed("parent");
    Engine::Application::Quit();
  };

  auto* go = GameObject::Create();
  auto* recorder = go->AddComponent<Recorder>();
  Engine::FrameLoop::AddCompletionStep(*recorder, "step", [recorder] { recorder->Record("step"); });
  std::thread worker;
  // After the frame's routine step: only the wait between frames, or the next frame, can resume them.
  go->AddComponent<LateStarter>()->start = [&] {
    Engine::Routines::Start(nextFrame());
    Engine::Routines::Start(predicate());
    Engine::Routines::Start(countedPollable());
    Engine::Routines::Start(nextFrameOr());
    Engine::Routines::Start(parent());
    worker = std::thread([&done] {
      // The flag must be set before the wake-up is posted; otherwise the main thread could wake,
      // find nothing finished and go back to waiting.
      done = true;
      Engine::MainThreadWake::Post();
    });
  };
  // The long gap leaves the worker time to finish before frame 2 is due.
  Engine::Application::SetTargetFrameRate(1);  // a second between frames
  Engine::RunOptions options;
  options.maxFrames = 3;

  EXPECT_EQ(Engine::FrameLoop::Run(options), 1);  // the parent's quit came before a second frame
  worker.join();
  // All three resumed while the frame count was still 1. "next frame", "predicate" and "counted
  // pollable" are absent because no second frame began.
  EXPECT_EQ(resumedInFrame, (std::map<std::string, int>{{"next frame or", 1}, {"child", 1}, {"parent", 1}}));
  EXPECT_EQ(predicatePolls, 1);  // when it was made
  EXPECT_EQ(pollablePolls, 1);
  const std::vector<std::string> head(g_calls.begin(), g_calls.begin() + 7);
  // The completion step follows the end of the frame, and no second update stands between it and
  // the quit.
  EXPECT_EQ(head, (std::vector<std::string>{"r:awake", "r:enable", "r:start", "r:update", "r:late", "r:end",
                                            "r:step"}));
  EXPECT_EQ(g_calls[7], "r:quit");
}

TEST_F(FrameLoopTest, ClockValuesFollowTheManualClockAndTimeScale) {
  Frame(0.1);
  EXPECT_EQ(Engine::Time::frameCount(), 1);
  EXPECT_FLOAT_EQ(Engine::Time::deltaTime(), 0.0f);  // the first frame has nothing to measure against
  Frame(0.1);
  EXPECT_NEAR(Engine::Time::deltaTime(), 0.1f, 1e-6);
  // The scale affects only scaled time: a 0.2 s step gives a delta of 0.1 and an unscaled delta of
  // 0.2.
  Engine::Time::SetTimeScale(0.5f);
  Frame(0.2);
  EXPECT_NEAR(Engine::Time::deltaTime(), 0.1f, 1e-6);
  EXPECT_NEAR(Engine::Time::unscaledDeltaTime(), 0.2f, 1e-6);
  // Scaled time is 0 + 0.1 + 0.1 = 0.2 and unscaled time 0 + 0.1 + 0.2 = 0.3. Real time also
  // includes the first step, which makes 0.4.
  EXPECT_NEAR(Engine::Time::time(), 0.2f, 1e-6);
  EXPECT_NEAR(Engine::Time::unscaledTime(), 0.3f, 1e-6);
  EXPECT_NEAR(Engine::Time::realtimeSinceStartup(), 0.4f, 1e-6);
  Frame(10.0);  // a long stall counts as the maximum delta
  EXPECT_NEAR(Engine::Time::unscaledDeltaTime(), Engine::Time::maximumDeltaTime(), 1e-6);
}

// How long this process has run, from the kernel's own accounts (clock ticks since boot).
double ProcessAgeSeconds() {
  std::ifstream statFile("/proc/self/stat");
  std::string stat((std::istreambuf_iterator<char>(statFile)), std::istreambuf_iterator<char>());
  // Searching for the last bracket copes with brackets in the name as well. Skipping the bracket
  // and a space puts the stream at field 3, where the loop below starts.
  std::istringstream fields(stat.substr(stat.rfind(')') + 2));  // the name may hold spaces
  std::string field;
  for (int i = 3; i <= 22; ++i) fields >> field;  // field 22: the start time
  double uptime = 0.0;
  std::ifstream("/proc/uptime") >> uptime;
  // The start time is in clock ticks since boot, so it is divided by the ticks per second before
  // it is taken from the uptime.
  return uptime - std::stod(field) / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

TEST_F(FrameLoopTest, RealTimeCountsFromTheProcessStartInDoublePrecision) {
  const double sinceStart = Engine::SystemClock().NowSeconds();
  EXPECT_GE(sinceStart, 0.0);
  // One second is allowed for the coarse kernel values and for the time between the two readings.
  EXPECT_LE(sinceStart, ProcessAgeSeconds() + 1.0);

  // 231 days into a run a float steps by 2 s; a 0.5-second real-time wait must still take 0.5 s.
  clock->Set(2.0e7);
  bool done = false;
  auto wait = [&]() -> Engine::Routine {
    co_await Engine::WaitForSecondsRealtime{0.5f};
    done = true;
  };
  Engine::Routines::Start(wait());
  // 0.25 s is less than the wait of 0.5 s, and 0.55 s in total is more. With a clock in 2 s steps
  // the wait could not end at the right frame.
  Frame(0.25);
  EXPECT_FALSE(done);
  Frame(0.3);
  EXPECT_TRUE(done);
  // Adding 0.55 to twenty million survives in a double, while a float would lose it.
  EXPECT_DOUBLE_EQ(Engine::Time::realtimeSinceStartupAsDouble(), 2.0e7 + 0.55);
}

}  // namespace

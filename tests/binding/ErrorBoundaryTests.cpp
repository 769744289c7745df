// The error boundary between C++ and Lua, crossed in both directions with live C++ objects on the way.
// Run under the asan preset these also prove that nothing leaks and nothing is unwound wrongly.
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "BindingTestSupport.h"
#include "binding/Class.h"
#include "engine/Component.h"
#include "engine/Errors.h"
#include "engine/Event.h"
#include "engine/FrameLoop.h"
#include "engine/GameObject.h"

namespace {

using BindingTest::ConsoleCapture;

// Counts live instances: a destructor skipped by a longjmp leaves the count up.
struct Sentinel {
  Sentinel() { ++live; }
  Sentinel(const Sentinel&) { ++live; }
  ~Sentinel() { --live; }
  static inline int live = 0;
};

struct Host {
  // Calls back into Lua with C++ objects alive in this frame.
  static void Each(int count, const Binding::LuaCallback<void(int)>& callback) {
    const Sentinel sentinel;
    const std::vector<std::string> names(3, std::string(64, 'x'));
    for (int i = 1; i <= count; ++i) callback(i);
  }
  // Calls back into Lua with a fresh string, holding heap objects across the call.
  static std::string Relay(const std::string& text, const Binding::LuaFunction& function) {
    const Sentinel sentinel;
    const std::string held = text + ", held by the host across the call";
    return function.Call<std::string>(held);
  }
  static void Fail(const std::string& message) {
    const Sentinel sentinel;
    const std::string detail = message + " (with a long enough detail to live on the heap)";
    throw Engine::ArgumentError(detail);
  }
};

Engine::Event<int> g_ticked;

class Runner : public Engine::Behaviour {
 public:
  const char* TypeName() const override { return "Runner"; }
  void OnUpdate() override { action(); }
  std::function<void()> action;
};

class ErrorBoundaryTest : public BindingTest::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    Binding::Class<Host>(lua, "Host")
        .StaticMethod("Each", &Host::Each)
        .StaticMethod("Relay", &Host::Relay)
        .StaticMethod("Fail", &Host::Fail)
        .StaticEvent("ticked", &g_ticked);
  }
  void TearDown() override {
    g_ticked.RemoveAllListeners();
    EXPECT_EQ(Sentinel::live, 0);
    EXPECT_EQ(lua_gettop(lua.Raw()), 0);
    EngineTest::TearDown();
  }

  // Runs the action in a behaviour's update, as the engine calls host code each frame.
  void RunInFrame(std::function<void()> action) {
    auto* runner = Engine::GameObject::Create("runner")->AddComponent<Runner>();
    runner->action = std::move(action);
    Engine::FrameLoop::RunFrame();
  }

  Binding::LuaState lua;
};

constexpr const char* kNested = R"(
  local function check(i)
    if i == 2 then Host.Fail('failed at ' .. i) end
  end
  Host.Each(3, check)
)";

TEST_F(ErrorBoundaryTest, HostThrowInsideLuaInsideAHostCallbackReachesTheOuterCaller) {
  try {
    lua.Run(kNested, "=nested");
    ADD_FAILURE() << "no LuaError";
  } catch (const Binding::LuaError& error) {
    // The inner error, with the inner traceback, passes through Each unchanged.
    EXPECT_EQ(error.Message().rfind("nested:3: failed at 2 (with a long enough detail", 0), 0u)
        << error.Message();
    EXPECT_NE(error.Message().find("\tnested:3: in function <nested:2>\n\t[C]: in field 'Each'"),
              std::string::npos)
        << error.Message();
    EXPECT_NE(error.Traceback().find("nested:5: in main chunk"), std::string::npos) << error.Traceback();
  }
  // Scripts can catch it like any error, and the state goes on working.
  EXPECT_TRUE(lua.Run<bool>(
      "local ok, message = pcall(Host.Fail, 'x') return not ok and message:find('x') ~= nil", "=again"));
}

TEST_F(ErrorBoundaryTest, ThatErrorInAFrameReachesTheConsoleWithItsTraceback) {
  ConsoleCapture console;
  const auto chunk = lua.Load(kNested, "=nested");
  RunInFrame([&] { chunk.Call(); });
  const auto lines = console.Lines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].type, Engine::LogType::Exception);
  EXPECT_EQ(lines[0].text.rfind("Runner.OnUpdate: nested:3: failed at 2", 0), 0u) << lines[0].text;
  EXPECT_NE(lines[0].text.find("stack traceback:"), std::string::npos) << lines[0].text;
}

TEST_F(ErrorBoundaryTest, LuaErrorInACallbackCalledFromTheHostReachesTheConsole) {
  ConsoleCapture console;
  lua.Run(R"(
    calls = 0
    local function listener(value)
      calls = calls + 1
      if value == 2 then error('listener failed on ' .. value) end
    end
    Host.ticked:AddListener(listener)
  )",
          "=listener");
  int frame = 0;
  RunInFrame([&] { g_ticked.Invoke(++frame); });
  Engine::FrameLoop::RunFrame();
  Engine::FrameLoop::RunFrame();
  EXPECT_EQ(lua.GetGlobal<int>("calls"), 3);  // the failure did not stop later frames

  const auto lines = console.Lines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].type, Engine::LogType::Exception);
  EXPECT_EQ(lines[0].text.rfind("Runner.OnUpdate: listener:5: listener failed on 2\nstack traceback:", 0), 0u)
      << lines[0].text;
  EXPECT_NE(lines[0].text.find("in function <listener:3>"), std::string::npos) << lines[0].text;
}

TEST_F(ErrorBoundaryTest, ARaisingFinaliserNeverUnwindsHostCode) {
  // Garbage with failing finalisers, made while the host pushes arguments outside any protected call and
  // while host frames with live objects sit between two Lua calls: a collection step started by any of
  // those allocations would raise through them. (Less than the 8 MB after which host calls collect.)
  lua.Run(R"(
    function garbage(text)
      for i = 1, 16 do setmetatable({}, {__gc = function() error("finaliser failed") end}) end
      return text .. "!"
    end
    function relayMany(count)
      local last
      for i = 1, count do last = Host.Relay("call " .. i, garbage) end
      return last
    end
  )",
          "=gc");
  EXPECT_EQ(lua.Run<std::string>("return relayMany(1000)", "=relay"),
            "call 1000, held by the host across the call!");
  const auto garbage = lua.GetGlobal<Binding::LuaFunction>("garbage");
  for (int i = 0; i < 1000; ++i) {
    const std::string text(100, static_cast<char>('a' + i % 26));
    ASSERT_EQ(garbage.Call<std::string>(text), text + "!");
  }

  // The finalisers run in the per-frame tick, which reports their errors as LuaError.
  int failures = 0;
  for (int tick = 0; tick < 20; ++tick) {
    try {
      lua.Tick();
    } catch (const Binding::LuaError& error) {
      EXPECT_NE(error.Message().find("finaliser failed"), std::string::npos) << error.Message();
      ++failures;
    }
  }
  EXPECT_GT(failures, 0);
  // A script may still pause the steps, and collect on its own, where the error is its own.
  EXPECT_TRUE(lua.Run<bool>(R"(
    collectgarbage("stop")
    local paused = not collectgarbage("isrunning")
    collectgarbage("restart")
    local ok, message = pcall(collectgarbage, "collect")
    return paused and collectgarbage("isrunning") and not ok and message:find("finaliser failed") ~= nil
  )",
                            "=script"));
}

TEST_F(ErrorBoundaryTest, ScriptsThatAllocateMuchInOneFrameAreCollectedAtTheirHostCalls) {
  // About 200 MB of garbage within one call from the host, with no Tick in between; a failing
  // finaliser then raises as the error of the host call that made room, which the script can catch.
  const double peakKilobytes = lua.Run<double>(R"(
    local function none() end
    local peak = 0
    failures = 0
    for i = 1, 100000 do
      local garbage = string.rep("x", 1000) .. i
      if i % 1000 == 0 then setmetatable({}, {__gc = function() error("finaliser failed") end}) end
      local ok, message = pcall(Host.Each, 0, none)
      if not ok then
        assert(message:find("finaliser failed"), message)
        failures = failures + 1
      end
      if i % 1000 == 0 then peak = math.max(peak, collectgarbage("count")) end
    end
    return peak
  )",
                                               "=heavy");
  EXPECT_LT(peakKilobytes, 64 * 1024);
  EXPECT_GT(lua.GetGlobal<int>("failures"), 0);
}

}  // namespace

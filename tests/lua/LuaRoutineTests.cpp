/*
 * Checks how Lua functions run as engine routines: when a yield resumes, how errors are reported
 * and what ends a routine early. Most tests start routines through the Lua global `coroutines`,
 * step the frame loop by hand and compare a log of step names and frame numbers. Starting a
 * routine runs its body at once up to the first yield; what follows the yield needs a call of
 * Frame or Frames.
 */
#include "lua/LuaRoutine.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/Routine.h"
#include "lua/ScriptFixture.h"

namespace {

class LuaRoutineTest : public LuaTest::ScriptTest {
 protected:
  LuaRoutineTest() {
    // The log entry joins the name and the frame count, so step("start") before the first frame
    // gives "start@0".
    Run(R"lua(
      steps = {}
      function step(name) steps[#steps + 1] = name .. "@" .. Engine.Time.frameCount end
      coroutines = HarlGame.Core.LuaCoroutine.instance
    )lua");
  }
  std::string Steps() { return Run<std::string>("return table.concat(steps, ' ')"); }
};

TEST_F(LuaRoutineTest, WaitsForSecondsTheEndOfTheFrameAndTheNextFrame) {
  Run(R"lua(
    coroutines:StartCoroutine(function()
      step("start")
      coroutine.yield(Engine.WaitForSeconds.New(1))
      step("seconds")
      coroutine.yield(Engine.WaitForEndOfFrame.New())
      step("end-of-frame")
      coroutine.yield()
      step("next")
    end)
  )lua");
  EXPECT_EQ(Steps(), "start@0");
  for (int i = 0; i < 4; ++i) Frame(0.3);  // the first frame is at time 0, the fourth at 0.9
  EXPECT_EQ(Steps(), "start@0");
  // The fifth frame is at time 1.2, the first one at or past the full second asked for at time 0.
  Frame(0.3);
  EXPECT_EQ(Steps(), "start@0 seconds@5 end-of-frame@5") << "the end of the frame in which it asked";
  Frame();
  EXPECT_EQ(Steps(), "start@0 seconds@5 end-of-frame@5 next@6");
  // A finished routine must not stay in the engine's list.
  EXPECT_EQ(Engine::Routines::RunningCount(), 0u);
}

TEST_F(LuaRoutineTest, ARoutineWaitsForAnotherRoutine) {
  Run(R"lua(
    local inner = coroutines:StartCoroutine(function()
      coroutine.yield(); coroutine.yield()
      step("inner")
    end)
    coroutines:StartCoroutine(function()
      coroutine.yield(inner)
      step("outer")
      assert(inner:IsDone())
    end)
  )lua");
  // The inner routine yields twice, so it resumes in frames 1 and 2 and logs in frame 2. The outer
  // one goes on in that same frame, not one later.
  Frames(4);
  EXPECT_EQ(Steps(), "inner@2 outer@2");
}

TEST_F(LuaRoutineTest, ARoutineStartingARoutineInItsBodyStopsAtLuasNestingLimit) {
  // Each level runs inside the one that started it until its first yield, so this recursion never
  // yields: it must end with Lua's own error, not by overflowing the C stack.
  Run(R"lua(
    depth = 0
    local function nest()
      depth = depth + 1
      coroutines:StartCoroutine(nest)
    end
    coroutines:StartCoroutine(nest)
  )lua");
  // The error ends up in the console and does not leave the Run call above. The bounds on the
  // depth are loose because the exact figure depends on how many nested C calls one level takes.
  EXPECT_TRUE(console.Contains("C stack overflow"));
  const int depth = Run<int>("return depth");
  EXPECT_GT(depth, 50);
  EXPECT_LT(depth, 250);

  // Routines started one after another from one body, or one per frame, do not nest.
  Run(R"lua(
    siblings, chained = 0, 0
    coroutines:StartCoroutine(function()
      for i = 1, 1000 do coroutines:StartCoroutine(function() siblings = siblings + 1 end) end
    end)
    local function chain()
      coroutine.yield()
      chained = chained + 1
      if chained < 300 then coroutines:StartCoroutine(chain) end
    end
    coroutines:StartCoroutine(chain)
  )lua");
  // The chain moves on by one link per frame, so its 300 links fit into 301 frames.
  Frames(301);
  EXPECT_EQ(Run<int>("return siblings"), 1000);
  EXPECT_EQ(Run<int>("return chained"), 300);
}

TEST_F(LuaRoutineTest, AnErrorEndsTheRoutineAndReachesTheConsoleWithItsTraceback) {
  // Three routines side by side: one fails after a yield, one yields a value of an unsupported
  // type, and the third shows that neither failure stops the others.
  Run(R"lua(
    local function fail() error("routine broke") end
    failing = coroutines:StartCoroutine(function() coroutine.yield() fail() step("never") end)
    coroutines:StartCoroutine(function() coroutine.yield(42) end)
    coroutines:StartCoroutine(function() coroutine.yield() coroutine.yield() step("others go on") end)
  )lua");
  Frames(3);
  EXPECT_EQ(Steps(), "others go on@2");
  EXPECT_TRUE(Run<bool>("return failing:IsDone()"));
  bool reported = false;
  for (const auto& line : console.Lines()) {
    if (line.text.find("routine broke") == std::string::npos) continue;
    // The line with the message must also hold the traceback and the name of the local function
    // that raised the error.
    reported = line.text.find("stack traceback:") != std::string::npos &&
               line.text.find("fail") != std::string::npos;
  }
  EXPECT_TRUE(reported);
  EXPECT_TRUE(
      console.Contains("a routine yields nothing, Engine.WaitForSeconds, Engine.WaitForEndOfFrame or "
                       "Engine.RoutineHandle, not number"));
}

TEST_F(LuaRoutineTest, ARoutineStopsWithItsOwnerOrWhenStopped) {
  Run(R"lua(
    local hero = Engine.GameObject.New("hero")
    local behaviour = HarlGame.LuaBehaviour.Create(hero, {})
    behaviour:StartCoroutine(function() while true do coroutine.yield() step("owned") end end)
    local stopped = coroutines:StartCoroutine(function() while true do coroutine.yield() step("stopped") end end)
    coroutines:StartCoroutine(function() coroutine.yield() coroutines:StopCoroutine(stopped) end)
    Engine.Object.Destroy(hero)
  )lua");
  // The object's destruction is carried out in the first frame, after its routine has logged once.
  // The routine to be stopped was started before the one that stops it, so it also runs once in
  // frame 1 and then no more.
  Frames(3);
  EXPECT_EQ(Steps(), "owned@1 stopped@1");
  // The new routine has only reached its first yield when all are stopped, so "all" never enters
  // the log.
  Run(R"lua(
    coroutines:StartCoroutine(function() while true do coroutine.yield() step("all") end end)
    coroutines:StopAllCoroutines()
  )lua");
  Frame();
  EXPECT_EQ(Steps(), "owned@1 stopped@1");
  EXPECT_EQ(Engine::Routines::RunningCount(), 0u);
}

TEST_F(LuaRoutineTest, AWaitingRoutineOutlivesItsStateQuietly) {
  // The test needs a Lua state of its own because it destroys the state while the routine still
  // waits.
  auto state = std::make_unique<Binding::LuaState>();
  auto routine =
      state->Run<Binding::LuaFunction>("return function() coroutine.yield() error('resumed') end", "=own");
  // The function is moved into the routine, so the test itself holds no reference into the state
  // when that is closed. Resuming the body would raise 'resumed'; the routine must instead end as
  // done, not failed, and without a message.
  const Engine::RoutineHandle handle = HarlGame::LuaRoutine::Start(state->Raw(), std::move(routine), nullptr);
  state.reset();
  Frames(2);
  EXPECT_TRUE(handle.IsDone());
  EXPECT_FALSE(handle.Failed());
  EXPECT_FALSE(console.Contains("resumed"));
}

}  // namespace

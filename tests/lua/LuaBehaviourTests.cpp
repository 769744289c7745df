/*
 * Tests that a Lua table attached to a game object with LuaBehaviour.Create has its onUpdate and
 * onDestroy called by the frame loop. The fixture makes the object `hero` and a module whose
 * functions count in Lua globals; the tests attach tables, run frames and read the counters back.
 * Destruction is deferred, so a frame has to run before its effects show.
 */
#include "lua/LuaBehaviour.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/GameObject.h"
#include "lua/ScriptFixture.h"

namespace {

using HarlGame::LuaBehaviour;

class LuaBehaviourTest : public LuaTest::ScriptTest {
 protected:
  LuaBehaviourTest() {
    Run(R"lua(
      hero = Engine.GameObject.New("hero")
      updates, destroys = 0, 0
      module = {
        onUpdate = function() updates = updates + 1 end,
        onDestroy = function() destroys = destroys + 1 end,
      }
    )lua");
  }
  int Global(const char* name) { return lua.GetGlobal<int>(name); }
};

TEST_F(LuaBehaviourTest, CreateReturnsTheComponentOfTheSameTableAndAddsOneForAnother) {
  Run(R"lua(
    first = HarlGame.LuaBehaviour.Create(hero, module)
    assert(HarlGame.LuaBehaviour.Create(hero, module) == first)
    second = HarlGame.LuaBehaviour.Create(hero, {})
    assert(second ~= first and second.gameObject == hero)
  )lua");
  auto* hero = Engine::GameObject::Find("hero");
  ASSERT_NE(hero, nullptr);
  EXPECT_EQ(hero->GetComponents<LuaBehaviour>().size(), 2u);
  EXPECT_NE(ErrorOf("HarlGame.LuaBehaviour.Create(nil, {})").find("the object is null"), std::string::npos);
  EXPECT_NE(ErrorOf("HarlGame.LuaBehaviour.Create(hero, {onUpdate = 1})").find("onUpdate"),
            std::string::npos);
  EXPECT_EQ(hero->GetComponents<LuaBehaviour>().size(), 2u) << "a bad table adds nothing";
}

TEST_F(LuaBehaviourTest, UpdatesEveryFrameAndDestroysOnce) {
  Run("HarlGame.LuaBehaviour.Create(hero, module)");
  Frames(3);
  EXPECT_EQ(Global("updates"), 3);
  // Destroy only files a request: the next frame still updates, which makes 4 after the earlier 3,
  // and the frame after that adds none.
  Run("Engine.Object.Destroy(hero)");
  Frames(2);
  EXPECT_EQ(Global("updates"), 4) << "the frame of the request still updates";
  EXPECT_EQ(Global("destroys"), 1);
  EXPECT_TRUE(Run<bool>("return hero:IsNull()"));
}

TEST_F(LuaBehaviourTest, ADestroyedComponentIsNotReturnedAgain) {
  // The second Create comes while the first component still exists and only waits for its
  // destruction, so it must be passed over although its table matches. The frame then destroys the
  // first one alone, hence a count of 1.
  Run(R"lua(
    local first = HarlGame.LuaBehaviour.Create(hero, module)
    Engine.Object.Destroy(first)
    assert(HarlGame.LuaBehaviour.Create(hero, module) ~= first)
  )lua");
  Frame();
  EXPECT_EQ(Global("destroys"), 1);
}

TEST_F(LuaBehaviourTest, AFailingUpdateIsReportedAndCalledAgainNextFrame) {
  // The counter is raised before the error, so its number tells the two reports apart and shows
  // that the second frame called the function again.
  Run(R"lua(
    HarlGame.LuaBehaviour.Create(hero, {onUpdate = function()
      updates = updates + 1
      error("update failed " .. updates)
    end})
  )lua");
  Frames(2);
  EXPECT_EQ(Global("updates"), 2);
  EXPECT_TRUE(console.Contains("update failed 1"));
  EXPECT_TRUE(console.Contains("update failed 2"));
}

}  // namespace

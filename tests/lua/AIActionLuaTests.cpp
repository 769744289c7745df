/*
 * Runs behaviour trees whose tasks are written in Lua and checks which callbacks reach the script,
 * how its return value becomes the task's status, and what is reported when a script cannot be
 * used. Each test writes scripts into a temporary source folder, builds a tree around tasks that
 * name them, and then steps frames, since a tree does nothing before the first one. Results come
 * back through the tree's status, the console, and a global Lua table named log. The Lua state
 * outlives a single test, so the fixture resets that table and clears the script dictionary.
 */
#include <gtest/gtest.h>

#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/AppConst.h"
#include "engine/Application.h"
#include "engine/GameObject.h"
#include "engine/bt/Behavior.h"
#include "lua/AIActionLua.h"
#include "lua/AppSurface.h"
#include "lua/LuaApp.h"
#include "lua/LuaScriptReader.h"
#include "support/CoreFixture.h"

namespace {

using Engine::AssetPayloads::TaskNode;
using Engine::Bt::BehaviorTree;
using Engine::Bt::TaskStatus;
using HarlGame::LuaApp;

// Logs every callback with the object's name into the global `log`, and answers OnUpdate from the object's
// plan ("R" running, "S" success).
constexpr const char* kRecorder = R"lua(
local M = {}
count = (count or 0) + 1  -- a module-level global: private to this load
function M.New(go, task, tree)
  log[#log + 1] = "New " .. go.name .. " " .. task.luaScriptName .. " " .. tostring(tree.gameObject == go and tree.ExternalBehavior.name == "Unit")
  return {name = "obj" .. count, plan = task.luaScriptName == "ai.once" and "S" or "RS", ticks = 0}
end
local function record(what) return function(self) log[#log + 1] = what .. " " .. self.name end end
M.OnAwake, M.OnStart, M.OnEnd = record("OnAwake"), record("OnStart"), record("OnEnd")
M.OnLateUpdate, M.OnFixedUpdate = record("OnLateUpdate"), record("OnFixedUpdate")
M.OnBehaviorComplete = record("OnBehaviorComplete")
function M.OnUpdate(self)
  self.ticks = self.ticks + 1
  log[#log + 1] = "OnUpdate " .. self.name
  local letter = self.plan:sub(math.min(self.ticks, #self.plan), math.min(self.ticks, #self.plan))
  return letter == "S" and Engine.TaskStatus.Success or Engine.TaskStatus.Running
end
return M
)lua";

// Gives each test an empty script folder, editor-mode loading from it, and a clean log. The
// recorder script is there from the start under the module name "ai.recorder".
class LuaTaskTest : public TestSupport::CoreTest {
 protected:
  LuaTaskTest() {
    // The process id keeps test processes that run side by side apart; the removal that follows
    // clears what an earlier process with the same id may have left.
    folder = std::filesystem::temp_directory_path() / ("harl-aitask-" + std::to_string(::getpid()));
    std::filesystem::remove_all(folder);
    Engine::Application::SetDataPath(folder.string());
    HarlGame::AppConst::EditorMode = true;
    // Must match the "src" that Script puts in front of its paths, or the loader would look in a
    // different folder.
    HarlGame::AppConst::SrcDir = "src";
    Script("ai/recorder.lua", kRecorder);
    // The modules write their entries into this log, so it must be a true global, made before a
    // script loads. Clearing count lets a later test prove that the scripts never set it.
    Lua().Run("log = {} count = nil", "=reset");
  }
  ~LuaTaskTest() override {
    // The frame loop is reset first, while the scripts and the dictionary are still in place, and
    // the files go last.
    Engine::FrameLoop::Reset();
    // The dictionary is static, so what it holds from this test would otherwise still be there for
    // the next one.
    HarlGame::LuaScriptReader::luaDict_.clear();
    std::filesystem::remove_all(folder);
  }

  static Binding::LuaState& Lua() { return LuaTest::AppLua(); }

  // A module name's dots stand for folders: "ai.recorder" is the file ai/recorder.lua. Binary mode
  // writes the code byte for byte.
  void Script(const std::string& path, const std::string& code) {
    const auto file = folder / "src" / path;
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << code;
  }

  static TaskNode Task(std::string script, std::string type = "AIActionLua") {
    return {std::move(type), {{"luaScriptName", std::move(script)}}, {}};
  }

  // Attaches the tree to a new object and returns without stepping a frame, so callers can still
  // look at the inactive tree or clear the console. The names "Unit" and "unit" are the ones the
  // recorder checks and logs.
  BehaviorTree* Run(TaskNode root, std::vector<Engine::AssetPayloads::SharedVariable> variables = {}) {
    auto* tree = Engine::Object::Create<Engine::BehaviourTreeAsset>(
        "Unit", Engine::AssetPayloads::BehaviourTreeData{std::move(variables), std::move(root)});
    auto* unit = Engine::GameObject::Create("unit");
    auto* behavior = unit->AddComponent<BehaviorTree>();
    behavior->SetExternalBehavior(Engine::Handle<Engine::BehaviourTreeAsset>(tree));
    return behavior;
  }

  static std::string Log() { return Lua().Run<std::string>("return table.concat(log, ', ')", "=log"); }

  std::filesystem::path folder;
};

// The recorder's plan "RS" is read one letter per tick: the first OnUpdate answers Running, the
// second Success, which ends the task and with it the tree.
TEST_F(LuaTaskTest, CallbacksReachTheScriptObjectAndItsStatusDecidesTheTick) {
  BehaviorTree* behavior = Run(Task("ai.recorder"));
  Frames(3);
  EXPECT_EQ(Log(),
            "New unit ai.recorder true, OnAwake obj1, "
            "OnStart obj1, OnUpdate obj1, OnLateUpdate obj1, "  // running after the first tick
            "OnFixedUpdate obj1, OnUpdate obj1, OnEnd obj1, "   // success: the tree completes
            "OnBehaviorComplete obj1");
  EXPECT_EQ(behavior->ExecutionStatus(), TaskStatus::Success);
  // The cast also proves that the type name in the tree data produced the right class.
  auto* task = dynamic_cast<HarlGame::AIActionLua*>(behavior->RootTask());
  ASSERT_NE(task, nullptr);
  EXPECT_FALSE(task->ScriptObject());  // every handle released with the tree's completion
  behavior->EnableBehavior();
  Frame();  // the tree runs again, but the task no longer calls into Lua: without OnUpdate it fails
  EXPECT_EQ(behavior->ExecutionStatus(), TaskStatus::Failure);
  // Still the nine entries listed above, so the second run added none.
  EXPECT_EQ(Lua().Run<int>("return #log", "=test"), 9);
}

TEST_F(LuaTaskTest, TwoTasksOfOneModuleGetTwoObjectsAndPrivateGlobals) {
  // One task is an action and the other a conditional, so both classes are covered with the same
  // module. Parallel wakes the two in the same frame.
  Run({"Parallel", {}, {Task("ai.recorder"), Task("ai.recorder", "AIConditionalLua")}});
  Frame();
  const std::string log = Log();
  EXPECT_NE(log.find("OnAwake obj1"), std::string::npos) << log;
  // Each load counts from nil to 1 in its own environment, so both objects are named obj1. With a
  // shared global the second would be obj2.
  EXPECT_NE(log.find("OnAwake obj1, New unit ai.recorder true, OnAwake obj1"), std::string::npos)
      << "each load counts from its own private global: " << log;
  EXPECT_TRUE(Lua().Run<bool>("return count == nil", "=test"));  // nothing leaked into the globals
}

TEST_F(LuaTaskTest, AMissingOnUpdateFailsAtOnceAndAPlainNumberIsNoStatus) {
  Script("ai/idle.lua", "return {New = function() return {} end}");
  Script("ai/number.lua", "return {New = function() return {} end, OnUpdate = function() return 2 end}");
  // No frame has run yet, so the missing callback cannot have failed the task so far.
  EXPECT_EQ(Run(Task("ai.idle"))->ExecutionStatus(), TaskStatus::Inactive);
  BehaviorTree* idle = Run(Task("ai.idle", "AIConditionalLua"));
  Frame();
  EXPECT_EQ(idle->ExecutionStatus(), TaskStatus::Failure);

  BehaviorTree* number = Run(Task("ai.number"));
  // Cleared after the tree is set up and before its first tick, so that the list below holds only
  // what this frame reports.
  console.Clear();
  Frame();
  // The script returns the number 2. It isn't converted to a status; the callback raises an error
  // instead, and the tree stays as it was during the tick.
  EXPECT_EQ(number->ExecutionStatus(), TaskStatus::Running);  // the tick did not end
  const auto reported = console.Texts(Engine::LogType::Exception);
  ASSERT_EQ(reported.size(), 1u);
  EXPECT_NE(reported[0].find("Engine.TaskStatus expected, got number"), std::string::npos) << reported[0];
}

TEST_F(LuaTaskTest, FailuresWhileWakingAreReportedAndLeaveNoScriptObject) {
  Script("ai/nonew.lua", "return {OnUpdate = function() return Engine.TaskStatus.Success end}");
  Script("ai/nothing.lua", "local x = 1");
  Script("ai/broken.lua", "error('boom')");
  Script("ai/numbered.lua", "return {New = function() return 5 end}");
  const std::pair<TaskNode, std::string> cases[] = {
      {Task(""), "fullLuaFileName is null"},
      {Task("ai.nonew"), "lua action need New function: ai.nonew"},
      {Task("ai.nonew", "AIConditionalLua"), "lua action need New function: ai.nonew"},
      {Task("ai.nothing"), "table expected, got nil"},
      {Task("ai.broken"), "boom"},
      {Task("ai.missing"), "ai.missing"},
  };
  for (const auto& [task, text] : cases) {
    // Without this, the messages of earlier cases would spoil the count of exactly one error.
    console.Clear();
    BehaviorTree* behavior = Run(task);
    Frame();
    const auto errors = console.Texts(Engine::LogType::Error);
    ASSERT_EQ(errors.size(), 1u) << text;
    EXPECT_NE(errors[0].find(text), std::string::npos) << errors[0];
    auto* lua = dynamic_cast<HarlGame::LuaTask<Engine::Bt::Action>*>(behavior->RootTask());
    // The cast targets the action variant, so it gives null for the conditional case, and the
    // script object is checked for the others only.
    if (lua != nullptr) {
      EXPECT_FALSE(lua->ScriptObject()) << text;
    }
  }
  // The bound functions still run without a script object: "OnUpdate" decides the result.
  BehaviorTree* noNew = Run(Task("ai.nonew"));
  Frame();
  // Success here shows that a missing New costs the script object but not the callbacks the module
  // does define.
  EXPECT_EQ(noNew->ExecutionStatus(), TaskStatus::Success);
  // "New" returning no table leaves the object empty without an error.
  console.Clear();
  Run(Task("ai.numbered"));
  Frame();
  // Different from a missing New, which reports an error: here New exists and ran, and only its
  // result, the number 5, is of no use.
  EXPECT_TRUE(console.Texts(Engine::LogType::Error).empty());
}

TEST_F(LuaTaskTest, ScriptsSetSharedVariablesAndReadModulesThroughTheLoader) {
  Script("ai/setter.lua", R"lua(
    local M = {}
    function M.New(go, task, tree) return {task = task, tree = tree} end
    function M.OnUpdate(self)
      self.task:SetIntValue("hp", 41)
      self.task:SetFloatValue("speed", 2.5)
      self.task:SetFloatValue("fresh", 0.5)
      -- globals written here stay in the module's private environment: report through a shared table
      log.bytes = AIActionLua.LoadLuaString("ai.setter")
      log.seen = self.tree:GetVariable("hp").Value
      return Engine.TaskStatus.Success
    end
    return M
  )lua");
  // Declares hp and speed with other values than the script sets, and leaves out fresh, so both
  // changing a variable and creating one are covered.
  BehaviorTree* behavior = Run(Task("ai.setter"), {{"hp", 3}, {"speed", 1.0f}});
  // Fetched before the script runs and read afterwards: seeing 41 through it proves that the
  // existing variable was changed in place and not replaced by a new one.
  auto hp = behavior->GetVariable("hp");
  Frame();
  EXPECT_EQ(std::get<std::int32_t>(hp->GetValue()), 41);
  EXPECT_EQ(std::get<float>(behavior->GetVariable("speed")->GetValue()), 2.5f);
  EXPECT_EQ(std::get<float>(behavior->GetVariable("fresh")->GetValue()), 0.5f);
  // The script read hp back through the tree after setting it, so the change is visible to Lua
  // within the same tick.
  EXPECT_EQ(Lua().Run<int>("return log.seen", "=test"), 41);
  // The script loads its own source by module name, so the text must contain a call that it makes
  // itself.
  EXPECT_NE(Lua().Run<std::string>("return log.bytes", "=test").find("SetIntValue"), std::string::npos);
}

}  // namespace

/*
 * Runs small behaviour trees frame by frame and checks their statuses, the order of task
 * callbacks, shared variables and load errors. Trees are described as TaskNode data, wrapped in an
 * asset and given to a BehaviorTree component, which builds the tasks through TaskRegistry. The
 * leaves are scripted tasks whose answers are fixed in advance and which write each callback to
 * one shared log, so a test can compare the whole course of a run.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/Errors.h"
#include "engine/GameObject.h"
#include "engine/bt/Behavior.h"
#include "engine/bt/TaskRegistry.h"
#include "support/EngineFixture.h"

namespace {

using namespace Engine::Bt;
using Engine::AssetPayloads::TaskNode;

// Shared by all scripted leaves, whichever tree they belong to. The fixture empties it before each
// test, but trees run within one test write into it together.
std::vector<std::string> g_log;

// A leaf that answers from its "plan", one letter per tick (S success, F failure, R running), the last
// letter for ever after; it logs its callbacks as "name:callback".
class Scripted final : public Action {
 public:
  Scripted(std::string id, std::string plan) : m_id(std::move(id)), m_plan(std::move(plan)) {}
  void OnAwake() override { Log("awake"); }
  void OnStart() override { Log("start"); }
  TaskStatus OnUpdate() override {
    // Past its end the plan keeps giving its last letter: "RS" answers R, S, S and so on. The plan
    // needs at least one letter, since size() - 1 would wrap round on an empty one.
    const char letter = m_plan[std::min(m_ticks++, m_plan.size() - 1)];
    Log(std::string("update ") + letter);
    return letter == 'S' ? TaskStatus::Success : letter == 'F' ? TaskStatus::Failure : TaskStatus::Running;
  }
  void OnEnd() override { Log("end"); }
  void OnPause(bool paused) override { Log(paused ? "pause" : "resume"); }
  void OnReset() override { Log("reset"); }
  void OnBehaviorComplete() override { Log("complete"); }

 private:
  void Log(const std::string& what) { g_log.push_back(m_id + ":" + what); }
  std::string m_id;
  std::string m_plan;
  // Not set back by OnStart or OnReset, so a plan goes on across runs: under a repeater "SF"
  // succeeds in the first run and fails in the second.
  std::size_t m_ticks = 0;
};

// The id and plan travel as text properties, which the factory registered by the fixture reads
// back under the same two names.
TaskNode Leaf(std::string id, std::string plan) {
  return {"Scripted", {{"id", std::move(id)}, {"plan", std::move(plan)}}, {}};
}
TaskNode Parent(std::string type, std::vector<TaskNode> children,
                Engine::AssetPayloads::PropertyList properties = {}) {
  return {std::move(type), std::move(properties), std::move(children)};
}

class BehaviorTreeTest : public TestSupport::EngineTest {
 protected:
  BehaviorTreeTest() {
    g_log.clear();
    TaskRegistry::Register("Scripted", [](const TaskProperties& p) -> Task* {
      return Engine::Object::Create<Scripted>(p.Text("id"), p.Text("plan"));
    });
  }

  // No frame is run here, so a caller can still set options on the component before the first
  // tick. Each call makes a new unit, and units from earlier calls stay in the scene and tick
  // along.
  BehaviorTree* Run(TaskNode root, std::vector<Engine::AssetPayloads::SharedVariable> variables = {}) {
    auto* tree = Engine::Object::Create<Engine::BehaviourTreeAsset>(
        "Unit", Engine::AssetPayloads::BehaviourTreeData{std::move(variables), std::move(root)});
    auto* unit = Engine::GameObject::Create("unit");
    auto* behavior = unit->AddComponent<BehaviorTree>();
    behavior->SetExternalBehavior(Engine::Handle<Engine::BehaviourTreeAsset>(tree));
    return behavior;
  }

  // The root's status after each of `count` frames.
  std::string Statuses(BehaviorTree* behavior, int count) {
    std::string statuses;
    for (int i = 0; i < count; ++i) {
      Frame();
      // Reads the root task, so the tree must have been built without errors. The space goes
      // before each status but the first, as in "Running Success".
      statuses += std::string(i ? " " : "") + TaskStatusName(behavior->RootTask()->Status());
    }
    return statuses;
  }
};

TEST_F(BehaviorTreeTest, CompositesAndDecoratorsGiveTheirStatusSequences) {
  struct Case {
    const char* what;
    TaskNode root;
    int frames;
    const char* statuses;
  };
  // A composite moves on to its next child within the same frame: in the first case "a" succeeds
  // and "b" answers R in frame one, then S in frame two. A repeater instead runs its child once
  // per frame, so a count of 3 takes three frames, and failed runs count too unless endOnFailure
  // is set.
  const Case cases[] = {
      {"sequence runs on through successes", Parent("Sequence", {Leaf("a", "S"), Leaf("b", "RS")}), 2,
       "Running Success"},
      {"sequence stops at a failure", Parent("Sequence", {Leaf("a", "F"), Leaf("b", "S")}), 1, "Failure"},
      {"selector runs on through failures", Parent("Selector", {Leaf("a", "F"), Leaf("b", "RRF")}), 3,
       "Running Running Failure"},
      {"selector stops at a success", Parent("Selector", {Leaf("a", "RS"), Leaf("b", "F")}), 2,
       "Running Success"},
      {"parallel waits for every child", Parent("Parallel", {Leaf("a", "S"), Leaf("b", "RRS")}), 3,
       "Running Running Success"},
      {"parallel fails with the first failure", Parent("Parallel", {Leaf("a", "RF"), Leaf("b", "R")}), 2,
       "Running Failure"},
      {"inverter swaps", Parent("Inverter", {Leaf("a", "RS")}), 2, "Running Failure"},
      {"inverter swaps failure", Parent("Inverter", {Leaf("a", "F")}), 1, "Success"},
      {"repeater counts runs", Parent("Repeater", {Leaf("a", "S")}, {{"count", "3"}}), 3,
       "Running Running Success"},
      {"repeater ends on failure", Parent("Repeater", {Leaf("a", "SF")}, {{"endOnFailure", "true"}}), 2,
       "Running Failure"},
      {"repeater goes on through failures", Parent("Repeater", {Leaf("a", "F")}, {{"count", "2"}}), 2,
       "Running Success"},
      {"until failure", Parent("UntilFailure", {Leaf("a", "SSF")}), 3, "Running Running Success"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Statuses(Run(c.root), c.frames), c.statuses) << c.what;
  }
}

TEST_F(BehaviorTreeTest, TasksWakeOnceStartAndEndPerRunAndCompleteWithTheTree) {
  BehaviorTree* behavior = Run(Parent("Sequence", {Leaf("a", "S"), Leaf("b", "RS")}));
  // The tree is done in the second frame; the third shows that a completed tree is not ticked
  // again.
  Frames(3);
  EXPECT_EQ(g_log,
            (std::vector<std::string>{"a:awake", "b:awake", "a:start", "a:update S", "a:end", "b:start",
                                      "b:update R", "b:update S", "b:end", "a:complete", "b:complete"}));
  EXPECT_EQ(behavior->ExecutionStatus(), TaskStatus::Success);
}

TEST_F(BehaviorTreeTest, AParallelFailureAbortsTheRunningSiblings) {
  Run(Parent("Parallel", {Leaf("a", "F"), Leaf("b", "R")}));
  BehaviorTree* running = Run(Parent("Parallel", {Leaf("c", "R"), Leaf("d", "F")}));
  Frame();
  EXPECT_EQ(running->ExecutionStatus(), TaskStatus::Failure);
  // The failure of "d" ends "c" while it is still running, so "c:end" follows without another
  // update. The first tree logs into the same list, hence the search for this stretch instead of a
  // comparison of the whole log.
  const std::vector<std::string> ends = {"c:start", "c:update R", "d:start", "d:update F", "d:end", "c:end"};
  EXPECT_NE(std::search(g_log.begin(), g_log.end(), ends.begin(), ends.end()), g_log.end());
}

TEST_F(BehaviorTreeTest, PauseResumeRestartAndDestroy) {
  BehaviorTree* behavior = Run(Leaf("a", "RRS"));
  behavior->restartWhenComplete = true;
  Frame();
  behavior->DisableBehavior(true);
  Frame();  // paused: no tick
  behavior->EnableBehavior();
  Frames(2);  // R then S: restarts
  // The restarted run begins in this frame, and the used-up plan answers S at once, so a single
  // frame holds the start, update, end and reset.
  Frame();
  // With restarts on, finishing a run logs a reset and no completion; "a:complete" comes only when
  // the component is destroyed.
  Engine::Object::DestroyImmediate(behavior);
  EXPECT_EQ(g_log, (std::vector<std::string>{"a:awake", "a:start", "a:update R", "a:pause", "a:resume",
                                             "a:update R", "a:update S", "a:end", "a:reset", "a:start",
                                             "a:update S", "a:end", "a:reset", "a:complete"}));
}

TEST_F(BehaviorTreeTest, SharedVariablesStartFromTheStoredTreeAndKeepTheirType) {
  auto* unit = Engine::GameObject::Create("unit");
  auto* behavior = unit->AddComponent<BehaviorTree>();
  behavior->SetVariableValue("kills", 2);  // set before the tree: kept over the stored value
  behavior->SetExternalBehavior(
      Engine::Handle<Engine::BehaviourTreeAsset>(Engine::Object::Create<Engine::BehaviourTreeAsset>(
          "Unit",
          Engine::AssetPayloads::BehaviourTreeData{
              {{"speed", 1.5f}, {"hp", 3}, {"home", glm::vec3(1, 2, 3)}, {"kills", 9}}, Leaf("a", "R")})));
  // Read before any frame has run: assigning the asset is enough to load its variables.
  EXPECT_EQ(std::get<float>(behavior->GetVariable("speed")->GetValue()), 1.5f);
  EXPECT_EQ(std::get<glm::vec3>(behavior->GetVariable("home")->GetValue()), glm::vec3(1, 2, 3));
  // Keeps its own share of the variable, so it can be checked after the tree has replaced it. A
  // value of the same type changes this object in place, while the float below puts a new variable
  // under the name.
  auto hp = std::dynamic_pointer_cast<SharedInt>(behavior->GetVariable("hp"));
  ASSERT_NE(hp, nullptr);
  behavior->SetVariableValue("hp", 7);
  EXPECT_EQ(hp->Value, 7);                 // the same object, changed
  behavior->SetVariableValue("hp", 2.5f);  // another type replaces the variable
  EXPECT_EQ(std::get<float>(behavior->GetVariable("hp")->GetValue()), 2.5f);
  EXPECT_EQ(std::get<std::int32_t>(behavior->GetVariable("kills")->GetValue()), 2);
  EXPECT_THROW(hp->SetValue(std::string("x")), Engine::InvalidCastError);
}

TEST_F(BehaviorTreeTest, AnUnknownTaskTypeStopsTheTreeWithAMessage) {
  BehaviorTree* behavior = Run(Parent("Sequence", {Parent("Wander", {})}));
  Frame();
  // One unknown task drops the whole tree, although its Sequence parent is a known type.
  EXPECT_EQ(behavior->RootTask(), nullptr);
  EXPECT_EQ(console.Texts(Engine::LogType::Error),
            (std::vector<std::string>{"behaviour tree Unit: unknown task type Wander"}));
  // Properties are stored as text and read as numbers only when the task is built, so a bad count
  // shows up as a load error too.
  BehaviorTree* bad = Run(Parent("Repeater", {Leaf("a", "S")}, {{"count", "many"}}));
  Frame();
  EXPECT_EQ(bad->RootTask(), nullptr);
  // The first tree's message is still in the console, so only the last one is compared.
  EXPECT_EQ(console.Texts(Engine::LogType::Error).back(),
            "behaviour tree Unit: task property count is not an integer: many");
}

}  // namespace

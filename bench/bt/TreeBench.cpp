// One frame of 1,000 behaviour trees of 20 nodes each (a parallel root over 19 actions that keep running,
// so every task is ticked every frame), with the actions as Lua tasks against the same trees with C++
// actions: the cost of the Lua boundary per task tick.
#include <benchmark/benchmark.h>

#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <vector>

#include "assets/RegisterAssets.h"
#include "core/AppConst.h"
#include "engine/Application.h"
#include "engine/FrameLoop.h"
#include "engine/GameObject.h"
#include "engine/bt/Behavior.h"
#include "engine/bt/TaskRegistry.h"
#include "lua/LuaApp.h"
#include "lua/ScriptRegistrations.h"
#include "support/RatioReporter.h"

namespace {

// The benchmark names and the ratio heading in main spell out 1000 and 20 as text, so changing
// either constant means changing those strings too.
constexpr int kTrees = 1000;
constexpr int kLeaves = 19;

using Engine::Bt::BehaviorTree;
using Engine::Bt::TaskStatus;

// The C++ twin of the Lua action below: counts its ticks on its object and keeps running.
class CountingAction final : public Engine::Bt::Action {
 public:
  TaskStatus OnUpdate() override {
    ++m_ticks;
    return TaskStatus::Running;
  }

 private:
  int m_ticks = 0;
};

// New returns a fresh table on each call, so a counter is never shared between the instances it
// makes, which matches the per-object counter of the C++ action.
constexpr const char* kLuaAction = R"lua(
local M = {}
function M.New() return {ticks = 0} end
function M.OnUpdate(self)
  self.ticks = self.ticks + 1
  return Engine.TaskStatus.Running
end
return M
)lua";

// Builds one asset, a Parallel root with kLeaves children of the given type, and hands that same
// asset to each of the kTrees behaviours. The type name must already be known to the task
// registry, so main registers CountingAction before calling this.
std::vector<BehaviorTree*> MakeTrees(const char* leafType) {
  Engine::AssetPayloads::TaskNode root{"Parallel", {}, {}};
  // Both leaf types get the same property, which keeps the two assets alike except for the type
  // name. The C++ factory in main ignores it; for the Lua leaves it names the script that main
  // writes to src/bench/count.lua.
  for (int i = 0; i < kLeaves; ++i)
    root.children.push_back({leafType, {{"luaScriptName", "bench.count"}}, {}});
  auto* asset = Engine::Object::Create<Engine::BehaviourTreeAsset>(
      "Bench", Engine::AssetPayloads::BehaviourTreeData{{}, root});
  std::vector<BehaviorTree*> trees;
  for (int i = 0; i < kTrees; ++i) {
    auto* behavior = Engine::GameObject::Create("unit")->AddComponent<BehaviorTree>();
    behavior->SetExternalBehavior(Engine::Handle<Engine::BehaviourTreeAsset>(asset));
    behavior->EnableBehavior();
    trees.push_back(behavior);
  }
  return trees;
}

// One benchmark iteration is one frame: each tree is ticked once, directly and not through the
// frame loop.
void TickAll(benchmark::State& state, const std::vector<BehaviorTree*>& trees) {
  for (auto _ : state) {
    for (BehaviorTree* tree : trees) tree->Tick();
  }
  // Only leaf ticks are counted, not the root's: 1000 * 19 = 19,000 per iteration, so 100
  // iterations give 1,900,000, which kIsRate divides by the measured time.
  state.counters["task ticks/s"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * kTrees * kLeaves, benchmark::Counter::kIsRate);
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;

  // The process id keeps simultaneous runs apart, so one run's clean-up cannot delete another's
  // script.
  const auto folder =
      std::filesystem::temp_directory_path() / ("harl-treebench-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder / "src" / "bench");
  // The temporary stream is destroyed at the end of this statement, which flushes and closes the
  // file before Lua is started.
  std::ofstream(folder / "src" / "bench" / "count.lua") << kLuaAction;
  Engine::Application::SetDataPath(folder.string());
  HarlGame::AppConst::EditorMode = true;
  HarlGame::AppConst::SrcDir = "src";
  for (auto* registration : {&HarlGame::RegisterEngine, &HarlGame::RegisterCore, &HarlGame::RegisterLua,
                             &HarlGame::RegisterAssetsForLua, &HarlGame::RegisterAI}) {
    HarlGame::LuaApp::AddRegistration(registration);
  }
  HarlGame::LuaApp::instance();
  Engine::Bt::TaskRegistry::Register("CountingAction",
                                     [](const Engine::Bt::TaskProperties&) -> Engine::Bt::Task* {
                                       return Engine::Object::Create<CountingAction>();
                                     });
  // The benchmark lambdas capture these vectors by reference, so both must live until
  // RunSpecifiedBenchmarks returns.
  const std::vector<BehaviorTree*> native = MakeTrees("CountingAction");
  const std::vector<BehaviorTree*> scripted = MakeTrees("AIActionLua");

  benchmark::RegisterBenchmark("Trees1000x20/Reference", [&](benchmark::State& s) {
    TickAll(s, native);
  })->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("Trees1000x20/LuaTasks", [&](benchmark::State& s) {
    TickAll(s, scripted);
  })->Unit(benchmark::kMillisecond);
  BenchSupport::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintRatios("one frame of 1,000 trees of 20 nodes, Lua tasks as a ratio of C++ tasks (same run):");
  Engine::FrameLoop::Reset();
  std::filesystem::remove_all(folder);
  benchmark::Shutdown();
  return 0;
}

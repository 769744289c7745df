// The bundle manager over 2,000 bundles built by the real builder: 400 dependency chains of five bundles
// ("Chains/C<i>/L<k>" depends on level k-1), each bundle one object template.
//
// Load: ResourceManager::LoadGameObjectAsync of a chain's top (five bundles to open) and frames until the
// operation is done, then UnloadRes (not timed); the reference does the same opens and the asset load with
// the engine's bundle calls directly, polled in the same frame loop.
//
// Update: one AssetBundleManager::Update with N operations waiting for bundles whose opens cannot finish
// (their files are dropped from the system's cache, so the worker reads them, and the worker is held by a
// job that waits), so every operation takes its full waiting step each time; the reference does the three
// hash-table lookups per operation that the waiting step needs. The per-operation cost is printed for 100,
// 1,000 and 10,000 operations.
//
// The bundles are built once into a cache folder; HARL_BENCH_CACHE names it (default: the temporary folder).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include <fmt/format.h>

#include "BundleBuilder.h"
#include "assets/AssetBundleManager.h"
#include "assets/ResourceManager.h"
#include "assets/Utility.h"
#include "engine/Application.h"
#include "engine/FrameLoop.h"
#include "engine/Routine.h"
#include "engine/assets/BackgroundWorker.h"
#include "support/RatioReporter.h"

namespace {

namespace fs = std::filesystem;
using HarlGame::ResourceManager;
using HarlGame::AssetBundles::AssetBundleManager;
using HarlGame::AssetBundles::Utility;

constexpr int kChains = 400;
constexpr int kLevels = 5;
constexpr const char* kCacheName = "harl-bench-manager-v1";

std::string ChainPath(int chain, int level) {
  return fmt::format("Chains/C{:03}/L{}", chain, level);
}
std::string ObjectPath(int chain, int level) {
  return ChainPath(chain, level) + "/Obj";
}
std::string BundleName(int chain, int level) {
  return Utility::abNameEncrypt(fmt::format("chains.c{:03}.l{}.abd", chain, level));
}

fs::path CacheFolder() {
  const char* configured = std::getenv("HARL_BENCH_CACHE");
  return (configured != nullptr ? fs::path(configured) : fs::temp_directory_path()) / kCacheName;
}

// The streaming-assets folder whose "Linux" folder holds the build.
fs::path BuiltFolder() {
  const fs::path root = CacheFolder() / "StreamingAssets";
  if (fs::exists(root / "Linux" / "assetbundlemd5.txt")) return root;
  std::fprintf(stderr, "building %d bundles into %s (once)...\n", kChains * kLevels, root.string().c_str());
  const fs::path src = CacheFolder() / "src";
  for (int chain = 0; chain < kChains; ++chain) {
    for (int level = 0; level < kLevels; ++level) {
      const fs::path folder = src / ChainPath(chain, level);
      fs::create_directories(folder);
      std::ofstream(folder / "Obj.object") << R"({"children": [{"name": "Body"}, {"name": "Head"}]})";
      if (level > 0) std::ofstream(folder / ".bundledeps") << ObjectPath(chain, level - 1) << "\n";
    }
  }
  HarlPack::BuildBundles({src, root / "Linux", "Linux", true, true, {}});
  fs::remove_all(src);
  return root;
}

void RunFramesUntil(const std::function<bool()>& done) {
  while (!done()) Engine::FrameLoop::RunFrame();
}

// A fresh engine with the manager initialised over the built folder and the resource manager running.
void SetUp() {
  static bool ready = false;
  if (ready) return;
  ready = true;
  Engine::Application::SetStreamingAssetsPath(BuiltFolder().string());
  Engine::Application::SetPersistentDataPath((CacheFolder() / "persistent").string());
  ResourceManager::instance();
  for (auto* task : {+[] { return AssetBundleManager::InitializeMD5Info(); },
                     +[] { return AssetBundleManager::InitializeManifest(); }}) {
    auto handle = Engine::Routines::Start(task());
    RunFramesUntil([&] { return handle.IsDone(); });
  }
  if (!AssetBundleManager::InnerAssetBundleManifestObject())
    throw std::runtime_error("no manifest was loaded");
}

void LoadGameObject_Manager(benchmark::State& state) {
  SetUp();
  auto resources = ResourceManager::instance();
  int chain = 0;
  std::int64_t frames = 0;
  for (auto _ : state) {
    const std::string path = ObjectPath(chain, kLevels - 1);
    auto operation = resources->LoadGameObjectAsync(path);
    RunFramesUntil([&] {
      ++frames;
      return operation->IsDone();
    });
    if (!operation->asset()) state.SkipWithError("the object did not load");
    state.PauseTiming();
    resources->UnloadRes(path, 1, false);
    chain = (chain + 1) % kChains;
    state.ResumeTiming();
  }
  state.counters["frames"] =
      benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kAvgIterations);
}

void LoadGameObject_Reference(benchmark::State& state) {
  SetUp();
  const std::string folder = AssetBundleManager::GetInnerAssetBundlePath();
  int chain = 0;
  std::int64_t frames = 0;
  for (auto _ : state) {
    std::vector<std::shared_ptr<Engine::AssetBundleCreateRequest>> opens;
    for (int level = 0; level < kLevels; ++level) {
      const std::string name = BundleName(chain, level);
      opens.push_back(Engine::AssetBundle::LoadFromFileAsync(
          folder + name, static_cast<std::uint64_t>(Utility::GetAssetBundlesOffset(name))));
    }
    RunFramesUntil([&] {
      ++frames;
      for (const auto& open : opens) {
        if (!open->IsDone()) return false;
      }
      return true;
    });
    auto request = opens.back()->assetBundle()->LoadAssetAsync("Obj", Engine::AssetType::GameObject);
    RunFramesUntil([&] {
      ++frames;
      return request->IsDone();
    });
    if (request->asset() == nullptr) state.SkipWithError("the object did not load");
    state.PauseTiming();
    for (const auto& open : opens) open->assetBundle()->Unload(false);
    chain = (chain + 1) % kChains;
    state.ResumeTiming();
  }
  state.counters["frames"] =
      benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kAvgIterations);
}

// Drops a file's pages from the system's cache, so that an asynchronous open of it must read its table on
// the worker (an open whose table is in memory already completes in the call).
void DropFromCache(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw std::runtime_error("cannot open " + path);
  ::fdatasync(fd);  // dirty pages would stay
  ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
  ::close(fd);
}

// Holds the engine's worker until released, so that opens queued behind it stay in flight.
class WorkerHold {
 public:
  WorkerHold() {
    Engine::BackgroundWorker::Post([flag = m_release] {
      while (!flag->load(std::memory_order_acquire)) std::this_thread::yield();
    });
  }
  ~WorkerHold() { m_release->store(true, std::memory_order_release); }

 private:
  std::shared_ptr<std::atomic<bool>> m_release = std::make_shared<std::atomic<bool>>(false);
};

// The operations wait on the tops of the first 100 chains, so the table of opens in flight has the same size
// (500 bundles) whatever the number of operations.
void Update_Manager(benchmark::State& state) {
  SetUp();
  const auto count = static_cast<int>(state.range(0));
  auto resources = ResourceManager::instance();
  std::vector<std::shared_ptr<HarlGame::AssetBundles::AssetBundleLoadGameObjectOperationBase>> operations;
  for (int chain = 0; chain < 100; ++chain) {
    for (int level = 0; level < kLevels; ++level)
      DropFromCache(AssetBundleManager::GetInnerAssetBundlePath() + BundleName(chain, level));
  }
  {
    WorkerHold hold;
    for (int i = 0; i < count; ++i)
      operations.push_back(resources->LoadGameObjectAsync(ObjectPath(i % 100, kLevels - 1)));
    auto& manager = AssetBundleManager::GetInstance();
    for (auto _ : state) manager.Update();
    if (AssetBundleManager::InProgressOperationCount() != static_cast<std::size_t>(count)) {
      state.SkipWithError("operations left the list while their bundles were opening");
    }
  }
  RunFramesUntil([&] {
    for (const auto& operation : operations) {
      if (!operation->IsDone()) return false;
    }
    return true;
  });
  for (int i = 0; i < count; ++i) resources->UnloadRes(ObjectPath(i % 100, kLevels - 1), 1, false);
  state.SetItemsProcessed(state.iterations() * count);
}

void Update_Reference(benchmark::State& state) {
  const auto count = static_cast<int>(state.range(0));
  std::unordered_map<std::string, std::string> errors;
  std::unordered_map<std::string, int> records, loading;
  std::vector<std::string> names;
  for (int i = 0; i < count; ++i) names.push_back(BundleName(i % 100, kLevels - 1));
  for (const auto& name : names) {
    records[name] = 1;
    loading[name] = 1;
  }
  for (auto _ : state) {
    int waiting = 0;
    for (const auto& name : names) {
      waiting += errors.find(name) == errors.end() && records.find(name) != records.end() &&
                 loading.find(name) != loading.end();
    }
    benchmark::DoNotOptimize(waiting);
  }
  state.SetItemsProcessed(state.iterations() * count);
}

BENCHMARK(LoadGameObject_Manager)
    ->Name("LoadGameObject/Manager")
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(LoadGameObject_Reference)
    ->Name("LoadGameObject/Reference")
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(Update_Manager)
    ->Name("Update/Manager")
    ->Arg(100)
    ->Arg(1000)
    ->Arg(10000)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(Update_Reference)
    ->Name("Update/Reference")
    ->Arg(100)
    ->Arg(1000)
    ->Arg(10000)
    ->Unit(benchmark::kMicrosecond);

// The ratios to the references, then the per-operation cost of one Update at each size.
void PrintSummary(const BenchSupport::RatioReporter& reporter) {
  reporter.PrintRatios("ratio to the reference of the same run (time / reference time):");
  const auto& seconds = reporter.Seconds();
  std::printf("\none Update, per operation in progress:\n");
  for (const int count : {100, 1000, 10000}) {
    const auto found = seconds.find("Update/Manager/" + std::to_string(count));
    if (found == seconds.end()) continue;
    std::printf("  %6d operations: %8.1f ns per operation\n", count, found->second * 1e9 / count);
  }
  // A straight line through the two larger sizes: the cost of one more operation, and what the 500 opens in
  // flight cost whatever the number of operations.
  const auto small = seconds.find("Update/Manager/1000");
  const auto large = seconds.find("Update/Manager/10000");
  if (small != seconds.end() && large != seconds.end()) {
    const double perOperation = (large->second - small->second) / 9000.0;
    std::printf("  marginal: %.1f ns per operation, plus %.1f us per Update for the opens in flight\n",
                perOperation * 1e9, (small->second - 1000.0 * perOperation) * 1e6);
  }
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  BenchSupport::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  PrintSummary(reporter);
  benchmark::Shutdown();
  return 0;
}

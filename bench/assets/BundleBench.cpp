// Opening a bundle of about 100 MB and loading one small asset from it, as the client does for most loads:
// the memory-mapped open against reading the whole file and taking the asset from the buffer, in the same
// run. Then the asynchronous open + asynchronous load of that asset against the synchronous pair
// ("AsyncOpen"), waited for in two ways: polling with a yield between polls ("Polled"), and blocking on a
// condition variable that the worker signals ("Blocking", what a C++ caller that cannot go on without the
// result would do). The same for a bundle of 2,000 small assets ("AsyncOpenLargeTable"), whose table is
// read on the worker; its "MainThread" case counts only the time spent in the calls and the polls that
// take the results, not the waits: what a frame pays. Then, each in a child process of its own so that
// nothing else inflates the figure, the resident memory that the mapped open and the whole-file read add,
// against the file size.
//
// The bundles are built once by the real builder (hashed names, leading bytes) into a cache folder;
// HARL_BENCH_CACHE names it (default: the system's temporary folder).
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "BundleBuilder.h"
#include "assets/BundlePathRule.h"
#include "assets/Utility.h"
#include "engine/assets/AssetBundle.h"
#include "engine/assets/BackgroundWorker.h"
#include "engine/assets/BundleFormat.h"
#include "engine/assets/TextAsset.h"
#include "support/Interleaved.h"
#include "support/RatioReporter.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;
using HarlGame::AssetBundles::Utility;

constexpr std::size_t kFillerBytes = 100 * 1000 * 1000;
constexpr int kTableAssets = 2000;
constexpr const char* kCacheName = "harl-bench-bundle-v2";
const std::string kSmallText = "a small asset stored after 100 MB of other data";

fs::path CacheFolder() {
  const char* configured = std::getenv("HARL_BENCH_CACHE");
  return (configured != nullptr ? fs::path(configured) : fs::temp_directory_path()) / kCacheName;
}

struct BenchBundle {
  std::string path;
  std::uint64_t offset = 0;
  std::uint64_t size = 0;
  std::string asset;  // the one asset loaded
  std::string text;   // its bytes
};

// "T0042" and its text.
std::string TableAssetName(int index) {
  char name[16];
  std::snprintf(name, sizeof name, "T%04d", index);
  return name;
}
std::string TableText(int index) {
  return fmt::format("table asset {}", index);
}

BenchBundle Describe(const std::string& resourcePath, std::string asset, std::string text) {
  const std::string name =
      HarlGame::AssetBundles::BundlePathRule::GetAssetBundleByPath(resourcePath, true).bundleName;
  const fs::path file = CacheFolder() / "out" / name;
  return {file.string(), static_cast<std::uint64_t>(Utility::LeadingByteCount(name)), 0, std::move(asset),
          std::move(text)};
}

// Builds both bundles once: the resource folder "Big" (Filler.bytes, random, 100 MB, and Small.txt after
// it) and the folder "Table" (kTableAssets short texts).
void BuildOnce(const BenchBundle& probe) {
  if (fs::exists(probe.path)) return;
  const fs::path out = CacheFolder() / "out";
  std::fprintf(stderr, "building the benchmark bundles into %s (once)...\n", out.string().c_str());
  const fs::path src = CacheFolder() / "src";
  fs::create_directories(src / "Big");
  fs::create_directories(src / "Table");
  std::mt19937_64 random(20240601);
  Bytes filler(kFillerBytes);
  for (std::size_t i = 0; i + 8 <= filler.size(); i += 8) {
    const std::uint64_t word = random();
    for (int b = 0; b < 8; ++b)
      filler[i + static_cast<std::size_t>(b)] = static_cast<std::uint8_t>(word >> (8 * b));
  }
  std::ofstream(src / "Big/Filler.bytes", std::ios::binary)
      .write(reinterpret_cast<const char*>(filler.data()), static_cast<std::streamsize>(filler.size()));
  std::ofstream(src / "Big/Small.txt", std::ios::binary) << kSmallText;
  for (int i = 0; i < kTableAssets; ++i) {
    std::ofstream(src / "Table" / (TableAssetName(i) + ".txt"), std::ios::binary) << TableText(i);
  }
  HarlPack::BuildBundles({src, out, "Linux", true, true, {}});
  fs::remove_all(src);
}

BenchBundle Built(BenchBundle bundle) {
  BuildOnce(bundle);
  bundle.size = fs::file_size(bundle.path);
  return bundle;
}

// The 100 MB bundle with one small asset at its end.
const BenchBundle& Bundle() {
  static const BenchBundle bundle = Built(Describe("Big/Small", "Small", kSmallText));
  return bundle;
}

// The bundle of many small assets; the last one is loaded.
const BenchBundle& TableBundle() {
  static const BenchBundle bundle =
      Built(Describe("Table/T0000", TableAssetName(kTableAssets - 1), TableText(kTableAssets - 1)));
  return bundle;
}

// What a reader without a memory map does: the whole file into memory, then the asset out of the buffer.
std::string ReadWholeFileAndTake() {
  std::ifstream in(Bundle().path, std::ios::binary);
  Bytes file(static_cast<std::size_t>(Bundle().size));
  in.read(reinterpret_cast<char*>(file.data()), static_cast<std::streamsize>(file.size()));
  if (!in) throw std::runtime_error("cannot read " + Bundle().path);
  const std::span<const std::uint8_t> bundle = std::span<const std::uint8_t>(file).subspan(Bundle().offset);
  const auto parsed = Engine::BundleFormat::ParseToc(bundle);
  if (!parsed.toc) throw std::runtime_error(parsed.error);
  for (const auto& asset : parsed.toc->assets) {
    if (asset.name == "Small.txt") {
      const auto bytes = bundle.subspan(static_cast<std::size_t>(parsed.toc->dataStart + asset.offset),
                                        static_cast<std::size_t>(asset.size));
      return std::string(bytes.begin(), bytes.end());
    }
  }
  throw std::runtime_error("Small.txt is missing");
}

std::string TextOf(Engine::Object* asset) {
  return asset != nullptr ? std::string(static_cast<Engine::TextAsset*>(asset)->text()) : std::string();
}

std::string MappedOpenAndTake(const BenchBundle& source) {
  Engine::AssetBundle* bundle = Engine::AssetBundle::LoadFromFile(source.path, source.offset);
  if (bundle == nullptr) throw std::runtime_error("the bundle did not open");
  std::string text = TextOf(bundle->LoadAsset(source.asset, Engine::AssetType::TextAsset));
  bundle->Unload(true);
  return text;
}

// How the asynchronous cases wait for a request that is not done yet.
enum class Wait { Polled, Blocking };

// Blocks until the worker has run every job posted so far, the request's among them (jobs run in order).
void BlockUntilWorkerIdle() {
  std::mutex mutex;
  std::condition_variable ran;
  bool done = false;
  Engine::BackgroundWorker::Post([&] {
    std::lock_guard lock(mutex);
    done = true;
    ran.notify_one();
  });
  std::unique_lock lock(mutex);
  ran.wait(lock, [&] { return done; });
}

template <class Request>
void WaitDone(const Request& request, Wait wait) {
  if (wait == Wait::Blocking && !request->IsDone()) BlockUntilWorkerIdle();
  while (!request->IsDone()) std::this_thread::yield();
}

std::string MappedOpenAsyncAndTake(const BenchBundle& source, Wait wait) {
  auto request = Engine::AssetBundle::LoadFromFileAsync(source.path, source.offset);
  WaitDone(request, wait);
  Engine::AssetBundle* bundle = request->assetBundle();
  if (bundle == nullptr) throw std::runtime_error("the bundle did not open");
  auto load = bundle->LoadAssetAsync(source.asset, Engine::AssetType::TextAsset);
  WaitDone(load, wait);
  std::string text = TextOf(load->asset());
  bundle->Unload(true);
  return text;
}

void Check(benchmark::State& state, const BenchBundle& source, const std::string& text) {
  if (text != source.text) state.SkipWithError("wrong asset bytes");
}

void Counters(benchmark::State& state, const BenchBundle& source) {
  state.counters["file_MB"] = static_cast<double>(source.size) / 1e6;
}

void WholeFile(benchmark::State& state) {
  for (auto _ : state) Check(state, Bundle(), ReadWholeFileAndTake());
  Counters(state, Bundle());
}

void Synchronous(benchmark::State& state, const BenchBundle* source) {
  for (auto _ : state) Check(state, *source, MappedOpenAndTake(*source));
  Counters(state, *source);
}

void Asynchronous(benchmark::State& state, const BenchBundle* source, Wait wait) {
  for (auto _ : state) Check(state, *source, MappedOpenAsyncAndTake(*source, wait));
  Counters(state, *source);
}

// Time summed over the stretches between Start and Stop.
class Stopwatch {
 public:
  void Start() { m_start = Clock::now(); }
  void Stop() { m_spent += Clock::now() - m_start; }
  double Seconds() const { return std::chrono::duration<double>(m_spent).count(); }

 private:
  using Clock = std::chrono::steady_clock;
  Clock::time_point m_start;
  Clock::duration m_spent{};
};

// The time of the asynchronous calls and of the polls that take the results (making the engine objects),
// without the waits for the worker.
void AsynchronousMainThread(benchmark::State& state, const BenchBundle* source) {
  for (auto _ : state) {
    Stopwatch calls;
    calls.Start();
    auto request = Engine::AssetBundle::LoadFromFileAsync(source->path, source->offset);
    calls.Stop();
    BlockUntilWorkerIdle();
    calls.Start();
    Engine::AssetBundle* bundle = request->assetBundle();
    auto load = bundle->LoadAssetAsync(source->asset, Engine::AssetType::TextAsset);
    calls.Stop();
    BlockUntilWorkerIdle();
    calls.Start();
    const std::string text = TextOf(load->asset());
    bundle->Unload(true);
    calls.Stop();
    Check(state, *source, text);
    state.SetIterationTime(calls.Seconds());
  }
  Counters(state, *source);
}

long StatusKilobytes(const char* field) {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind(field, 0) == 0) return std::strtol(line.c_str() + std::strlen(field), nullptr, 10);
  }
  return -1;
}

// Child process: the resident memory (now and at peak) that one load adds, in kilobytes. A first open of
// the small manifest bundle beside it brings in the code and the engine's tables, so that only the load's own
// pages are counted.
int MeasureResident(const std::string& how) {
  const std::string manifest = (fs::path(Bundle().path).parent_path() / "Linux").string();
  Engine::AssetBundle* warmUp = Engine::AssetBundle::LoadFromFile(manifest);
  if (warmUp == nullptr) return 1;
  warmUp->LoadAllAssets();
  warmUp->Unload(true);
  const long before = StatusKilobytes("VmRSS:");
  std::string text;
  if (how == "mapped") {
    // The bundle stays open while measured: its map is what a running client holds.
    Engine::AssetBundle* bundle = Engine::AssetBundle::LoadFromFile(Bundle().path, Bundle().offset);
    text = TextOf(bundle->LoadAsset(Bundle().asset, Engine::AssetType::TextAsset));
    const long after = StatusKilobytes("VmRSS:");
    std::printf("%ld %ld\n", StatusKilobytes("VmHWM:") - before, after - before);
    return text == kSmallText ? 0 : 1;
  }
  text = ReadWholeFileAndTake();
  const long after = StatusKilobytes("VmRSS:");
  std::printf("%ld %ld\n", StatusKilobytes("VmHWM:") - before, after - before);
  return text == kSmallText ? 0 : 1;
}

void ReportResident(const char* self) {
  auto measure = [self](const char* how) -> std::pair<long, long> {
    const std::string command = std::string(self) + " --resident " + how;
    FILE* child = popen(command.c_str(), "r");
    long peak = -1, held = -1;
    if (child == nullptr || std::fscanf(child, "%ld %ld", &peak, &held) != 2) peak = held = -1;
    if (child != nullptr) pclose(child);
    return {peak, held};
  };
  const auto [mappedPeak, mappedHeld] = measure("mapped");
  const auto [readPeak, readHeld] = measure("read");
  const double fileKb = static_cast<double>(Bundle().size) / 1024.0;
  std::printf("\nresident memory added by one load, bundle file of %.1f MB (%.0f KB):\n",
              static_cast<double>(Bundle().size) / 1e6, fileKb);
  std::printf("  mapped open + small asset:  peak %8ld KB, held %8ld KB  (%.4f of the file)\n", mappedPeak,
              mappedHeld, static_cast<double>(mappedPeak) / fileKb);
  std::printf("  whole-file read:            peak %8ld KB, held %8ld KB  (%.4f of the file)\n", readPeak,
              readHeld, static_cast<double>(readPeak) / fileKb);
  if (mappedPeak > 0)
    std::printf("  whole-file read / mapped:   %.0fx\n", static_cast<double>(readPeak) / mappedPeak);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == "--resident") return MeasureResident(argv[2]);
  if (!BenchSupport::InitializeInterleaved(argc, argv)) return 1;
  Bundle();

  TableBundle();

  benchmark::RegisterBenchmark("BundleOpen/Reference", WholeFile)
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime();
  benchmark::RegisterBenchmark("BundleOpen/Mapped", Synchronous, &Bundle())
      ->Unit(benchmark::kMicrosecond)
      ->UseRealTime();
  for (const auto& [group, source] :
       {std::pair{"AsyncOpen", &Bundle()}, std::pair{"AsyncOpenLargeTable", &TableBundle()}}) {
    const std::string name = group;
    benchmark::RegisterBenchmark((name + "/Reference").c_str(), Synchronous, source)
        ->Unit(benchmark::kMicrosecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark((name + "/Polled").c_str(), Asynchronous, source, Wait::Polled)
        ->Unit(benchmark::kMicrosecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark((name + "/Blocking").c_str(), Asynchronous, source, Wait::Blocking)
        ->Unit(benchmark::kMicrosecond)
        ->UseRealTime();
  }
  benchmark::RegisterBenchmark("AsyncOpenLargeTable/MainThread", AsynchronousMainThread, &TableBundle())
      ->Unit(benchmark::kMicrosecond)
      ->UseManualTime();

  BenchSupport::RatioReporter reporter;
  reporter.KeepFastest();
  reporter.SetAim("AsyncOpen", "<= 1.5x");
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintRatios(
      "time as a ratio of the group's reference (BundleOpen: reading the whole file; AsyncOpen*: the "
      "synchronous open + load of the same asset), fastest runs of the same run:");
  ReportResident(argv[0]);
  benchmark::Shutdown();
  return 0;
}

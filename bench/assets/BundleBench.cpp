// Opening a bundle of about 100 MB and loading one small asset from it, as the client does for most loads:
// the memory-mapped open (synchronous and asynchronous) against reading the whole file and taking the asset
// from the buffer, in the same run. Then, each in a child process of its own so that nothing else inflates
// the figure, the resident memory that the mapped open and the whole-file read add, against the file size.
//
// The bundle is built once by the real builder (hashed name, leading bytes) into a cache folder;
// HARL_BENCH_CACHE names it (default: the system's temporary folder).
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "BundleBuilder.h"
#include "assets/BundlePathRule.h"
#include "assets/Utility.h"
#include "engine/assets/AssetBundle.h"
#include "engine/assets/BundleFormat.h"
#include "engine/assets/TextAsset.h"
#include "support/RatioReporter.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;
using HarlGame::AssetBundles::Utility;

constexpr std::size_t kFillerBytes = 100 * 1000 * 1000;
constexpr const char* kCacheName = "harl-bench-bundle-v1";
const std::string kSmallText = "a small asset stored after 100 MB of other data";

fs::path CacheFolder() {
  const char* configured = std::getenv("HARL_BENCH_CACHE");
  return (configured != nullptr ? fs::path(configured) : fs::temp_directory_path()) / kCacheName;
}

struct BenchBundle {
  std::string path;
  std::uint64_t offset = 0;
  std::uint64_t size = 0;
};

// The bundle of the resource folder "Big": Filler.bytes (random, 100 MB) and Small.txt after it.
const BenchBundle& Bundle() {
  static const BenchBundle bundle = [] {
    const std::string name =
        HarlGame::AssetBundles::BundlePathRule::GetAssetBundleByPath("Big/Small", true).bundleName;
    const fs::path out = CacheFolder() / "out";
    BenchBundle result{(out / name).string(), static_cast<std::uint64_t>(Utility::LeadingByteCount(name)), 0};
    if (!fs::exists(result.path)) {
      std::fprintf(stderr, "building the benchmark bundle into %s (once)...\n", out.string().c_str());
      const fs::path src = CacheFolder() / "src";
      fs::create_directories(src / "Big");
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
      HarlPack::BuildBundles({src, out, "Linux", true, true, {}});
      fs::remove_all(src);
    }
    result.size = fs::file_size(result.path);
    return result;
  }();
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

std::string MappedOpenAndTake() {
  Engine::AssetBundle* bundle = Engine::AssetBundle::LoadFromFile(Bundle().path, Bundle().offset);
  if (bundle == nullptr) throw std::runtime_error("the bundle did not open");
  std::string text(bundle->LoadAsset<Engine::TextAsset>("Small")->text());
  bundle->Unload(true);
  return text;
}

std::string MappedOpenAsyncAndTake() {
  auto request = Engine::AssetBundle::LoadFromFileAsync(Bundle().path, Bundle().offset);
  while (!request->IsDone()) std::this_thread::yield();
  Engine::AssetBundle* bundle = request->assetBundle();
  auto load = bundle->LoadAssetAsync("Small", Engine::AssetType::TextAsset);
  while (!load->IsDone()) std::this_thread::yield();
  std::string text(static_cast<Engine::TextAsset*>(load->asset())->text());
  bundle->Unload(true);
  return text;
}

void Run(benchmark::State& state, std::string (*load)()) {
  for (auto _ : state) {
    const std::string text = load();
    if (text != kSmallText) {
      state.SkipWithError("wrong asset bytes");
      break;
    }
  }
  state.counters["file_MB"] = static_cast<double>(Bundle().size) / 1e6;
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
    text = bundle->LoadAsset<Engine::TextAsset>("Small")->text();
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
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  Bundle();

  benchmark::RegisterBenchmark("BundleOpen/Reference", Run, &ReadWholeFileAndTake)
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime();
  benchmark::RegisterBenchmark("BundleOpen/Mapped", Run, &MappedOpenAndTake)
      ->Unit(benchmark::kMicrosecond)
      ->UseRealTime();
  benchmark::RegisterBenchmark("BundleOpen/MappedAsync", Run, &MappedOpenAsyncAndTake)
      ->Unit(benchmark::kMicrosecond)
      ->UseRealTime();

  BenchSupport::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintRatios("time of open + one small load, as a ratio of reading the whole file (same run):");
  ReportResident(argv[0]);
  benchmark::Shutdown();
  return 0;
}

// The resource download (CheckAndDownloadRes) from the development update server on loopback, against the
// curl tool fetching the same files (manifest, checksum list, every bundle) with 8 transfers in parallel
// (--parallel --parallel-max 8) into a folder, in the same run and from the same in-process server. Two
// sets: 50 bundles of 4 MiB (200 MiB) and 1,000 bundles of 4 KiB. Every pass of either starts from an empty
// folder (emptied with the timing paused), so everything is downloaded (and, by the host, installed) each
// time. bench/update/download.sh compares whole processes, the host's start-up included.
//
// Variants: frames back to back as in a headless run, with one request in flight (one bundle after the
// other) and with the default number issued ahead; and frames paced to 30 per second as on a device, where
// frames per bundle shows how many bundles one frame takes. Counters: MiB/s and frames per bundle. The
// ratios against curl are printed at the end.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "UpdateServer.h"
#include "assets/AssetBundleMD5Infos.h"
#include "assets/AssetBundleManager.h"
#include "engine/Application.h"
#include "engine/Console.h"
#include "engine/FrameLoop.h"
#include "engine/Routine.h"
#include "engine/assets/Md5.h"
#include "support/RatioReporter.h"
#include "update/CheckAndDownloadRes.h"
#include "update/ResStaging.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;
using HarlGame::AssetBundles::AssetBundleManager;
using HarlGame::AssetBundles::AssetBundleMD5Infos;

struct BundleSet {
  std::string folder;  // served as "/<folder>/Linux/"
  int count;
  std::size_t size;
};
const BundleSet kBig{"big", 50, 4 * 1024 * 1024};
const BundleSet kSmall{"small", 1000, 4 * 1024};

std::string BundleName(const BundleSet& set, int i) {
  return set.folder + std::to_string(i) + ".abd";
}

// A controller without a panel: the download's prompts are answered at once, what it shows is dropped.
class BenchHost : public HarlGame::ResDownloadHost {
 public:
  void ShowUpdateResTip(float) override { isConfirmUpdateRes = false; }
  void ShowUpdateResTipAndRestart() override {}
  void SetProgress(float) override {}
  void ShowStatus(const std::string&) override {}
};

// The served folder, the server and the persistent-data folder, made once for the whole run.
class Fixture {
 public:
  static Fixture& Get() {
    static Fixture fixture;
    return fixture;
  }
  ~Fixture() {
    m_server->Stop();
    std::error_code ec;
    fs::remove_all(m_root, ec);
  }

  std::string DownloadUrl(const BundleSet& set) const {
    return m_server->BaseUrl() + "/" + set.folder + "/Linux/";
  }
  const fs::path& Persistent() const { return m_persistent; }
  fs::path CurlFolder() const { return m_root / "curl"; }

  // "url = ..." / "output = ..." pairs for `curl --config`, the files in the download's order.
  fs::path CurlConfig(const BundleSet& set) const {
    const fs::path config = m_root / (set.folder + ".curl");
    std::ofstream out(config);
    std::vector<std::string> names{"Linux", "assetbundlemd5.txt"};
    for (int i = 0; i < set.count; ++i) names.push_back(BundleName(set, i));
    for (const auto& name : names) {
      out << "url = \"" << DownloadUrl(set) << name << "?version=1\"\n";
      out << "output = \"" << (CurlFolder() / name).string() << "\"\n";
    }
    return config;
  }

 private:
  Fixture() : m_root(fs::temp_directory_path() / ("harl-bench-resdownload-" + std::to_string(::getpid()))) {
    std::uint64_t state = 0x9E3779B97F4A7C15ull;
    for (const BundleSet* set : {&kBig, &kSmall}) {
      const fs::path folder = m_root / "served" / set->folder / "Linux";
      fs::create_directories(folder);
      AssetBundleMD5Infos list;
      Bytes bytes(set->size);
      for (int i = 0; i < set->count; ++i) {
        for (auto& byte : bytes) {
          state ^= state << 13;
          state ^= state >> 7;
          state ^= state << 17;
          byte = static_cast<std::uint8_t>(state);
        }
        std::ofstream(folder / BundleName(*set, i), std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        list.AddAssetBundleMD5(BundleName(*set, i), Engine::Md5::Digest(bytes).ToString(),
                               static_cast<std::int32_t>(set->size));
      }
      list.SerializeToFile((folder / "assetbundlemd5.txt").string());
      std::ofstream(folder / "Linux", std::ios::binary) << "manifest of " << set->folder;
    }
    m_persistent = m_root / "persistent";
    fs::create_directories(m_persistent);
    fs::create_directories(CurlFolder());
    HarlServer::UpdateServerOptions options;
    options.root = (m_root / "served").string();
    options.log = [](const std::string&) {};
    m_server = std::make_unique<HarlServer::UpdateServer>(options);
    m_server->Start();
  }

  fs::path m_root;
  fs::path m_persistent;
  std::unique_ptr<HarlServer::UpdateServer> m_server;
};

double MiB(const BundleSet& set) {
  return static_cast<double>(set.size) * set.count / (1024.0 * 1024.0);
}

void Reference(benchmark::State& state, const BundleSet* set) {
  const std::string config = Fixture::Get().CurlConfig(*set).string();
  std::string program = "curl";
  std::string silent = "--no-progress-meter";
  std::string fail = "--fail";
  std::string parallel = "--parallel";
  std::string parallelMax = "--parallel-max";
  std::string eight = "8";
  std::string configSwitch = "--config";
  std::string configPath = config;
  char* argv[] = {program.data(), silent.data(),       fail.data(),       parallel.data(), parallelMax.data(),
                  eight.data(),   configSwitch.data(), configPath.data(), nullptr};
  for (auto _ : state) {
    state.PauseTiming();
    fs::remove_all(Fixture::Get().CurlFolder());
    fs::create_directories(Fixture::Get().CurlFolder());
    state.ResumeTiming();
    pid_t child = 0;
    if (posix_spawnp(&child, "curl", nullptr, nullptr, argv, environ) != 0) {
      state.SkipWithError("cannot start curl");
      return;
    }
    int status = 0;
    waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) state.SkipWithError("curl failed");
  }
  state.counters["MiB/s"] = benchmark::Counter(MiB(*set), benchmark::Counter::kIsIterationInvariantRate);
}

void Download(benchmark::State& state, const BundleSet* set, std::size_t requestsInFlight, bool paced) {
  Fixture& fixture = Fixture::Get();
  const fs::path external = fixture.Persistent() / "Linux";
  int errors = 0;
  Engine::Console::SetSink([&errors](Engine::LogType type, std::string_view, std::string_view) {
    if (type != Engine::LogType::Log) ++errors;
  });
  std::int64_t frames = 0;
  for (auto _ : state) {
    state.PauseTiming();
    fs::remove_all(external);
    fs::remove_all(HarlGame::ResStaging::StagingFolder());
    AssetBundleManager::m_ExternalABMD5Info.reset();
    BenchHost host;
    host.dUrl = fixture.DownloadUrl(*set);
    state.ResumeTiming();

    const auto task = Engine::Routines::Start(HarlGame::CheckAndDownloadRes(host, {requestsInFlight}));
    auto next = std::chrono::steady_clock::now();
    while (!task.IsDone()) {
      if (paced) {
        next += std::chrono::microseconds(33333);
        std::this_thread::sleep_until(next);
      }
      Engine::FrameLoop::RunFrame();
      ++frames;
    }
    if (errors > 0 || !AssetBundleManager::m_ExternalABMD5Info) state.SkipWithError("the download failed");
  }
  Engine::Console::SetSink({});
  state.counters["MiB/s"] = benchmark::Counter(MiB(*set), benchmark::Counter::kIsIterationInvariantRate);
  state.counters["frames/bundle"] =
      static_cast<double>(frames) / static_cast<double>(state.iterations()) / set->count;
}

void Register(const std::string& name, const BundleSet* set, bool pacedSequential) {
  const auto configure = [](benchmark::internal::Benchmark* b, int repetitions) {
    b->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(repetitions);
    if (repetitions > 1) b->ReportAggregatesOnly(true);
  };
  configure(benchmark::RegisterBenchmark((name + "/Reference").c_str(), Reference, set), 5);
  configure(benchmark::RegisterBenchmark((name + "/OneInFlight").c_str(), Download, set, 1, false), 5);
  configure(benchmark::RegisterBenchmark((name + "/Ahead").c_str(), Download, set,
                                         HarlGame::BundleWindow{}.requests, false),
            5);
  if (pacedSequential)
    configure(benchmark::RegisterBenchmark((name + "/OneInFlight30fps").c_str(), Download, set, 1, true), 1);
  configure(benchmark::RegisterBenchmark((name + "/Ahead30fps").c_str(), Download, set,
                                         HarlGame::BundleWindow{}.requests, true),
            1);
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  Fixture& fixture = Fixture::Get();
  Engine::Application::SetPersistentDataPath(fixture.Persistent().string());
  AssetBundleManager::m_InnerABMD5Info = std::make_shared<AssetBundleMD5Infos>();
  Register("Download50x4MiB", &kBig, true);
  // One bundle after the other at 30 frames per second would take over 30 s for the small set.
  Register("Download1000x4KiB", &kSmall, false);
  BenchSupport::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintRatios(
      "wall time against curl fetching the same files 8 at a time, same run (lower is better):");
  benchmark::Shutdown();
  return 0;
}

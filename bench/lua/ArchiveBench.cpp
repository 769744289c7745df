// Reading a script archive of about 20 MB, as the client does once per start: the whole read, its LZMA
// decoding against the xz tool decoding the same stream in the same run, and XXTEA throughput. Then the
// longest frame while the start-up read (LuaScriptReader::InitReader, from a bundle built by the real
// builder, through the resource manager) runs with frames back to back, against one frame at 30 fps. Last,
// in a child process of its own so that nothing else inflates the figure, the peak memory of one read
// against the scripts' size.
//
// The scripts are generated (Lua-like text over a large vocabulary, so the LZMA ratio is near that of real
// script folders) and packed once into a cache folder; HARL_BENCH_CACHE names it (default: the system's
// temporary folder).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "BundleBuilder.h"
#include "assets/AssetBundleManager.h"
#include "assets/ResourceManager.h"
#include "core/AppConst.h"
#include "core/AppConstDefaults.h"
#include "engine/Application.h"
#include "engine/FrameLoop.h"
#include "engine/Routine.h"
#include "lua/LuaScriptReader.h"
#include "lua/Lzma.h"
#include "lua/ScriptArchive.h"
#include "lua/ScriptArchiveWriter.h"
#include "lua/Xxtea.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

constexpr std::size_t kTargetArchiveBytes = 20 * 1024 * 1024;
constexpr const char* kCacheName = "harl-bench-script-archive-v2.bytes";
const HarlGame::ScriptArchiveCipher kCipher{true, HarlGame::AppConstDefaults::XxteaKey,
                                            HarlGame::AppConstDefaults::XxteaSign};

Bytes ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void WriteFile(const fs::path& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

// One script: functions over identifiers drawn with a skewed distribution from a vocabulary shared by
// all scripts, numbers and string literals, close to the ratio LZMA reaches on real script folders.
class ScriptGenerator {
 public:
  ScriptGenerator() : m_random(20240601) {
    std::uniform_int_distribution<int> letter('a', 'z');
    std::uniform_int_distribution<int> length(3, 12);
    for (int i = 0; i < 20000; ++i) {
      std::string word;
      for (int n = length(m_random); n > 0; --n) word += static_cast<char>(letter(m_random));
      m_vocabulary.push_back(word);
    }
  }

  Bytes Script(std::size_t size) {
    std::string text;
    while (text.size() < size) {
      text += "function " + Word() + "." + Word() + "(" + Word() + ", " + Word() + ")\n";
      for (int line = static_cast<int>(m_random() % 12); line >= 0; --line) {
        switch (m_random() % 4) {
          case 0:
            text += "  local " + Word() + " = " + Word() + "." + Word() + "(" +
                    std::to_string(m_random() % 10000) + ")\n";
            break;
          case 1:
            text += "  if " + Word() + " ~= nil then " + Word() + ":" + Word() + "() end\n";
            break;
          case 2:
            text += "  self." + Word() + " = \"" + Word() + " " + Word() + " " + std::to_string(m_random()) +
                    "\"\n";
            break;
          default:
            text += "  return " + Word() + " + " + std::to_string(m_random() % 997) + " * " + Word() + "\n";
        }
      }
      text += "end\n\n";
    }
    return Bytes(text.begin(), text.end());
  }

 private:
  const std::string& Word() {
    // Squaring a uniform draw favours the front of the vocabulary, as real code favours a few names.
    const double u = std::uniform_real_distribution<double>(0.0, 1.0)(m_random);
    return m_vocabulary[static_cast<std::size_t>(u * u * static_cast<double>(m_vocabulary.size() - 1))];
  }

  std::mt19937 m_random;
  std::vector<std::string> m_vocabulary;
};

fs::path CacheFolder() {
  const char* configured = std::getenv("HARL_BENCH_CACHE");
  return configured != nullptr ? fs::path(configured) : fs::temp_directory_path();
}

// The enciphered archive, made on first use and kept in the cache folder.
const Bytes& Archive() {
  static const Bytes archive = [] {
    const fs::path path = CacheFolder() / kCacheName;
    if (fs::exists(path)) return ReadFile(path);
    std::fprintf(stderr, "packing the benchmark archive into %s (once)...\n", path.string().c_str());
    ScriptGenerator generator;
    std::vector<HarlGame::ScriptRecord> records;
    // These scripts pack at about 3.6 to 1.
    for (std::size_t total = 0, i = 0; total < kTargetArchiveBytes * 36 / 10; ++i) {
      records.push_back({"game/module" + std::to_string(i / 50) + "/Script" + std::to_string(i) + ".lua",
                         generator.Script(8000 + (i * 7919) % 40000)});
      total += records.back().data.size();
    }
    Bytes packed = HarlGame::WriteScriptArchive(records, kCipher);
    fs::create_directories(path.parent_path());
    WriteFile(path.string() + ".partial", packed);
    fs::rename(path.string() + ".partial", path);
    return packed;
  }();
  return archive;
}

std::size_t PlainSize(const Bytes& archive) {
  return static_cast<std::size_t>(archive[0] | archive[1] << 8 | archive[2] << 16 | archive[3] << 24);
}

const Bytes& EncipheredPayload() {
  static const Bytes payload(Archive().begin() + 4 + static_cast<std::ptrdiff_t>(kCipher.sign.size()),
                             Archive().end());
  return payload;
}

const Bytes& LzmaStream() {
  static const Bytes stream = *HarlGame::Xxtea::Decrypt(EncipheredPayload(), kCipher.key);
  return stream;
}

const fs::path& LzmaStreamFile() {
  static const fs::path path = [] {
    const fs::path file = CacheFolder() / ("harl-bench-script-archive-" + std::to_string(getpid()) + ".lzma");
    WriteFile(file, LzmaStream());
    return file;
  }();
  return path;
}

void ReadArchive(benchmark::State& state) {
  const Bytes& archive = Archive();
  for (auto _ : state) {
    HarlGame::ScriptDictionary scripts;
    HarlGame::ReadScriptArchive(archive, kCipher, scripts);
    benchmark::DoNotOptimize(scripts.size());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * archive.size()));
  state.counters["archive_MB"] = static_cast<double>(archive.size()) / 1e6;
  state.counters["scripts_MB"] = static_cast<double>(PlainSize(archive)) / 1e6;
}

void LzmaDecodeHost(benchmark::State& state) {
  const Bytes& stream = LzmaStream();
  for (auto _ : state) {
    Bytes out = HarlGame::Lzma::DecodeAlone(stream, PlainSize(Archive()));
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * PlainSize(Archive())));
}

// The xz tool decoding the same stream from a file into /dev/null, process start included (about a
// millisecond, against a decode of hundreds).
void LzmaDecodeXzTool(benchmark::State& state) {
  const std::string file = LzmaStreamFile().string();
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  char* const argv[] = {const_cast<char*>("xz"),           const_cast<char*>("--format=lzma"),
                        const_cast<char*>("--decompress"), const_cast<char*>("--stdout"),
                        const_cast<char*>(file.c_str()),   nullptr};
  for (auto _ : state) {
    pid_t pid = 0;
    if (posix_spawnp(&pid, "xz", &actions, nullptr, argv, environ) != 0) {
      state.SkipWithError("cannot start xz");
      break;
    }
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      state.SkipWithError("xz failed");
      break;
    }
  }
  posix_spawn_file_actions_destroy(&actions);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * PlainSize(Archive())));
}

void XxteaDecrypt(benchmark::State& state) {
  const Bytes& payload = EncipheredPayload();
  for (auto _ : state) {
    auto plain = HarlGame::Xxtea::Decrypt(payload, kCipher.key);
    benchmark::DoNotOptimize(plain->data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * payload.size()));
}

void XxteaEncrypt(benchmark::State& state) {
  const Bytes& plain = LzmaStream();
  for (auto _ : state) {
    Bytes block = HarlGame::Xxtea::Encrypt(plain, kCipher.key);
    benchmark::DoNotOptimize(block.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * plain.size()));
}

class ArchiveReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    // The median of the repetitions when there are several, else the single run.
    for (const Run& run : runs) {
      if (run.error_occurred) continue;
      if (run.run_type == Run::RT_Aggregate && run.aggregate_name != "median") continue;
      m_seconds[run.run_name.function_name] = run.GetAdjustedRealTime() / 1e3;  // reported in milliseconds
      m_bytesPerSecond[run.run_name.function_name] =
          run.counters.count("bytes_per_second") != 0
              ? static_cast<double>(run.counters.at("bytes_per_second"))
              : 0.0;
    }
    ConsoleReporter::ReportRuns(runs);
  }
  double Seconds(const std::string& name) const {
    return m_seconds.count(name) != 0 ? m_seconds.at(name) : 0;
  }
  double MegabytesPerSecond(const std::string& name) const {
    return m_bytesPerSecond.count(name) != 0 ? m_bytesPerSecond.at(name) / 1e6 : 0;
  }

 private:
  std::map<std::string, double> m_seconds;
  std::map<std::string, double> m_bytesPerSecond;
};

long StatusKilobytes(const char* field) {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind(field, 0) == 0) return std::atol(line.c_str() + std::string(field).size());
  }
  return -1;
}

// Child mode: read the archive file once as the host would (its bytes handed to the reader, then the
// table) and print the process's peak resident memory above what it held before the file was read.
int MeasurePeak(const char* archivePath) {
  const long before = StatusKilobytes("VmRSS:");
  HarlGame::ScriptDictionary scripts;
  HarlGame::StoreScripts(HarlGame::DecodeScriptArchive(ReadFile(archivePath), kCipher), scripts);
  const long after = StatusKilobytes("VmRSS:");
  std::printf("%ld %ld\n", StatusKilobytes("VmHWM:") - before, after - before);
  return 0;
}

// The start-up read as the hot update runs it: the archive as the text asset "scripts" of a bundle in the
// inner bundle folder, the bundle manager initialised, then InitReader with frames back to back. The
// longest frame from the request to the filled table, in seconds.
double LongestFrameOfInitReader() {
  const fs::path root = CacheFolder() / ("harl-bench-archive-frames-" + std::to_string(getpid()));
  const fs::path src = root / "src";
  fs::create_directories(src);
  WriteFile(src / "scripts.bytes", Archive());
  HarlPack::BundleBuildOptions options;
  options.sourceDir = src;
  options.outputDir = root / "StreamingAssets" / "Linux";
  options.platform = "Linux";
  HarlPack::BuildBundles(options);
  fs::remove_all(src);
  Engine::Application::SetStreamingAssetsPath((root / "StreamingAssets").string());
  Engine::Application::SetPersistentDataPath((root / "persistent").string());
  HarlGame::ResourceManager::instance();

  const auto runToEnd = [](Engine::Routine routine) {
    const auto task = Engine::Routines::Start(std::move(routine));
    double longest = 0;
    while (!task.IsDone()) {
      const auto start = std::chrono::steady_clock::now();
      Engine::FrameLoop::RunFrame();
      longest =
          std::max(longest, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    if (task.Failed()) throw std::runtime_error("the start-up read failed");
    return longest;
  };
  runToEnd(HarlGame::AssetBundles::AssetBundleManager::InitializeMD5Info());
  runToEnd(HarlGame::AssetBundles::AssetBundleManager::InitializeManifest());
  std::vector<double> longest;
  for (int run = 0; run < 3; ++run) {
    HarlGame::LuaScriptReader::luaDict_.clear();
    longest.push_back(runToEnd(HarlGame::LuaScriptReader::InitReader()));
    if (!HarlGame::LuaScriptReader::HasFile("game/module0/Script0.lua"))
      throw std::runtime_error("the start-up read stored no scripts");
  }
  HarlGame::LuaScriptReader::luaDict_.clear();
  fs::remove_all(root);
  std::sort(longest.begin(), longest.end());
  return longest[1];
}

void ReportPeakMemory(const char* self) {
  const fs::path archivePath = CacheFolder() / kCacheName;
  const std::string command = std::string("'") + self + "' --peak-memory '" + archivePath.string() + "'";
  FILE* pipe = popen(command.c_str(), "r");
  long peakKb = -1;
  long tableKb = -1;
  if (pipe == nullptr || std::fscanf(pipe, "%ld %ld", &peakKb, &tableKb) != 2) {
    std::printf("  peak memory: measurement failed\n");
  } else {
    const double archiveMb = static_cast<double>(Archive().size()) / 1e6;
    const double plainMb = static_cast<double>(PlainSize(Archive())) / 1e6;
    const double peakMb = static_cast<double>(peakKb) * 1024 / 1e6;
    std::printf(
        "  peak memory of one read:     %7.1f MB = %.2fx the archive (%.1f MB), %.2fx the scripts (%.1f "
        "MB)\n",
        peakMb, peakMb / archiveMb, archiveMb, peakMb / plainMb, plainMb);
    std::printf("  held afterwards (the table): %7.1f MB\n", static_cast<double>(tableKb) * 1024 / 1e6);
  }
  if (pipe != nullptr) pclose(pipe);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == "--peak-memory") return MeasurePeak(argv[2]);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  Archive();

  const std::pair<const char*, void (*)(benchmark::State&)> cases[] = {
      {"ScriptArchive/Read", ReadArchive}, {"Lzma/Host", LzmaDecodeHost},   {"Lzma/XzTool", LzmaDecodeXzTool},
      {"Xxtea/Decrypt", XxteaDecrypt},     {"Xxtea/Encrypt", XxteaEncrypt},
  };
  for (const auto& [name, function] : cases) {
    benchmark::RegisterBenchmark(name, function)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->MinTime(2.0)
        ->Repetitions(3);
  }

  ArchiveReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);

  std::printf("\nscript archive of %.1f MB (%.1f MB of scripts):\n",
              static_cast<double>(Archive().size()) / 1e6, static_cast<double>(PlainSize(Archive())) / 1e6);
  if (reporter.Seconds("Lzma/Host") > 0 && reporter.Seconds("Lzma/XzTool") > 0) {
    std::printf("  LZMA decode, host / xz tool: %7.2fx  (%.0f ms / %.0f ms)\n",
                reporter.Seconds("Lzma/Host") / reporter.Seconds("Lzma/XzTool"),
                reporter.Seconds("Lzma/Host") * 1e3, reporter.Seconds("Lzma/XzTool") * 1e3);
  }
  if (reporter.Seconds("Xxtea/Decrypt") > 0) {
    std::printf("  XXTEA decrypt:               %7.0f MB/s\n", reporter.MegabytesPerSecond("Xxtea/Decrypt"));
    std::printf("  XXTEA encrypt:               %7.0f MB/s\n", reporter.MegabytesPerSecond("Xxtea/Encrypt"));
  }
  if (reporter.Seconds("ScriptArchive/Read") > 0) {
    std::printf("  whole read:                  %7.0f ms\n", reporter.Seconds("ScriptArchive/Read") * 1e3);
  }
  const double longestFrame = LongestFrameOfInitReader();
  std::printf(
      "  longest frame of the start-up read (median of 3): %.1f ms = %.2fx a 30 fps frame (33.3 ms)\n",
      longestFrame * 1e3, longestFrame / (1.0 / 30.0));
  ReportPeakMemory(argv[0]);

  std::error_code ignored;
  fs::remove(CacheFolder() / ("harl-bench-script-archive-" + std::to_string(getpid()) + ".lzma"), ignored);
  benchmark::Shutdown();
  return 0;
}

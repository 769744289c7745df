// Whole-file fetches from the development update server on loopback through the engine's HTTP client, as
// a download polls it (bytes taken once per loop pass, passes back to back as in a headless run), against
// libcurl fetching the same files one after another on one reused handle, in the same run and from the same
// in-process server. Two sets: 50 files of 4 MiB (200 MiB) and 1,000 files of 4 KiB. The engine is
// measured one request at a time and with a few requests issued ahead (taken strictly in order). Counters:
// MiB/s and loop passes per file.
#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <cstdio>
#include <deque>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "UpdateServer.h"
#include "engine/net/HttpRequest.h"
#include "support/RatioReporter.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

struct FileSet {
  std::string prefix;  // "big" or "small"
  int count;
  std::size_t size;
};
const FileSet kBig{"big", 50, 4 * 1024 * 1024};
const FileSet kSmall{"small", 1000, 4 * 1024};

// The served folder and the server, made once for the whole run.
class Fixture {
 public:
  static Fixture& Get() {
    static Fixture fixture;
    return fixture;
  }
  std::vector<std::string> Urls(const FileSet& set) const {
    std::vector<std::string> urls;
    for (int i = 0; i < set.count; ++i)
      urls.push_back(m_server->BaseUrl() + "/res/Linux/" + set.prefix + std::to_string(i) + ".abd?version=1");
    return urls;
  }
  ~Fixture() {
    m_server->Stop();
    std::error_code ec;
    fs::remove_all(m_root, ec);
  }

 private:
  Fixture() : m_root(fs::temp_directory_path() / ("harl-bench-fetch-" + std::to_string(::getpid()))) {
    std::uint64_t state = 0x9E3779B97F4A7C15ull;
    for (const FileSet* set : {&kBig, &kSmall}) {
      fs::create_directories(m_root / "res/Linux");
      Bytes bytes(set->size);
      for (int i = 0; i < set->count; ++i) {
        for (auto& byte : bytes) {
          state ^= state << 13;
          state ^= state >> 7;
          state ^= state << 17;
          byte = static_cast<std::uint8_t>(state);
        }
        std::ofstream(m_root / "res/Linux" / (set->prefix + std::to_string(i) + ".abd"), std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
      }
    }
    HarlServer::UpdateServerOptions options;
    options.root = m_root.string();
    options.log = [](const std::string&) {};
    m_server = std::make_unique<HarlServer::UpdateServer>(options);
    m_server->Start();
  }

  fs::path m_root;
  std::unique_ptr<HarlServer::UpdateServer> m_server;
};

std::size_t AppendBody(char* data, std::size_t size, std::size_t count, void* user) {
  auto* body = static_cast<Bytes*>(user);
  body->insert(body->end(), data, data + size * count);
  return size * count;
}

void Reference(benchmark::State& state, const FileSet* set) {
  const auto urls = Fixture::Get().Urls(*set);
  CURL* easy = curl_easy_init();
  Bytes body;
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, AppendBody);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, &body);
  for (auto _ : state) {
    for (const auto& url : urls) {
      body.clear();
      curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
      if (curl_easy_perform(easy) != CURLE_OK || body.size() != set->size)
        state.SkipWithError("fetch failed");
      benchmark::DoNotOptimize(body.data());
    }
  }
  curl_easy_cleanup(easy);
  state.counters["MiB/s"] =
      benchmark::Counter(static_cast<double>(set->size) * set->count / (1024.0 * 1024.0),
                         benchmark::Counter::kIsIterationInvariantRate);
}

// Issues up to `ahead` requests, takes the files in list order; each file's bytes land in a buffer of its
// declared length, read once per loop pass.
void Engine(benchmark::State& state, const FileSet* set, int ahead) {
  const auto urls = Fixture::Get().Urls(*set);
  std::uint64_t passes = 0;
  for (auto _ : state) {
    std::deque<std::shared_ptr<Engine::HttpRequest>> inFlight;
    std::size_t next = 0;
    for (std::size_t taken = 0; taken < urls.size(); ++taken) {
      while (next < urls.size() && inFlight.size() < static_cast<std::size_t>(ahead))
        inFlight.push_back(Engine::HttpRequest::Get(urls[next++]));
      Engine::HttpRequest& request = *inFlight.front();
      Bytes file;
      std::size_t received = 0;
      for (;;) {
        ++passes;
        if (file.empty()) {
          const bool ended = request.IsDone();  // first: a transfer that has ended has its head too
          if (!request.HasResponse()) {
            if (ended) break;
            continue;
          }
          file.resize(request.ContentLength().value_or(0));
        }
        const std::size_t n = request.Read(std::span(file).subspan(received));
        received += n;
        if (received == file.size() || (n == 0 && request.IsDone() && request.Available() == 0)) break;
      }
      if (file.empty() || received != file.size()) {
        state.SkipWithError("fetch failed");
        return;
      }
      benchmark::DoNotOptimize(file.data());
      inFlight.pop_front();
    }
  }
  state.counters["MiB/s"] =
      benchmark::Counter(static_cast<double>(set->size) * set->count / (1024.0 * 1024.0),
                         benchmark::Counter::kIsIterationInvariantRate);
  state.counters["passes/file"] =
      static_cast<double>(passes) / static_cast<double>(state.iterations()) / set->count;
}

void Register(const std::string& name, const FileSet* set) {
  const auto configure = [](benchmark::internal::Benchmark* b) {
    b->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Iterations(1)
        ->Repetitions(5)
        ->ReportAggregatesOnly(true);
  };
  configure(benchmark::RegisterBenchmark((name + "/Reference").c_str(), Reference, set));
  configure(benchmark::RegisterBenchmark((name + "/Engine").c_str(), Engine, set, 1));
  configure(benchmark::RegisterBenchmark((name + "/Engine4Ahead").c_str(), Engine, set, 4));
  configure(benchmark::RegisterBenchmark((name + "/Engine8Ahead").c_str(), Engine, set, 8));
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  curl_global_init(CURL_GLOBAL_DEFAULT);
  Fixture::Get();
  Register("Fetch50x4MiB", &kBig);
  Register("Fetch1000x4KiB", &kSmall);
  BenchSupport::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintRatios("wall time against libcurl one after another, same run (median; lower is better):");
  benchmark::Shutdown();
  return 0;
}

// The remote log console. "LogLine": the cost of one plain log line on the logging thread with the console
// open (the hook formats the line and puts it on the lock-free queue) against the same line with the console
// closed. "Delivery": lines through the queue and the sender thread to a listener on loopback, 1,000 per
// iteration until the listener has them all, against the same datagrams sent straight from the logging
// thread.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <thread>

#include <asio/io_context.hpp>
#include <asio/ip/udp.hpp>

#include "engine/Console.h"
#include "platform/DebugConsole.h"
#include "support/RatioReporter.h"

namespace {

constexpr int kBatch = 1000;
const std::string kLine = "[12:00:00]【Log】unit 42 reached its waypoint";

// Counts what arrives on a loopback port, on a thread of its own.
class Listener {
 public:
  Listener() : m_socket(m_io, asio::ip::udp::endpoint(asio::ip::make_address("127.0.0.1"), 0)) {
    m_socket.set_option(asio::socket_base::receive_buffer_size(4 << 20));
    m_thread = std::thread([this] {
      char data[2048];
      asio::ip::udp::endpoint sender;
      std::error_code error;
      while (!m_stop) {
        if (m_socket.receive_from(asio::buffer(data), sender, 0, error) > 0 && !error) ++m_received;
      }
    });
  }
  ~Listener() {
    m_stop = true;
    asio::io_context io;
    asio::ip::udp::socket wake(io, asio::ip::udp::v4());
    wake.send_to(asio::buffer("x", 1), m_socket.local_endpoint());
    m_thread.join();
  }
  int Port() const { return m_socket.local_endpoint().port(); }
  long Received() const { return m_received; }

 private:
  asio::io_context m_io;
  asio::ip::udp::socket m_socket;
  std::atomic<bool> m_stop{false};
  std::atomic<long> m_received{0};
  std::thread m_thread;
};

// False when datagrams were lost (nothing more came for a second).
bool WaitFor(const Listener& listener, long count) {
  long seen = listener.Received();
  auto quietSince = std::chrono::steady_clock::now();
  while (listener.Received() < count) {
    if (listener.Received() != seen) {
      seen = listener.Received();
      quietSince = std::chrono::steady_clock::now();
    } else if (std::chrono::steady_clock::now() - quietSince > std::chrono::seconds(1)) {
      return false;
    }
    std::this_thread::yield();
  }
  return true;
}

// Waits until nothing more arrives for 50 ms: whatever was queued has gone out (or was lost).
void Drain(const Listener& listener) {
  long seen = -1;
  while (listener.Received() != seen) {
    seen = listener.Received();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  Engine::Console::SetSink([](Engine::LogType, std::string_view, std::string_view) {});  // no terminal output
  Listener listener;

  benchmark::RegisterBenchmark("LogLine/Reference", [](benchmark::State& state) {
    for (auto _ : state) Engine::Console::Log("unit 42 reached its waypoint");
  })->Unit(benchmark::kNanosecond);
  benchmark::RegisterBenchmark(
      "LogLine/ConsoleOpen",
      [&listener](benchmark::State& state) {
        HarlGame::DebugConsole::OpenConsole("127.0.0.1", listener.Port());
        for (auto _ : state) Engine::Console::Log("unit 42 reached its waypoint");
        Drain(listener);  // after the timed loop: the queue empties before the next case
        HarlGame::DebugConsole::CloseConsole();
      })
      ->Unit(benchmark::kNanosecond)
      ->Iterations(200000);

  benchmark::RegisterBenchmark("Delivery/Reference", [&listener](benchmark::State& state) {
    asio::io_context io;
    asio::ip::udp::socket socket(io, asio::ip::udp::v4());
    const asio::ip::udp::endpoint to(asio::ip::make_address("127.0.0.1"),
                                     static_cast<unsigned short>(listener.Port()));
    for (auto _ : state) {
      const long target = listener.Received() + kBatch;
      for (int i = 0; i < kBatch; ++i) socket.send_to(asio::buffer(kLine), to);
      if (!WaitFor(listener, target)) state.SkipWithError("datagrams were lost");
    }
    state.counters["lines/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * kBatch, benchmark::Counter::kIsRate);
  })->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("Delivery/Console", [&listener](benchmark::State& state) {
    HarlGame::DebugConsole::OpenConsole("127.0.0.1", listener.Port());
    for (auto _ : state) {
      const long target = listener.Received() + kBatch;
      for (int i = 0; i < kBatch; ++i) Engine::Console::Log("unit 42 reached its waypoint");
      if (!WaitFor(listener, target)) state.SkipWithError("datagrams were lost");
    }
    state.counters["lines/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * kBatch, benchmark::Counter::kIsRate);
    HarlGame::DebugConsole::CloseConsole();
  })->Unit(benchmark::kMillisecond);

  BenchSupport::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintRatios("the remote console, as ratios of the same work without it (same run):");
  Engine::Console::SetSink(nullptr);
  benchmark::Shutdown();
  return 0;
}

// The network manager over loopback, each path against a bare blocking socket doing the same work in the
// same run (case "X/Reference" is the reference of the other cases "X/..."):
//   Receive  1,000,000 stream frames (2005, 16-byte body) from the development game server.
//            Reference:  recv() into a 100 KiB array until every byte is in.
//            NetManager: the I/O thread reassembles and queues them while the main thread runs OnUpdate
//                        pass after pass with no Network table (the messages are dropped); the stream is
//                        followed by an orderly close, so every frame has been queued once its end has.
//            QueueOnly:  the I/O thread alone: the main thread only watches the queue's length until every
//                        frame is in it, then drains it once.
//            Lua:        as NetManager, with Network.OnSocket reading each frame's sequence number.
//   Send     a burst of 50,000 frames (16-byte body) to a server that reads and discards them, timed until
//            it has read the last byte. Reference: the same bytes in one send(). NetManager: one
//            SendMessage per frame.
//   Echo     one 1003 -> 1004 round trip with the game server per iteration; median and 99th percentile.
//            Reference: send(), then recv() of the whole answer. NetManager: SendMessage, then the main
//            thread watches the queue until the answer is in it. Lua: OnUpdate passes until Network.OnSocket
//            has it.
// Every wait is bounded by a deadline; a case that misses it is reported as an error. The main thread yields
// between OnUpdate passes, as a host does other work between frames; back to back it would take the queue
// lock again before the I/O thread that waits for it could.
#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include "GameProtocol.h"
#include "GameServer.h"
#include "binding/LuaState.h"
#include "core/AppConst.h"
#include "net/ByteBuffer.h"
#include "net/NetEvent.h"
#include "net/NetManager.h"
#include "net/RegisterNet.h"
#include "net/TcpSocket.h"

namespace {

using Clock = std::chrono::steady_clock;
using HarlGame::AppConst;
using HarlGame::NetManager;
using HarlGame::Network::ByteBuffer;
using HarlServer::Bytes;

constexpr std::int32_t kStreamFrames = 1'000'000;
constexpr std::uint16_t kBodySize = 16;
constexpr std::size_t kStreamBytes = std::size_t{kStreamFrames} * (HarlServer::kServerHeaderSize + kBodySize);
constexpr int kSendFrames = 50'000;
constexpr int kEchoSamples = 10'000;
constexpr auto kDeadline = std::chrono::seconds(20);
constexpr std::uint16_t kDiscardedId = 1999;

double Seconds(Clock::duration d) {
  return std::chrono::duration<double>(d).count();
}

// A blocking IPv4 loopback TCP connection with no-delay, as the manager's socket has.
class BareSocket {
 public:
  explicit BareSocket(std::uint16_t port) : m_fd(::socket(AF_INET, SOCK_STREAM, 0)) {
    if (m_fd < 0) throw std::runtime_error("socket() failed");
    const int one = 1;
    ::setsockopt(m_fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(m_fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
      ::close(m_fd);
      throw std::runtime_error("connect() to port " + std::to_string(port) + " failed");
    }
  }
  ~BareSocket() { ::close(m_fd); }
  BareSocket(const BareSocket&) = delete;
  BareSocket& operator=(const BareSocket&) = delete;

  void SendAll(const std::uint8_t* data, std::size_t size) {
    while (size > 0) {
      const ssize_t n = ::send(m_fd, data, size, MSG_NOSIGNAL);
      if (n <= 0) throw std::runtime_error("send() failed");
      data += n;
      size -= static_cast<std::size_t>(n);
    }
  }
  void SendAll(const Bytes& bytes) { SendAll(bytes.data(), bytes.size()); }
  // Reads into `into` until `size` bytes have arrived in total (the array is overwritten each time).
  void RecvTotal(std::uint8_t* into, std::size_t capacity, std::size_t size) {
    for (std::size_t got = 0; got < size;) {
      const ssize_t n = ::recv(m_fd, into, std::min(capacity, size - got), 0);
      if (n <= 0) throw std::runtime_error("recv() failed or the server closed");
      got += static_cast<std::size_t>(n);
    }
  }

 private:
  int m_fd;
};

// Accepts one connection on a free loopback port and reads everything it sends, counting the bytes.
class DiscardServer {
 public:
  DiscardServer() : m_listener(::socket(AF_INET, SOCK_STREAM, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    if (m_listener < 0 || ::bind(m_listener, reinterpret_cast<const sockaddr*>(&address), length) != 0 ||
        ::listen(m_listener, 1) != 0 ||
        ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
      throw std::runtime_error("discard server: cannot listen on loopback");
    }
    m_port = ntohs(address.sin_port);
    m_thread = std::thread([this] { Serve(); });
  }
  // Returns once the client has closed its connection (or at once when none came).
  ~DiscardServer() {
    ::shutdown(m_listener, SHUT_RDWR);  // wakes an accept still waiting
    m_thread.join();
    ::close(m_listener);
  }
  DiscardServer(const DiscardServer&) = delete;
  DiscardServer& operator=(const DiscardServer&) = delete;

  std::uint16_t Port() const { return m_port; }
  std::uint64_t BytesIn() const { return m_bytesIn.load(std::memory_order_acquire); }

 private:
  void Serve() {
    const int peer = ::accept(m_listener, nullptr, nullptr);
    if (peer < 0) return;
    std::vector<std::uint8_t> chunk(256 * 1024);
    for (;;) {
      const ssize_t n = ::recv(peer, chunk.data(), chunk.size(), 0);
      if (n <= 0) break;
      m_bytesIn.fetch_add(static_cast<std::uint64_t>(n), std::memory_order_release);
    }
    ::close(peer);
  }

  int m_listener;
  std::uint16_t m_port = 0;
  std::atomic<std::uint64_t> m_bytesIn{0};
  std::thread m_thread;
};

// Polls `done` until it holds, yielding between looks; false when the deadline passed first.
template <class Done>
bool Until(Done&& done) {
  const auto deadline = Clock::now() + kDeadline;
  while (!done()) {
    if (Clock::now() > deadline) return false;
    std::this_thread::yield();
  }
  return true;
}

ByteBuffer Message(std::uint16_t id, const Bytes& body) {
  ByteBuffer buffer;
  buffer.WriteUShort(id);
  buffer.WriteByte(0);
  for (std::uint8_t byte : body) buffer.WriteByte(byte);
  return buffer;
}

Bytes StreamRequestBody() {
  return HarlServer::BodyWriter().I32(kStreamFrames).U16(kBodySize).Take();
}
Bytes EchoBody() {
  return Bytes(kBodySize, 0x5A);
}

// The game server, the manager (initialised once, heartbeat out of the way) and the scripts' Lua state.
class Fixture {
 public:
  static Fixture& Get() {
    static Fixture fixture;
    return fixture;
  }

  std::uint16_t GamePort() const { return m_server->Port(); }
  NetManager& Net() { return NetManager::instance(); }

  // Connects the manager and takes the 101 off the queue.
  bool Connect(std::uint16_t port) {
    m_ended = false;
    AppConst::SocketAddress = "127.0.0.1";
    AppConst::SocketPort = port;
    WithoutScripts();
    Net().SendConnect();
    const bool connected = Until([] { return NetManager::QueuedCount() > 0; }) &&
                           Net().Socket()->State() == HarlGame::Network::SocketState::StateConnected;
    Net().OnUpdate();
    return connected;
  }
  void Disconnect() {
    Net().SocketReset();
    Net().OnUpdate();
  }

  // Messages are dropped at delivery.
  void WithoutScripts() { NetManager::SetLuaEnvProvider(nullptr); }
  // Messages reach Network.OnSocket of `code`.
  void WithScripts(const char* code) {
    WithoutScripts();  // the manager lets go of the old state's function before that state goes
    m_lua = std::make_unique<Binding::LuaState>();
    HarlGame::RegisterNetForLua(*m_lua);
    m_lua->Run(code, "bench");
    NetManager::SetLuaEnvProvider([this] { return m_lua.get(); });
  }
  Binding::LuaState& Lua() { return *m_lua; }
  // The server has closed the connection, and the manager has queued its 103 (its listener runs first).
  bool Ended() const { return m_ended.load(); }

 private:
  void OnDisconnect(std::string) { m_ended = true; }

  Fixture() {
    HarlServer::GameServerOptions options;
    options.log = [](const std::string&) {};
    m_server = std::make_unique<HarlServer::GameServer>(options);
    m_server->Start();
    AppConst::heartbeat = 600'000;
    if (!Net().OnInit()) throw std::runtime_error("NetManager::OnInit failed");
    Net().Socket()->AddEventListener(
        HarlGame::Network::NetEvent::SocketDisconnect,
        HarlGame::Network::SocketFailureListener::Bind(this, &Fixture::OnDisconnect), this);
  }
  ~Fixture() {
    Net().OnDestroy();
    NetManager::SetLuaEnvProvider(nullptr);
    m_server->Stop();
  }

  std::unique_ptr<HarlServer::GameServer> m_server;
  std::unique_ptr<Binding::LuaState> m_lua;
  std::atomic<bool> m_ended{false};
};

void ReportFrames(benchmark::State& state, std::int64_t frames, Clock::duration total) {
  state.counters["frames/s"] = static_cast<double>(frames) / Seconds(total);
}

void ReceiveReference(benchmark::State& state) {
  Fixture& fixture = Fixture::Get();
  BareSocket socket(fixture.GamePort());
  const Bytes request = HarlServer::ClientFrameBytes(HarlServer::MsgId::CsCtrlStream, 0, StreamRequestBody());
  std::vector<std::uint8_t> array(HarlGame::Network::TcpSocket::MAX_READ);
  Clock::duration total{};
  for (auto _ : state) {
    const auto start = Clock::now();
    socket.SendAll(request);
    socket.RecvTotal(array.data(), array.size(), kStreamBytes);
    const auto elapsed = Clock::now() - start;
    state.SetIterationTime(Seconds(elapsed));
    total += elapsed;
  }
  ReportFrames(state, state.iterations() * kStreamFrames, total);
}

// The stream, then an orderly close: the end of the stream reaches the manager after the last frame.
void RequestStreamAndClose(NetManager& net) {
  net.SendMessage(Message(HarlServer::MsgId::CsCtrlStream, StreamRequestBody()));
  net.SendMessage(Message(HarlServer::MsgId::CsCtrlClose, {}));
}

// OnUpdate passes until the server's close after the stream has been queued, then the last pass.
bool DeliverUntilEnd(Fixture& fixture) {
  const bool ended = Until([&] {
    fixture.Net().OnUpdate();
    return fixture.Ended();
  });
  fixture.Net().OnUpdate();
  return ended;
}

void ReceiveNetManager(benchmark::State& state) {
  Fixture& fixture = Fixture::Get();
  Clock::duration total{};
  for (auto _ : state) {
    if (!fixture.Connect(fixture.GamePort())) return state.SkipWithError("connect failed");
    const auto start = Clock::now();
    RequestStreamAndClose(fixture.Net());
    const bool ended = DeliverUntilEnd(fixture);
    const auto elapsed = Clock::now() - start;
    if (!ended) {
      fixture.Disconnect();
      return state.SkipWithError("the stream did not end in time");
    }
    state.SetIterationTime(Seconds(elapsed));
    total += elapsed;
  }
  ReportFrames(state, state.iterations() * kStreamFrames, total);
}

// "queued/s" counts up to the last frame queued, "frames/s" up to the end of the drain.
void ReceiveQueueOnly(benchmark::State& state) {
  Fixture& fixture = Fixture::Get();
  if (!fixture.Connect(fixture.GamePort())) return state.SkipWithError("connect failed");
  const ByteBuffer request = Message(HarlServer::MsgId::CsCtrlStream, StreamRequestBody());
  Clock::duration total{}, queued{};
  for (auto _ : state) {
    const auto start = Clock::now();
    fixture.Net().SendMessage(request);
    // Sleeping between looks keeps the main thread off the queue lock while the I/O thread fills it.
    const bool all = Until([] {
      std::this_thread::sleep_for(std::chrono::microseconds(100));
      return NetManager::QueuedCount() >= static_cast<std::size_t>(kStreamFrames);
    });
    const auto allQueued = Clock::now();
    fixture.Net().OnUpdate();
    const auto elapsed = Clock::now() - start;
    if (!all) {
      fixture.Disconnect();
      return state.SkipWithError("the stream did not arrive in time");
    }
    state.SetIterationTime(Seconds(elapsed));
    total += elapsed;
    queued += allQueued - start;
  }
  fixture.Disconnect();
  ReportFrames(state, state.iterations() * kStreamFrames, total);
  state.counters["queued/s"] = static_cast<double>(state.iterations() * kStreamFrames) / Seconds(queued);
}

constexpr const char* kStreamScript = R"(
frames = 0
Network = {}
function Network.OnSocket(key, buffer)
  if key == 2005 then frames = buffer:ReadInt32() end
end
)";

void ReceiveLua(benchmark::State& state) {
  Fixture& fixture = Fixture::Get();
  Clock::duration total{};
  for (auto _ : state) {
    if (!fixture.Connect(fixture.GamePort())) return state.SkipWithError("connect failed");
    fixture.WithScripts(kStreamScript);
    const auto start = Clock::now();
    RequestStreamAndClose(fixture.Net());
    const bool ended = DeliverUntilEnd(fixture);
    const auto elapsed = Clock::now() - start;
    fixture.WithoutScripts();
    if (!ended) {
      fixture.Disconnect();
      return state.SkipWithError("the stream did not end in time");
    }
    if (fixture.Lua().GetGlobal<int>("frames") != kStreamFrames)
      return state.SkipWithError("the scripts did not see every frame");
    state.SetIterationTime(Seconds(elapsed));
    total += elapsed;
  }
  ReportFrames(state, state.iterations() * kStreamFrames, total);
}

void ReportSent(benchmark::State& state, Clock::duration total) {
  state.counters["msgs/s"] = static_cast<double>(state.iterations() * kSendFrames) / Seconds(total);
}

void SendReference(benchmark::State& state) {
  DiscardServer server;
  const Bytes frame = HarlServer::ClientFrameBytes(kDiscardedId, 0, EchoBody());
  Bytes burst;
  for (int i = 0; i < kSendFrames; ++i) burst.insert(burst.end(), frame.begin(), frame.end());
  Clock::duration total{};
  {
    BareSocket socket(server.Port());
    std::uint64_t expected = 0;
    for (auto _ : state) {
      const auto start = Clock::now();
      socket.SendAll(burst);
      expected += burst.size();
      const bool all = Until([&] { return server.BytesIn() >= expected; });
      const auto elapsed = Clock::now() - start;
      if (!all) return state.SkipWithError("the server did not read every frame in time");
      state.SetIterationTime(Seconds(elapsed));
      total += elapsed;
    }
  }
  ReportSent(state, total);
}

void SendNetManager(benchmark::State& state) {
  Fixture& fixture = Fixture::Get();
  DiscardServer server;
  if (!fixture.Connect(server.Port())) return state.SkipWithError("connect failed");
  const ByteBuffer message = Message(kDiscardedId, EchoBody());
  const std::uint64_t frameSize = static_cast<std::uint64_t>(message.Position()) + 2;
  Clock::duration total{};
  std::uint64_t expected = 0;
  for (auto _ : state) {
    const auto start = Clock::now();
    for (int i = 0; i < kSendFrames; ++i) fixture.Net().SendMessage(message);
    expected += kSendFrames * frameSize;
    const bool all = Until([&] { return server.BytesIn() >= expected; });
    const auto elapsed = Clock::now() - start;
    if (!all) {
      fixture.Disconnect();
      return state.SkipWithError("the server did not read every frame in time");
    }
    state.SetIterationTime(Seconds(elapsed));
    total += elapsed;
  }
  fixture.Disconnect();
  ReportSent(state, total);
}

// Median and 99th percentile of the round trips, in microseconds.
void ReportLatency(benchmark::State& state, std::vector<double>& samples) {
  if (samples.empty()) return;
  std::sort(samples.begin(), samples.end());
  const auto at = [&](double q) { return samples[static_cast<std::size_t>(q * (samples.size() - 1))] * 1e6; };
  state.counters["p50_us"] = at(0.5);
  state.counters["p99_us"] = at(0.99);
}

void EchoReference(benchmark::State& state) {
  Fixture& fixture = Fixture::Get();
  BareSocket socket(fixture.GamePort());
  const Bytes frame = HarlServer::ClientFrameBytes(HarlServer::MsgId::CsEcho, 0, EchoBody());
  std::array<std::uint8_t, HarlServer::kServerHeaderSize + kBodySize> answer{};
  std::vector<double> samples;
  samples.reserve(kEchoSamples);
  for (auto _ : state) {
    const auto start = Clock::now();
    socket.SendAll(frame);
    socket.RecvTotal(answer.data(), answer.size(), answer.size());
    const double seconds = Seconds(Clock::now() - start);
    state.SetIterationTime(seconds);
    samples.push_back(seconds);
  }
  ReportLatency(state, samples);
}

void EchoNetManager(benchmark::State& state) {
  Fixture& fixture = Fixture::Get();
  if (!fixture.Connect(fixture.GamePort())) return state.SkipWithError("connect failed");
  const ByteBuffer message = Message(HarlServer::MsgId::CsEcho, EchoBody());
  std::vector<double> samples;
  samples.reserve(kEchoSamples);
  for (auto _ : state) {
    const auto start = Clock::now();
    fixture.Net().SendMessage(message);
    const bool answered = Until([] { return NetManager::QueuedCount() > 0; });
    const double seconds = Seconds(Clock::now() - start);
    fixture.Net().OnUpdate();
    if (!answered) {
      fixture.Disconnect();
      return state.SkipWithError("no echo in time");
    }
    state.SetIterationTime(seconds);
    samples.push_back(seconds);
  }
  fixture.Disconnect();
  ReportLatency(state, samples);
}

constexpr const char* kEchoScript = R"(
echoes = 0
Network = {}
function Network.OnSocket(key, buffer)
  if key == 1004 then echoes = echoes + 1 end
end
)";

void EchoLua(benchmark::State& state) {
  Fixture& fixture = Fixture::Get();
  if (!fixture.Connect(fixture.GamePort())) return state.SkipWithError("connect failed");
  fixture.WithScripts(kEchoScript);
  const ByteBuffer message = Message(HarlServer::MsgId::CsEcho, EchoBody());
  std::vector<double> samples;
  samples.reserve(kEchoSamples);
  int echoes = 0;
  for (auto _ : state) {
    const auto start = Clock::now();
    fixture.Net().SendMessage(message);
    ++echoes;
    const bool answered = Until([&] {
      fixture.Net().OnUpdate();
      return fixture.Lua().GetGlobal<int>("echoes") == echoes;
    });
    const double seconds = Seconds(Clock::now() - start);
    if (!answered) {
      fixture.Disconnect();
      return state.SkipWithError("no echo reached the scripts in time");
    }
    state.SetIterationTime(seconds);
    samples.push_back(seconds);
  }
  fixture.Disconnect();
  fixture.WithoutScripts();
  ReportLatency(state, samples);
}

}  // namespace

BENCHMARK(ReceiveReference)->Name("Receive/Reference")->UseManualTime()->Iterations(1)->Repetitions(5);
BENCHMARK(ReceiveNetManager)->Name("Receive/NetManager")->UseManualTime()->Iterations(1)->Repetitions(5);
BENCHMARK(ReceiveQueueOnly)->Name("Receive/QueueOnly")->UseManualTime()->Iterations(1)->Repetitions(5);
BENCHMARK(ReceiveLua)->Name("Receive/Lua")->UseManualTime()->Iterations(1)->Repetitions(5);
BENCHMARK(SendReference)->Name("Send/Reference")->UseManualTime()->Iterations(1)->Repetitions(5);
BENCHMARK(SendNetManager)->Name("Send/NetManager")->UseManualTime()->Iterations(1)->Repetitions(5);
BENCHMARK(EchoReference)->Name("Echo/Reference")->UseManualTime()->Iterations(kEchoSamples);
BENCHMARK(EchoNetManager)->Name("Echo/NetManager")->UseManualTime()->Iterations(kEchoSamples);
BENCHMARK(EchoLua)->Name("Echo/Lua")->UseManualTime()->Iterations(kEchoSamples);

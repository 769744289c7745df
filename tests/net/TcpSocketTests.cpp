// TcpSocket over real loopback sockets (IPv4 and ::1) against the development game server run in-process.
#include "net/TcpSocket.h"

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <future>
#include <memory>
#include <mutex>

#include <gtest/gtest.h>

#include "GameServer.h"
#include "NetTestSupport.h"
#include "core/ILogHandler.h"
#include "core/Logger.h"
#include "net/NetHelper.h"
#include "support/Wait.h"

namespace HarlGame::Network {
namespace {

using HarlServer::GameServer;
using HarlServer::GameServerOptions;
namespace MsgId = HarlServer::MsgId;
using Testing::Bytes;
using TestSupport::WaitFor;

constexpr int kTimeoutMs = 5000;

class LogCapture : public Core::ILogHandler {
 public:
  void Log(Core::LogLevel level, std::string_view line) override {
    // The text after "LEVEL|time stamp|".
    const std::size_t first = line.find('|');
    const std::size_t second = line.find('|', first + 1);
    std::lock_guard lock(m_mutex);
    m_lines.emplace_back(level, std::string(line.substr(second + 1)));
  }
  bool Has(Core::LogLevel level, const std::string& text) {
    std::lock_guard lock(m_mutex);
    for (const auto& [l, t] : m_lines) {
      if (l == level && t == text) return true;
    }
    return false;
  }
  std::size_t Count() {
    std::lock_guard lock(m_mutex);
    return m_lines.size();
  }

 private:
  std::mutex m_mutex;
  std::vector<std::pair<Core::LogLevel, std::string>> m_lines;
};

struct Event {
  std::string name;
  std::string text;  // a failure's message, or the bytes of a send
};

// Listens to every event of a socket and keeps what arrived, in order. Declare it before the socket: the
// socket's I/O threads may call it until the socket is destroyed.
class EventRecorder {
 public:
  void Attach(TcpSocket& socket) {
    for (const std::string& name : {NetEvent::SocketExceptionConnect, NetEvent::SocketExceptionRead,
                                    NetEvent::SocketExceptionWrite, NetEvent::SocketDisconnect}) {
      socket.AddEventListener(
          name, SocketFailureListener::Unique([this, name](std::string text) { Add(name, text); }), this);
    }
    socket.AddEventListener(NetEvent::SocketConnect,
                            SocketConnectListener::Unique([this] { Add(NetEvent::SocketConnect, ""); }),
                            this);
    socket.AddEventListener(
        NetEvent::SocketReceiveData,
        SocketReceiveListener::Unique([this](std::span<const std::uint8_t> bytes, int count) {
          EXPECT_EQ(bytes.size(), static_cast<std::size_t>(TcpSocket::MAX_READ));
          std::lock_guard lock(m_mutex);
          m_received.insert(m_received.end(), bytes.begin(), bytes.begin() + count);
          ++m_receives;
        }),
        this);
    socket.AddEventListener(NetEvent::SocketSendData,
                            SocketSendListener::Unique([this](const Bytes& bytes, int offset, int size) {
                              // The frame as the event shows it: sends gathered into one write share its
                              // array.
                              Add(NetEvent::SocketSendData,
                                  std::string(bytes.begin() + offset, bytes.begin() + offset + size));
                            }),
                            this);
  }

  std::vector<Event> Events() {
    std::lock_guard lock(m_mutex);
    return m_events;
  }
  std::size_t Count(const std::string& name) {
    std::lock_guard lock(m_mutex);
    return static_cast<std::size_t>(
        std::count_if(m_events.begin(), m_events.end(), [&](const Event& e) { return e.name == name; }));
  }
  // The message of the first event of this name, once it has arrived.
  std::string WaitForText(const std::string& name) {
    std::string text;
    EXPECT_TRUE(WaitFor([&] {
      std::lock_guard lock(m_mutex);
      for (const Event& e : m_events) {
        if (e.name == name) {
          text = e.text;
          return true;
        }
      }
      return false;
    })) << "no "
        << name;
    return text;
  }
  Bytes Received() {
    std::lock_guard lock(m_mutex);
    return m_received;
  }
  std::size_t Receives() {
    std::lock_guard lock(m_mutex);
    return m_receives;
  }
  void Clear() {
    std::lock_guard lock(m_mutex);
    m_events.clear();
    m_received.clear();
    m_receives = 0;
  }

 private:
  void Add(const std::string& name, const std::string& text) {
    std::lock_guard lock(m_mutex);
    m_events.push_back({name, text});
  }

  std::mutex m_mutex;
  std::vector<Event> m_events;
  Bytes m_received;
  std::size_t m_receives = 0;
};

GameServerOptions Quiet(const std::string& host) {
  GameServerOptions options;
  options.host = host;
  options.log = [](const std::string&) {};
  return options;
}

class TcpSocketTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_log = std::make_shared<LogCapture>();
    Core::Logger::SetLogHandler(m_log);
  }

  // Connects and waits until the server has accepted too (the client's connect completes first).
  void Connect(TcpSocket& socket, EventRecorder& events, GameServer& server) {
    const std::uint64_t accepted = server.Stats().connections;
    ASSERT_TRUE(socket.ConnectSocket("127.0.0.1", server.Port(), kTimeoutMs));
    events.WaitForText(NetEvent::SocketConnect);
    ASSERT_EQ(socket.State(), SocketState::StateConnected);
    ASSERT_TRUE(WaitFor([&] { return server.Stats().connections > accepted; }));
  }

  std::shared_ptr<LogCapture> m_log;
};

class TcpSocketFamilyTest : public TcpSocketTest, public ::testing::WithParamInterface<const char*> {};

INSTANTIATE_TEST_SUITE_P(Loopback, TcpSocketFamilyTest, ::testing::Values("127.0.0.1", "::1"));

TEST_P(TcpSocketFamilyTest, ConnectsSendsInOrderAndReceives) {
  const std::string host = GetParam();
  auto options = Quiet(host);
  options.recordFrames = true;
  GameServer server(options);
  server.Start();

  EventRecorder events;
  TcpSocket socket;
  events.Attach(socket);
  ASSERT_TRUE(socket.ConnectSocket(host, server.Port(), kTimeoutMs));
  const SocketState started = socket.State();
  EXPECT_TRUE(started == SocketState::StateConnecting || started == SocketState::StateConnected);
  events.WaitForText(NetEvent::SocketConnect);
  EXPECT_EQ(socket.State(), SocketState::StateConnected);
  EXPECT_EQ(m_log->Has(Core::LogLevel::ERROR,
                       "socket use addr ipV6: ::1, IP count:1 AddressFamily[InterNetworkV6]"),
            host == "::1");

  socket.Send({0x00, 0x00, 0x27, 0x10, 0x00});
  constexpr int kEchoes = 300;
  for (int i = 0; i < kEchoes; ++i) {
    socket.Send(HarlServer::ClientFrameBytes(
        MsgId::CsEcho, 0, Bytes{static_cast<std::uint8_t>(i >> 8), static_cast<std::uint8_t>(i)}));
  }
  // A slice of a larger array: only the frame between the guard bytes goes out.
  Bytes framed = HarlServer::ClientFrameBytes(MsgId::CsEcho, 0, Bytes{0xAB});
  framed.insert(framed.begin(), 0xEE);
  framed.push_back(0xEE);
  socket.Send(framed, 1, static_cast<int>(framed.size()) - 2);

  Bytes expected;
  for (int i = 0; i < kEchoes; ++i) {
    HarlServer::AppendServerFrame(expected, MsgId::ScEcho,
                                  Bytes{static_cast<std::uint8_t>(i >> 8), static_cast<std::uint8_t>(i)});
  }
  HarlServer::AppendServerFrame(expected, MsgId::ScEcho, Bytes{0xAB});
  ASSERT_TRUE(WaitFor([&] { return events.Received().size() >= expected.size(); }));
  EXPECT_EQ(events.Received(), expected);

  EXPECT_EQ(server.Stats().heartbeats, 1u);
  const auto frames = server.TakeFrames();
  ASSERT_EQ(frames.size(), kEchoes + 2u);
  for (int i = 0; i < kEchoes; ++i) {
    ASSERT_EQ(frames[i + 1].frame.body,
              (Bytes{static_cast<std::uint8_t>(i >> 8), static_cast<std::uint8_t>(i)}));
  }
  const auto all = events.Events();
  ASSERT_GE(all.size(), 2u);
  EXPECT_EQ(all[1].name, NetEvent::SocketSendData);
  EXPECT_EQ(all[1].text, std::string("\x00\x00\x27\x10\x00", 5));
  EXPECT_EQ(all.back().text, std::string(framed.begin() + 1, framed.end() - 1));
  EXPECT_EQ(events.Count(NetEvent::SocketSendData), kEchoes + 2u);

  socket.Close();
  EXPECT_EQ(socket.State(), SocketState::StateInit);
  EXPECT_TRUE(WaitFor([&] { return server.Stats().open == 0; }));
}

// Sends made while the socket is busy with an earlier one go out together, in order: their SocketSendData
// events show them side by side in one array (before, each was a write of its own).
TEST_F(TcpSocketTest, SendsMadeWhileBusyAreGatheredInOrder) {
  auto options = Quiet("127.0.0.1");
  options.recordFrames = true;
  GameServer server(options);
  server.Start();
  EventRecorder events;
  TcpSocket socket;
  events.Attach(socket);
  std::promise<void> burstQueued;
  std::shared_future<void> queued = burstQueued.get_future().share();
  std::mutex mutex;
  std::vector<std::pair<const std::uint8_t*, int>> sends;  // array and offset of each
  socket.AddEventListener(NetEvent::SocketSendData,
                          SocketSendListener::Unique([&](const Bytes& bytes, int offset, int) {
                            bool first = false;
                            {
                              std::lock_guard lock(mutex);
                              first = sends.empty();
                              sends.emplace_back(bytes.data(), offset);
                            }
                            // Holds the socket busy with the first send until the burst is queued.
                            if (first) {
                              EXPECT_EQ(queued.wait_for(std::chrono::seconds(10)), std::future_status::ready);
                            }
                          }),
                          &mutex);
  Connect(socket, events, server);
  constexpr int kBurst = 50;
  const auto echo = [](int i) { return Bytes{static_cast<std::uint8_t>(i)}; };
  for (int i = 0; i <= kBurst; ++i) {
    socket.Send(HarlServer::ClientFrameBytes(MsgId::CsEcho, 0, echo(i)));
    if (i == 0) {
      ASSERT_TRUE(WaitFor([&] {
        std::lock_guard lock(mutex);
        return !sends.empty();
      }));
    }
  }
  burstQueued.set_value();
  ASSERT_TRUE(WaitFor([&] { return server.Stats().framesIn == kBurst + 1u; }));
  const auto frames = server.TakeFrames();
  for (int i = 0; i <= kBurst; ++i) EXPECT_EQ(frames[i].frame.body, echo(i)) << i;
  std::lock_guard lock(mutex);
  ASSERT_EQ(sends.size(), kBurst + 1u);
  const int frameSize = static_cast<int>(HarlServer::ClientFrameBytes(MsgId::CsEcho, 0, echo(0)).size());
  for (int i = 1; i <= kBurst; ++i) {
    EXPECT_EQ(sends[i].first, sends[1].first) << i;
    EXPECT_EQ(sends[i].second, (i - 1) * frameSize) << i;
  }
}

TEST_P(TcpSocketFamilyTest, RefusedConnectReportsAndNeedsCloseBeforeTheNextTry) {
  const std::string host = GetParam();
  // A bound port that does not listen refuses connections, and nobody else can take it meanwhile.
  asio::io_context io;
  asio::ip::tcp::acceptor reserved(io);
  const asio::ip::tcp::endpoint endpoint(asio::ip::make_address(host), 0);
  reserved.open(endpoint.protocol());
  reserved.bind(endpoint);
  const std::uint16_t port = reserved.local_endpoint().port();

  EventRecorder events;
  TcpSocket socket;
  events.Attach(socket);
  ASSERT_TRUE(socket.ConnectSocket(host, port, kTimeoutMs));
  const std::string expected =
      "NetSocketExceptionConnect Socket failed: ConnectionRefused Connection refused";
  EXPECT_EQ(events.WaitForText(NetEvent::SocketExceptionConnect), expected);
  EXPECT_EQ(socket.State(), SocketState::StateSocketError);
  EXPECT_TRUE(m_log->Has(Core::LogLevel::ERROR, expected));

  EXPECT_FALSE(socket.ConnectSocket(host, port, kTimeoutMs));
  EXPECT_TRUE(m_log->Has(Core::LogLevel::ERROR, "socket is connectting now..."));
  socket.Close();
  EXPECT_EQ(socket.State(), SocketState::StateInit);
  events.Clear();
  EXPECT_TRUE(socket.ConnectSocket(host, port, kTimeoutMs));
  EXPECT_EQ(events.WaitForText(NetEvent::SocketExceptionConnect), expected);
}

TEST_F(TcpSocketTest, SecondConnectWhileTheFirstRunsIsRefused) {
  GameServer server(Quiet("127.0.0.1"));
  server.Start();
  EventRecorder events;
  TcpSocket socket;
  events.Attach(socket);
  ASSERT_TRUE(socket.ConnectSocket("127.0.0.1", server.Port(), kTimeoutMs));
  EXPECT_FALSE(socket.ConnectSocket("127.0.0.1", server.Port(), kTimeoutMs));
  EXPECT_TRUE(m_log->Has(Core::LogLevel::ERROR, "socket is connectting now..."));
  events.WaitForText(NetEvent::SocketConnect);
  EXPECT_EQ(socket.State(), SocketState::StateConnected);
  EXPECT_FALSE(socket.ConnectSocket("127.0.0.1", server.Port(), kTimeoutMs));
  EXPECT_TRUE(WaitFor([&] { return server.Stats().connections == 1; }));
  EXPECT_EQ(events.Count(NetEvent::SocketConnect), 1u);
  EXPECT_EQ(events.Count(NetEvent::SocketExceptionConnect), 0u);
}

// Resolution fails through the socket's own resolver: no query leaves the machine.
TEST_F(TcpSocketTest, UnresolvableNameAndBadPortFailAtOnce) {
  EventRecorder events;
  TcpSocket socket([](const std::string&, std::error_code& error) {
    error = asio::error::host_not_found;
    return std::vector<asio::ip::address>{};
  });
  events.Attach(socket);
  EXPECT_FALSE(socket.ConnectSocket("game.example", 7000, kTimeoutMs));
  EXPECT_EQ(socket.State(), SocketState::StateSocketError);
  const std::string expected = "NetSocketExceptionConnect Socket failed: HostNotFound " +
                               std::error_code(asio::error::host_not_found).message();
  EXPECT_EQ(events.WaitForText(NetEvent::SocketExceptionConnect), expected);
  EXPECT_TRUE(m_log->Has(Core::LogLevel::ERROR, expected));

  socket.Close();
  events.Clear();
  EXPECT_FALSE(socket.ConnectSocket("127.0.0.1", 70000, kTimeoutMs));
  EXPECT_EQ(events.WaitForText(NetEvent::SocketExceptionConnect),
            "NetSocketExceptionConnect Socket failed: SocketError port 70000 is outside 0..65535");
}

// A failure found inside ConnectSocket belongs to that attempt: once the owner has closed it, it neither
// reaches nor changes the next connection (before, it could fail the next one and leave it half open).
TEST_F(TcpSocketTest, AFailureInsideConnectSocketStaysWithItsConnection) {
  GameServer server(Quiet("127.0.0.1"));
  server.Start();
  EventRecorder events;
  TcpSocket socket;
  events.Attach(socket);
  for (int round = 0; round < 50; ++round) {
    events.Clear();
    EXPECT_FALSE(socket.ConnectSocket("127.0.0.1", 70000, kTimeoutMs));
    socket.Close();
    const std::size_t failuresBeforeClose = events.Count(NetEvent::SocketExceptionConnect);
    Connect(socket, events, server);
    EXPECT_EQ(events.Count(NetEvent::SocketExceptionConnect), failuresBeforeClose) << "round " << round;
    EXPECT_EQ(socket.State(), SocketState::StateConnected) << "round " << round;
    socket.Close();
  }
}

TEST_F(TcpSocketTest, PeerCloseAndPeerReset) {
  GameServer server(Quiet("127.0.0.1"));
  server.Start();
  EventRecorder events;
  TcpSocket socket;
  events.Attach(socket);

  Connect(socket, events, server);
  server.CloseAll();
  EXPECT_EQ(events.WaitForText(NetEvent::SocketDisconnect), "Read Socket failed: Shutdown  close by peer.");
  EXPECT_EQ(socket.State(), SocketState::StateShutDown);
  EXPECT_TRUE(m_log->Has(Core::LogLevel::ERROR, "Read Socket failed: Shutdown  close by peer."));
  socket.Close();
  EXPECT_EQ(socket.State(), SocketState::StateInit);

  events.Clear();
  Connect(socket, events, server);
  server.ResetAll();
  EXPECT_EQ(events.WaitForText(NetEvent::SocketExceptionRead),
            "NetSocketExceptionRead Socket failed: ConnectionReset Connection reset by peer");
  EXPECT_EQ(socket.State(), SocketState::StateSocketError);
  socket.Close();
  // A reset connection is no longer connected, so its shutdown fails and is logged.
  EXPECT_TRUE(WaitFor([&] {
    return m_log->Has(Core::LogLevel::ERROR, "Shutdown Exception! Transport endpoint is not connected");
  }));
}

TEST_F(TcpSocketTest, SendAndCloseWithoutConnection) {
  GameServer server(Quiet("127.0.0.1"));
  EventRecorder events;
  TcpSocket socket;
  events.Attach(socket);
  socket.Close();
  EXPECT_EQ(socket.State(), SocketState::StateInit);
  EXPECT_EQ(m_log->Count(), 0u);

  socket.Send({0x00, 0x00, 0x27, 0x10, 0x00});
  EXPECT_TRUE(
      m_log->Has(Core::LogLevel::ERROR, "Send Socket failed: socket is null or  state != StateConnected"));

  // Events come in order on one strand: once the connect event is in, a send event would be too.
  server.Start();
  Connect(socket, events, server);
  ASSERT_EQ(events.Events().size(), 1u);
  EXPECT_EQ(server.Stats().bytesIn, 0u);
}

TEST_F(TcpSocketTest, ListenerFailureIsReportedAsAReadFailure) {
  GameServer server(Quiet("127.0.0.1"));
  server.Start();
  EventRecorder events;
  TcpSocket socket;
  events.Attach(socket);
  socket.AddEventListener(NetEvent::SocketReceiveData,
                          SocketReceiveListener::Unique(
                              [](std::span<const std::uint8_t>, int) { throw std::runtime_error("boom"); }));
  Connect(socket, events, server);
  server.Push(MsgId::ScPush, {1});
  EXPECT_EQ(events.WaitForText(NetEvent::SocketExceptionRead),
            "NetSocketExceptionRead Socket failed: SocketError boom");
  EXPECT_EQ(socket.State(), SocketState::StateSocketError);
}

// Close on the owner's thread while receive completions stream in on the I/O threads, at many moments:
// once Close has returned, no listener runs (before, the delivery in progress could still finish after it).
TEST_F(TcpSocketTest, CloseRacingReceivesRaisesNothingLate) {
  GameServer server(Quiet("127.0.0.1"));
  server.Start();
  std::atomic<bool> closed{false};
  std::atomic<int> lateReceives{0};
  EventRecorder events;
  TcpSocket socket;
  events.Attach(socket);
  socket.AddEventListener(NetEvent::SocketReceiveData,
                          SocketReceiveListener::Unique([&](std::span<const std::uint8_t>, int) {
                            if (closed.load()) ++lateReceives;
                          }));

  for (int round = 0; round < 20; ++round) {
    events.Clear();
    closed = false;
    lateReceives = 0;
    Connect(socket, events, server);
    socket.Send(HarlServer::ClientFrameBytes(MsgId::CsCtrlStream, 0,
                                             HarlServer::BodyWriter().I32(200000).U16(16).Take()));
    const std::size_t receivesBeforeClose = static_cast<std::size_t>(round % 5) + 1;
    ASSERT_TRUE(WaitFor([&] { return events.Receives() >= receivesBeforeClose; }));
    socket.Close();
    closed = true;  // Close is a barrier: no listener of the closed connection runs from here on
    EXPECT_EQ(socket.State(), SocketState::StateInit);

    // The next connection's connect event comes after everything the closed one could still raise.
    ASSERT_TRUE(socket.ConnectSocket("127.0.0.1", server.Port(), kTimeoutMs));
    ASSERT_TRUE(WaitFor([&] { return events.Count(NetEvent::SocketConnect) == 2; }));
    EXPECT_EQ(lateReceives.load(), 0) << "round " << round;
    for (const Event& e : events.Events()) {
      EXPECT_TRUE(e.name == NetEvent::SocketConnect || e.name == NetEvent::SocketSendData)
          << e.name << " " << e.text;
    }
    socket.Close();
  }
}

// Close while a listener is running: it returns only after that listener has (before, it returned at once
// and the listener went on using what its owner was about to release).
TEST_F(TcpSocketTest, CloseWaitsForTheListenerThatIsRunning) {
  GameServer server(Quiet("127.0.0.1"));
  server.Start();
  std::mutex mutex;
  std::condition_variable changed;
  bool entered = false;
  bool inListener = false;
  EventRecorder events;
  TcpSocket socket;
  events.Attach(socket);
  socket.AddEventListener(NetEvent::SocketReceiveData,
                          SocketReceiveListener::Unique([&](std::span<const std::uint8_t>, int) {
                            std::unique_lock lock(mutex);
                            if (entered) return;
                            entered = inListener = true;
                            changed.notify_all();
                            // Long enough for a Close that does not wait to return meanwhile.
                            changed.wait_for(lock, std::chrono::milliseconds(300));
                            inListener = false;
                          }));
  Connect(socket, events, server);
  server.Push(MsgId::ScPush, {1});
  {
    std::unique_lock lock(mutex);
    ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(10), [&] { return entered; }));
  }
  socket.Close();
  std::lock_guard lock(mutex);
  EXPECT_FALSE(inListener);
}

TEST_F(TcpSocketTest, CloseFromInsideAReceiveListener) {
  GameServer server(Quiet("127.0.0.1"));
  server.Start();
  std::atomic<int> receives{0};
  EventRecorder events;
  TcpSocket socket;
  events.Attach(socket);
  socket.AddEventListener(NetEvent::SocketReceiveData,
                          SocketReceiveListener::Unique([&](std::span<const std::uint8_t>, int) {
                            if (++receives == 1) socket.Close();
                          }));
  Connect(socket, events, server);
  socket.Send(HarlServer::ClientFrameBytes(MsgId::CsCtrlStream, 0,
                                           HarlServer::BodyWriter().I32(100000).U16(16).Take()));
  ASSERT_TRUE(WaitFor([&] { return socket.State() == SocketState::StateInit; }));
  EXPECT_TRUE(WaitFor([&] { return server.Stats().open == 0; }));
  const std::size_t failures =
      events.Count(NetEvent::SocketDisconnect) + events.Count(NetEvent::SocketExceptionRead);
  events.Clear();
  Connect(socket, events, server);
  EXPECT_EQ(receives.load(), 1);
  EXPECT_EQ(failures, 0u);
}

// A listener whose accept queue is full: the kernel drops further connection requests, so a connect to it
// neither succeeds nor fails, like an address on a network that does not carry its family.
class UnansweredPort {
 public:
  // Listens on `host` at `port` (0: any); false when that port is taken there.
  bool Listen(const std::string& host, std::uint16_t port) {
    const asio::ip::tcp::endpoint endpoint(asio::ip::make_address(host), port);
    std::error_code ec;
    m_listener.open(endpoint.protocol(), ec);
    if (!ec && endpoint.protocol() == asio::ip::tcp::v6()) m_listener.set_option(asio::ip::v6_only(true), ec);
    if (!ec) m_listener.bind(endpoint, ec);
    if (!ec) m_listener.listen(0, ec);
    if (ec) return false;
    m_filler.connect(m_listener.local_endpoint());  // takes the one place in the accept queue
    return true;
  }
  std::uint16_t Port() const { return m_listener.local_endpoint().port(); }

 private:
  asio::io_context m_io;
  asio::ip::tcp::acceptor m_listener{m_io};
  asio::ip::tcp::socket m_filler{m_io};
};

TcpSocket::Resolver Resolves(std::vector<std::string> addresses) {
  return [addresses](const std::string&, std::error_code&) {
    std::vector<asio::ip::address> resolved;
    for (const std::string& address : addresses) resolved.push_back(asio::ip::make_address(address));
    return resolved;
  };
}

// A name with an IPv6 address that never answers and an IPv4 one that does connects over IPv4 (before,
// only the IPv6 addresses were tried, with no deadline: about two minutes of kernel retries).
TEST_F(TcpSocketTest, FallsBackToIPv4WhenIPv6DoesNotAnswer) {
  GameServer server(Quiet("127.0.0.1"));
  server.Start();
  UnansweredPort unanswered;
  if (!unanswered.Listen("::1", server.Port())) GTEST_SKIP() << "no IPv6 loopback, or its port is taken";

  EventRecorder events;
  TcpSocket socket(Resolves({"::1", "127.0.0.1"}));
  events.Attach(socket);
  ASSERT_TRUE(socket.ConnectSocket("dual.example", server.Port(), kTimeoutMs));
  EXPECT_TRUE(m_log->Has(Core::LogLevel::ERROR,
                         "socket use addr ipV6: dual.example, IP count:1 AddressFamily[InterNetworkV6]"));
  events.WaitForText(NetEvent::SocketConnect);
  EXPECT_EQ(socket.State(), SocketState::StateConnected);
  EXPECT_TRUE(WaitFor([&] { return server.Stats().connections == 1; }));
  EXPECT_EQ(events.Count(NetEvent::SocketExceptionConnect), 0u);
}

// No address answers: the connect gives up after its time-out with the connect failure.
TEST_F(TcpSocketTest, AConnectThatNobodyAnswersTimesOut) {
  UnansweredPort unanswered;
  ASSERT_TRUE(unanswered.Listen("127.0.0.1", 0));
  EventRecorder events;
  TcpSocket socket;
  events.Attach(socket);
  ASSERT_TRUE(socket.ConnectSocket("127.0.0.1", unanswered.Port(), 300));
  EXPECT_EQ(events.WaitForText(NetEvent::SocketExceptionConnect),
            "NetSocketExceptionConnect Socket failed: TimedOut  timeout: " +
                std::error_code(asio::error::timed_out).message());
  EXPECT_EQ(socket.State(), SocketState::StateSocketError);
  socket.Close();
  EXPECT_EQ(socket.State(), SocketState::StateInit);
}

// A peer that accepts and never reads. Past the send-queue bound, or past the write deadline, the
// connection fails with a write failure (before, the queue grew without end and nobody was told).
TEST_F(TcpSocketTest, APeerThatDoesNotReadFailsTheWrites) {
  struct Case {
    std::size_t queueLimit;
    int timeoutMs;
    std::string failure;
  };
  const std::vector<Case> cases = {
      {std::size_t{256} << 10, 60000,
       "NetSocketExceptionWrite Socket failed: NoBufferSpaceAvailable more than 262144 bytes wait to be "
       "sent: the peer does not read"},
      {std::size_t{1} << 30, 300,
       "NetSocketExceptionWrite Socket failed: TimedOut  timeout: a write did not finish within 300 ms"},
  };
  for (const Case& c : cases) {
    asio::io_context io;
    asio::ip::tcp::acceptor acceptor(io, {asio::ip::make_address("127.0.0.1"), 0});
    acceptor.set_option(asio::socket_base::receive_buffer_size(4096));
    EventRecorder events;
    TcpSocket socket;
    socket.SetSendQueueLimit(c.queueLimit);
    events.Attach(socket);
    ASSERT_TRUE(socket.ConnectSocket("127.0.0.1", acceptor.local_endpoint().port(), c.timeoutMs));
    events.WaitForText(NetEvent::SocketConnect);
    asio::ip::tcp::socket peer = acceptor.accept();
    // 32 MiB: well past what the kernel buffers hold between the two ends.
    for (int i = 0; i < 512 && events.Count(NetEvent::SocketExceptionWrite) == 0; ++i) {
      socket.Send(Bytes(std::size_t{64} << 10, 0x5A));
    }
    EXPECT_EQ(events.WaitForText(NetEvent::SocketExceptionWrite), c.failure);
    EXPECT_EQ(socket.State(), SocketState::StateSocketError);
    EXPECT_EQ(events.Count(NetEvent::SocketExceptionWrite), 1u);  // a connection fails once
  }
}

TEST(NetHelperTest, ConnectOrderStartsWithIPv6AndAlternates) {
  using asio::ip::make_address;
  const auto v4a = make_address("127.0.0.1");
  const auto v4b = make_address("127.0.0.2");
  const auto v4c = make_address("127.0.0.3");
  const auto v6a = make_address("::1");
  const auto v6b = make_address("fe80::2");
  using List = std::vector<asio::ip::address>;
  EXPECT_EQ(Utils::NetHelper::ConnectOrder({}), List{});
  EXPECT_EQ(Utils::NetHelper::ConnectOrder({v4a, v4b}), (List{v4a, v4b}));
  EXPECT_EQ(Utils::NetHelper::ConnectOrder({v4a, v6a, v4b, v4c, v6b}), (List{v6a, v4a, v6b, v4b, v4c}));
}

TEST(NetHelperTest, KeepsOnlyTheIpV6AddressesInOrder) {
  using asio::ip::make_address;
  const auto v4a = make_address("10.0.0.1");
  const auto v4b = make_address("127.0.0.1");
  const auto v6a = make_address("::1");
  const auto v6b = make_address("fe80::2");
  const std::vector<asio::ip::address> untouched = {v4a};

  std::vector<asio::ip::address> out = untouched;
  EXPECT_FALSE(Utils::NetHelper::IsHaveIpV6Address({}, out));
  EXPECT_EQ(out, untouched);
  EXPECT_FALSE(Utils::NetHelper::IsHaveIpV6Address({v4a, v4b}, out));
  EXPECT_EQ(out, untouched);
  EXPECT_TRUE(Utils::NetHelper::IsHaveIpV6Address({v6b, v4a, v6a, v4b}, out));
  EXPECT_EQ(out, (std::vector<asio::ip::address>{v6b, v6a}));
}

TEST(SocketErrorTest, NamesAndTranslations) {
  EXPECT_EQ(SocketErrorName(SocketError::Shutdown), "Shutdown");
  EXPECT_EQ(SocketErrorName(SocketError::TimedOut), "TimedOut");
  EXPECT_EQ(SocketErrorName(SocketError::SocketError), "SocketError");
  EXPECT_EQ(static_cast<int>(SocketError::Shutdown), 10058);
  EXPECT_EQ(static_cast<int>(SocketError::TimedOut), 10060);
  EXPECT_EQ(SocketErrorName(static_cast<SocketError>(12345)), "12345");

  struct Case {
    std::error_code error;
    SocketError code;
  };
  const std::vector<Case> cases = {
      {{ECONNREFUSED, std::system_category()}, SocketError::ConnectionRefused},
      {asio::error::connection_refused, SocketError::ConnectionRefused},
      {asio::error::connection_reset, SocketError::ConnectionReset},
      {{ECONNRESET, std::system_category()}, SocketError::ConnectionReset},
      {{EPIPE, std::system_category()}, SocketError::Shutdown},
      {{ETIMEDOUT, std::system_category()}, SocketError::TimedOut},
      {{ENETUNREACH, std::system_category()}, SocketError::NetworkUnreachable},
      {{EHOSTUNREACH, std::system_category()}, SocketError::HostUnreachable},
      {{EADDRNOTAVAIL, std::system_category()}, SocketError::AddressNotAvailable},
      {{ENOENT, std::system_category()}, static_cast<SocketError>(ENOENT)},
      {asio::error::host_not_found, SocketError::HostNotFound},
      {asio::error::host_not_found_try_again, SocketError::TryAgain},
      {asio::error::service_not_found, SocketError::TypeNotFound},
      {asio::error::eof, SocketError::SocketError},
  };
  for (const Case& c : cases) {
    const SocketFailure failure = DescribeFailure(c.error);
    EXPECT_EQ(failure.code, c.code) << c.error.message();
    EXPECT_EQ(failure.message, c.error.message());
  }
}

}  // namespace
}  // namespace HarlGame::Network

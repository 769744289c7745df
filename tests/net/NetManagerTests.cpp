#include <gtest/gtest.h>

#include <asio.hpp>

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "GameServer.h"
#include "NetTestSupport.h"
#include "binding/LuaState.h"
#include "core/AppConst.h"
#include "net/NetManager.h"
#include "net/RegisterNet.h"
#include "support/CoreFixture.h"
#include "support/RefusingPort.h"
#include "support/Wait.h"

namespace {

using HarlGame::AppConst;
using HarlGame::NetManager;
using HarlGame::Network::Testing::Bytes;
using TestSupport::WaitFor;

// The scripts' side: Network.OnSocket records every message as "key@position:text-or-bytes".
constexpr const char* kRecorder = R"(
received = {}
local function hex(s) return (s:gsub(".", function(c) return string.format("%02X", c:byte()) end)) end
Network = {}
function Network.OnSocket(key, buffer)
  local entry = key .. "@" .. buffer.Position
  if key >= 102 and key <= 104 then
    buffer.Position = 0
    entry = entry .. ":" .. buffer:ReadUTF8()
  else
    entry = entry .. ":" .. hex(buffer.rawBuffer)
  end
  received[#received + 1] = entry
end
function Reply(id, text)
  local b = HarlGame.Network.ByteBuffer.New()
  b:WriteUShort(id) b:WriteByte(0) b:WriteUTF8(text)
  HarlGame.NetManager.instance:SendMessage(b)
end
)";

// A server that shows the raw bytes the client writes. Every wait has a deadline: a client that never
// connects or never writes fails the test instead of hanging it.
class RawServer {
 public:
  explicit RawServer(const std::string& host = "127.0.0.1")
      : m_acceptor(m_io, {asio::ip::make_address(host), 0}), m_peer(m_io) {}
  std::uint16_t Port() const { return m_acceptor.local_endpoint().port(); }
  // Keeps the next connection's receive buffer small, so that a peer that does not read fills it soon.
  void SetReceiveBuffer(int bytes) { m_acceptor.set_option(asio::socket_base::receive_buffer_size(bytes)); }
  void Accept() {
    std::error_code result = asio::error::would_block;
    m_acceptor.async_accept(m_peer, [&](std::error_code ec) { result = ec; });
    Finish(result, "no connection");
  }
  Bytes Read(std::size_t size) {
    Bytes bytes(size);
    std::error_code result = asio::error::would_block;
    asio::async_read(m_peer, asio::buffer(bytes), [&](std::error_code ec, std::size_t) { result = ec; });
    Finish(result, "fewer bytes than " + std::to_string(size));
    return bytes;
  }
  // One client frame: length field, id, header byte, body.
  Bytes ReadFrame() {
    Bytes frame = Read(2);
    const Bytes rest = Read(((std::size_t{frame[0]} << 8) | frame[1]) + 3);
    frame.insert(frame.end(), rest.begin(), rest.end());
    return frame;
  }
  void Write(const Bytes& bytes) { asio::write(m_peer, asio::buffer(bytes)); }
  void Close() { m_peer.close(); }

 private:
  void Finish(const std::error_code& result, const std::string& what) {
    m_io.restart();
    m_io.run_for(std::chrono::seconds(10));
    if (result == asio::error::would_block) {
      m_acceptor.cancel();
      m_peer.cancel();
      m_io.restart();
      m_io.run();
      throw std::runtime_error("RawServer: " + what + " within 10 s");
    }
    if (result) throw std::system_error(result);
  }

  asio::io_context m_io;
  asio::ip::tcp::acceptor m_acceptor;
  asio::ip::tcp::socket m_peer;
};

using TestSupport::RefusingPort;

// Ends the process with a message when a step does not finish in time: a deadlock fails the test run
// instead of hanging it.
class HangWatch {
 public:
  explicit HangWatch(std::string what, std::chrono::seconds limit = std::chrono::seconds(30))
      : m_thread([this, what = std::move(what), limit] {
          std::unique_lock lock(m_mutex);
          if (!m_done.wait_for(lock, limit, [this] { return m_finished; })) {
            std::fprintf(stderr, "hung: %s\n", what.c_str());
            std::abort();
          }
        }) {}
  ~HangWatch() {
    {
      std::lock_guard lock(m_mutex);
      m_finished = true;
    }
    m_done.notify_all();
    m_thread.join();
  }

 private:
  std::mutex m_mutex;
  std::condition_variable m_done;
  bool m_finished = false;
  std::thread m_thread;
};

class NetManagerTest : public TestSupport::CoreTest {
 protected:
  NetManagerTest() {
    HarlGame::RegisterNetForLua(lua);
    NetManager::SetLuaEnvProvider([this] { return &lua; });
    AppConst::heartbeat = 10000;
  }
  ~NetManagerTest() override {
    net.OnDestroy();
    NetManager::SetLuaEnvProvider(nullptr);
    AppConst::heartbeat = 10000;
    AppConst::SocketAddress.clear();
    AppConst::SocketPort = 0;
  }

  void Start(bool withScripts = true) {
    if (withScripts) lua.Run(kRecorder, "recorder");
    ASSERT_TRUE(net.OnInit());
  }
  void Connect(const std::string& host, std::uint16_t port) {
    AppConst::SocketAddress = host;
    AppConst::SocketPort = port;
    net.SendConnect();
  }
  std::vector<std::string> Received() {
    std::vector<std::string> entries;
    const int count = lua.Run<int>("return #received", "count");
    for (int i = 1; i <= count; ++i) {
      entries.push_back(lua.Run<std::string>("return received[" + std::to_string(i) + "]", "entry"));
    }
    return entries;
  }
  // Runs frames until `count` messages have reached the scripts.
  bool Deliver(std::size_t count) {
    return WaitFor([&] {
      net.OnUpdate();
      return Received().size() >= count;
    });
  }

  Binding::LuaState lua;
  NetManager& net = NetManager::instance();  // the scripts reach it as NetManager.instance
};

TEST_F(NetManagerTest, FramesMessagesAndSendsHeartbeatsOnlyWhileConnected) {
  AppConst::heartbeat = 20;
  RawServer server;
  Start();
  // Not connected: the heartbeat ticks but sends nothing and logs nothing.
  EXPECT_FALSE(WaitFor([&] { return console.Contains("Send"); }, std::chrono::milliseconds(100)));
  Connect("127.0.0.1", server.Port());
  server.Accept();
  ASSERT_TRUE(Deliver(1));
  EXPECT_EQ(Received()[0],
            "101@0:" + std::string(64, '0'));  // a fresh buffer: 32 zero bytes, nothing written

  HarlGame::Network::ByteBuffer message;
  message.WriteUShort(1001);
  message.WriteByte(0);
  message.WriteByte(1);
  message.WriteByte(2);
  net.SendMessage(message);
  bool sawMessage = false;
  int heartbeats = 0;
  while (!sawMessage || heartbeats < 2) {
    const Bytes frame = server.ReadFrame();
    if (frame == Bytes{0x00, 0x00, 0x27, 0x10, 0x00}) {
      ++heartbeats;
    } else {
      EXPECT_EQ(frame, (Bytes{0x00, 0x02, 0x03, 0xE9, 0x00, 0x01, 0x02}));
      sawMessage = true;
    }
  }
  EXPECT_THROW(net.SendMessage(HarlGame::Network::ByteBuffer()),
               Engine::ArgumentError);  // fewer than 3 bytes
}

TEST_F(NetManagerTest, DeliversFramesConnectionEventsAndSignedIds) {
  RawServer server;
  Start();
  Connect("127.0.0.1", server.Port());
  server.Accept();
  // Two whole frames and half of a third in one write; the rest of the third later.
  server.Write({0x00, 0x00, 0x00, 0x65, 0x00, 0x01, 0x9C, 0x40, 0x07, 0x00, 0x02, 0x03});
  ASSERT_TRUE(Deliver(3));
  server.Write({0xE9, 0xAA, 0xBB});
  ASSERT_TRUE(Deliver(4));
  server.Close();
  ASSERT_TRUE(Deliver(5));
  const auto received = Received();
  EXPECT_EQ(received[0], "101@0:" + std::string(64, '0'));
  EXPECT_EQ(received[1], "101@2:0065");       // a server frame with id 101: cursor after the id
  EXPECT_EQ(received[2], "-25536@2:9C4007");  // ids above 32767 arrive negative
  EXPECT_EQ(received[3], "1001@2:03E9AABB");
  EXPECT_EQ(received[4].rfind("103@", 0), 0u);
  EXPECT_NE(received[4].find(":Read Socket failed: Shutdown  close by peer."), std::string::npos);
  // The socket was closed: the scripts may connect again.
  EXPECT_EQ(net.Socket()->State(), HarlGame::Network::SocketState::StateInit);
}

TEST_F(NetManagerTest, RefusedConnectArrivesAs104WithItsText) {
  RefusingPort closed;
  Start();
  Connect("127.0.0.1", closed.Port());
  ASSERT_TRUE(Deliver(1));
  const std::string entry = Received()[0];
  EXPECT_EQ(entry.rfind("104@", 0), 0u) << entry;
  EXPECT_NE(entry.find("ConnectionRefused"), std::string::npos) << entry;
}

TEST_F(NetManagerTest, ScriptsAnswerFromInsideTheDrainOverIPv6) {
  HarlServer::GameServerOptions options;
  options.host = "::1";
  options.log = [](const std::string&) {};
  HarlServer::GameServer server(options);
  try {
    server.Start();
  } catch (const std::system_error&) {
    GTEST_SKIP() << "no IPv6 loopback here";
  }
  Start();
  lua.Run(R"(
    local previous = Network.OnSocket
    Network.OnSocket = function(key, buffer)
      previous(key, buffer)
      if key == 101 then Reply(1001, "tester") end   -- login, sent from inside the drain
    end
  )",
          "login");
  Connect("::1", server.Port());
  ASSERT_TRUE(Deliver(2));
  const auto received = Received();
  EXPECT_EQ(received[1].rfind("1002@2:", 0), 0u) << received[1];
  server.Stop();
}

TEST_F(NetManagerTest, WithoutANetworkTableMessagesAreDropped) {
  Start(false);
  NetManager::AddSocketMessage(7, std::make_shared<HarlGame::Network::ByteBuffer>());
  NetManager::AddSocketMessage(8, std::make_shared<HarlGame::Network::ByteBuffer>());
  net.OnUpdate();
  EXPECT_EQ(NetManager::QueuedCount(), 0u);
}

TEST_F(NetManagerTest, AScriptErrorLeavesTheRestQueued) {
  Start();
  lua.Run("Network.OnSocket = function(key) if key == 2 then error('bad message') end end", "failing");
  for (int key : {1, 2, 3})
    NetManager::AddSocketMessage(key, std::make_shared<HarlGame::Network::ByteBuffer>());
  EXPECT_THROW(net.OnUpdate(), Binding::LuaError);
  EXPECT_EQ(NetManager::QueuedCount(), 1u);
}

// Frames are handed over as buffers over the bytes where they arrived. A buffer a script keeps still reads
// its own frame after many slabs' worth of later frames, and collections that free the drains nobody holds;
// one queued again by the script reads the same; a script error puts the received frames not yet
// delivered back, in order and with their bytes.
TEST_F(NetManagerTest, ReceivedFramesKeepTheirBytesWhileScriptsHoldThem) {
  RawServer server;
  Start(false);
  lua.Run(R"(
    kept, seen, failOn, requeued = {}, 0, -1, nil
    Network = {}
    function Network.OnSocket(key, buffer)
      if key == 7 then buffer.Position = 2 requeued = buffer:ReadInt32() end
      if key ~= 1001 then return end
      local n = buffer:ReadInt32()
      if n == failOn then failOn = -1 error('bad message') end
      seen = n
      if n % 500 == 0 then kept[#kept + 1] = buffer end
      if n == 1234 then HarlGame.NetManager.AddSocketMessage(7, buffer) end
      if n % 250 == 0 then collectgarbage() end
    end
    function Check()
      for i, buffer in ipairs(kept) do
        buffer.Position = 2
        local n = buffer:ReadInt32()
        if n ~= (i - 1) * 500 or buffer:ReadUTF8() ~= string.rep(string.char(65 + n % 26), 90) then
          return "kept buffer " .. i .. " reads " .. n
        end
      end
      return #kept
    end
  )",
          "keeper");
  Connect("127.0.0.1", server.Port());
  server.Accept();
  constexpr int kFrames = 4000;  // about 400 KB: several slabs
  Bytes stream;
  for (int n = 0; n < kFrames; ++n) {
    HarlGame::Network::ByteBuffer body;
    body.WriteInt32(n);
    body.WriteUTF8(std::string(90, static_cast<char>('A' + n % 26)));
    const auto written = body.ToArray();
    const std::size_t size = written.size();
    stream.insert(stream.end(),
                  {static_cast<std::uint8_t>(size >> 8), static_cast<std::uint8_t>(size), 0x03, 0xE9});
    stream.insert(stream.end(), written.begin(), written.end());
  }
  lua.Run("failOn = 2999", "arm");
  server.Write(stream);
  bool failed = false;
  ASSERT_TRUE(WaitFor([&] {
    try {
      net.OnUpdate();
    } catch (const Binding::LuaError&) {
      failed = true;
    }
    return lua.Run<int>("return seen", "seen") == kFrames - 1;
  }));
  EXPECT_TRUE(failed);
  EXPECT_EQ(lua.Run<std::string>("return tostring(Check())", "check"), std::to_string(kFrames / 500));
  EXPECT_EQ(lua.Run<int>("return requeued", "requeued"), 1234);
}

TEST_F(NetManagerTest, ANewConnectionStartsWithAnEmptyReassemblyStream) {
  RawServer server;
  Start();
  Connect("127.0.0.1", server.Port());
  server.Accept();
  server.Write({0x00, 0x05, 0x03});  // a frame cut off by the end of its connection
  server.Close();
  ASSERT_TRUE(Deliver(2));
  EXPECT_EQ(Received()[1].rfind("103@", 0), 0u) << Received()[1];

  Connect("127.0.0.1", server.Port());
  server.Accept();
  server.Write({0x00, 0x01, 0x03, 0xE9, 0xAA});
  ASSERT_TRUE(Deliver(4));
  EXPECT_EQ(Received()[2], "101@0:" + std::string(64, '0'));
  EXPECT_EQ(Received()[3], "1001@2:03E9AA");
}

// A peer that never reads: the queued bytes hit their bound and the scripts hear of it as 102.
TEST_F(NetManagerTest, APeerThatDoesNotReadFailsTheConnection) {
  RawServer server;
  server.SetReceiveBuffer(4096);
  Start();
  Connect("127.0.0.1", server.Port());
  server.Accept();
  ASSERT_TRUE(Deliver(1));
  HarlGame::Network::ByteBuffer message;
  message.WriteUShort(1003);
  message.WriteByte(0);
  message.WriteBytes(std::vector<std::uint8_t>(60000, 0x5A));
  // Far more than the bound and the kernel's buffers together; each message costs a few microseconds.
  for (int i = 0; i < 2000 && Received().size() < 2; ++i) {
    net.SendMessage(message);
    net.OnUpdate();
  }
  ASSERT_TRUE(Deliver(2));
  const std::string entry = Received()[1];
  EXPECT_EQ(entry.rfind("102@", 0), 0u) << entry;
  EXPECT_NE(entry.find(":NetSocketExceptionWrite Socket failed: NoBufferSpaceAvailable"), std::string::npos)
      << entry;
  EXPECT_EQ(net.Socket()->State(), HarlGame::Network::SocketState::StateInit);
}

// OnInit while the heartbeat ticks: the old socket is neither read by the heartbeat while it is replaced
// nor used after it is gone (a data race under ThreadSanitizer before).
TEST_F(NetManagerTest, ReinitialisingWhileTheHeartbeatTicks) {
  AppConst::heartbeat = 1;
  HarlServer::GameServerOptions options;
  options.log = [](const std::string&) {};
  HarlServer::GameServer server(options);
  server.Start();
  Start();
  for (int round = 0; round < 20; ++round) {
    Connect("127.0.0.1", server.Port());
    ASSERT_TRUE(WaitFor([&] { return server.Stats().heartbeats > static_cast<std::uint64_t>(round); }));
    ASSERT_TRUE(net.OnInit());
  }
}

struct CallFromOnSocket {
  const char* call;
  bool socketRemains;
};

class NetManagerCallbackTest : public NetManagerTest,
                               public ::testing::WithParamInterface<CallFromOnSocket> {};

INSTANTIATE_TEST_SUITE_P(Calls, NetManagerCallbackTest,
                         ::testing::Values(CallFromOnSocket{"OnInit", true},
                                           CallFromOnSocket{"OnDestroy", false},
                                           CallFromOnSocket{"SocketReset", true}),
                         [](const auto& param) { return std::string(param.param.call); });

// The scripts call the manager from inside Network.OnSocket while the server streams frames at it: the call
// waits for the receive running on the I/O thread without holding what that receive needs (the host hung
// for good before), and the reassembly stream is not cleared under a running receive (a crash before).
TEST_P(NetManagerCallbackTest, IsSafeFromInsideOnSocketWhileDataArrives) {
  HarlServer::GameServerOptions options;
  options.log = [](const std::string&) {};
  HarlServer::GameServer server(options);
  server.Start();
  Start();
  lua.Run(std::string(R"(
    calls = 0
    Network.OnSocket = function(key, buffer)
      if key == 101 then
        local b = HarlGame.Network.ByteBuffer.New()
        b:WriteUShort(1905) b:WriteByte(0) b:WriteInt32(1000000) b:WriteUShort(16)
        HarlGame.NetManager.instance:SendMessage(b)
      elseif key == 2005 and calls == 0 then
        calls = 1
        HarlGame.NetManager.instance:)") +
              GetParam().call + R"(()
      end
    end
  )",
          "caller");
  for (int round = 0; round < 5; ++round) {
    if (!GetParam().socketRemains) {
      ASSERT_TRUE(net.OnInit());
    }
    lua.Run("calls = 0", "reset");
    Connect("127.0.0.1", server.Port());
    HangWatch watch(std::string(GetParam().call) + " from inside Network.OnSocket");
    ASSERT_TRUE(WaitFor([&] {
      net.OnUpdate();
      return lua.Run<int>("return calls", "calls") == 1;
    }));
    net.OnUpdate();
    EXPECT_EQ(net.Socket() != nullptr, GetParam().socketRemains);
    if (net.Socket() != nullptr) {
      EXPECT_EQ(net.Socket()->State(), HarlGame::Network::SocketState::StateInit);
      EXPECT_TRUE(WaitFor([&] { return server.Stats().open == 0; }));
    }
  }
}

}  // namespace

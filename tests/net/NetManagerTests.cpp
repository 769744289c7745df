#include <gtest/gtest.h>

#include <asio.hpp>

#include <memory>
#include <string>
#include <vector>

#include "GameServer.h"
#include "NetTestSupport.h"
#include "binding/LuaState.h"
#include "core/AppConst.h"
#include "net/NetManager.h"
#include "net/RegisterNet.h"
#include "support/CoreFixture.h"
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

// A server that shows the raw bytes the client writes.
class RawServer {
 public:
  explicit RawServer(const std::string& host = "127.0.0.1")
      : m_acceptor(m_io, {asio::ip::make_address(host), 0}), m_peer(m_io) {}
  std::uint16_t Port() const { return m_acceptor.local_endpoint().port(); }
  void Accept() { m_acceptor.accept(m_peer); }
  Bytes Read(std::size_t size) {
    Bytes bytes(size);
    asio::read(m_peer, asio::buffer(bytes));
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
  asio::io_context m_io;
  asio::ip::tcp::acceptor m_acceptor;
  asio::ip::tcp::socket m_peer;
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
  std::uint16_t closedPort;
  {
    RawServer gone;
    closedPort = gone.Port();
  }
  Start();
  Connect("127.0.0.1", closedPort);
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

}  // namespace

// The development game server, driven by a plain blocking client over loopback.
#include "GameServer.h"

#include <gtest/gtest.h>

#include "NetTestSupport.h"
#include "support/Wait.h"

namespace HarlGame::Network {
namespace {

using HarlServer::BodyReader;
using HarlServer::BodyWriter;
using HarlServer::GameServer;
using HarlServer::GameServerOptions;
namespace MsgId = HarlServer::MsgId;
using Testing::BlockingClient;
using Testing::Bytes;
using TestSupport::WaitFor;

// Replaces the log with one that discards its text. Tests adjust other options on the result
// before they build the server.
GameServerOptions Quiet(GameServerOptions options = {}) {
  options.log = [](const std::string&) {};
  return options;
}

TEST(GameServerTest, AnswersLoginEchoAndStatsAndCountsExactHeartbeats) {
  auto options = Quiet();
  options.recordFrames = true;
  GameServer server(options);
  server.Start();
  BlockingClient client(server.Port());

  // A client frame with an empty body: length 0, id 0x2710 (10000), then a header byte. Server
  // frames, as read below, have no header byte.
  client.Send({0x00, 0x00, 0x27, 0x10, 0x00});
  client.Send({0x00, 0x00, 0x27, 0x10, 0x00});
  client.Send({0x00, 0x00, 0x27, 0x10, 0x01});  // header byte 1: not a heartbeat
  client.SendFrame(MsgId::CsLogin, BodyWriter().Text("alice").Take());
  auto [loginId, loginBody] = client.ReadFrame();
  EXPECT_EQ(loginId, MsgId::ScLogin);
  BodyReader login(loginBody);
  EXPECT_EQ(login.I32(), HarlServer::kLoginOk);
  EXPECT_EQ(login.I32(), 1);
  // The text was sent with the login, so this also shows that the server decoded the request's
  // body.
  EXPECT_EQ(login.Text(), "welcome, alice");
  EXPECT_TRUE(login.AtEnd());

  client.SendFrame(MsgId::CsEcho, {1, 2, 3});
  // Compares raw bytes to pin the server's own framing: length 3, id 0x03EC (1004), then the
  // echoed body.
  EXPECT_EQ(client.ReadExactly(7), (Bytes{0x00, 0x03, 0x03, 0xEC, 1, 2, 3}));

  client.SendFrame(MsgId::CsStats);
  auto [statsId, statsBody] = client.ReadFrame();
  EXPECT_EQ(statsId, MsgId::ScStats);
  BodyReader stats(statsBody);
  EXPECT_EQ(stats.I32(), 2);  // heartbeats
  // Three pings, the login, the echo and this request make six. The ping with header byte 1 counts
  // here, though not as a heartbeat.
  EXPECT_EQ(stats.I32(), 6);  // frames in, this one included
  EXPECT_EQ(stats.I32(), 2);  // frames out before this answer

  // The answer just read proves that the server has handled all six frames, so its counters and
  // records can be checked without waiting.
  EXPECT_EQ(server.Stats().heartbeats, 2u);
  const auto frames = server.TakeFrames();
  ASSERT_EQ(frames.size(), 6u);
  EXPECT_EQ(frames[0].frame.id, MsgId::CsSysPing);
  EXPECT_EQ(frames[2].frame.header, 1);
  EXPECT_EQ(frames[3].frame.body, BodyWriter().Text("alice").Take());
}

TEST(GameServerTest, SplitPushAndStreamArriveWholeAndInOrder) {
  GameServer server(Quiet());
  server.Start();
  BlockingClient client(server.Port());

  // Two frames, one with an id above 32767, written one byte per chunk.
  client.SendFrame(
      MsgId::CsCtrlSplit,
      BodyWriter().U16(1).U16(1).U16(2).U16(40000).Block(Bytes{9, 8}).U16(3000).Block(Bytes{}).Take());
  // 40000 is 0x9C40 and 3000 is 0x0BB8. The second frame has an empty body, so its length is 0 and
  // nothing follows the id.
  EXPECT_EQ(client.ReadExactly(10), (Bytes{0x00, 0x02, 0x9C, 0x40, 9, 8, 0x00, 0x00, 0x0B, 0xB8}));

  client.SendFrame(MsgId::CsCtrlPush, BodyWriter().I32(2).Text("hi").Take());
  for (std::int32_t seq = 1; seq <= 2; ++seq) {
    auto [id, body] = client.ReadFrame();
    EXPECT_EQ(id, MsgId::ScPush);
    BodyReader push(body);
    EXPECT_EQ(push.I32(), seq);
    EXPECT_EQ(push.Text(), "hi");
  }

  client.SendFrame(MsgId::CsCtrlStream, BodyWriter().I32(5000).U16(16).Take());
  // Sequence numbers start at 1. ASSERT ends the test at the first gap, where the remaining
  // thousands of frames would only repeat the failure.
  for (std::int32_t seq = 1; seq <= 5000; ++seq) {
    auto [id, body] = client.ReadFrame();
    ASSERT_EQ(id, MsgId::ScStream);
    ASSERT_EQ(body.size(), 16u);
    ASSERT_EQ(BodyReader(body).I32(), seq);
  }

  // The same from the owning program: raw bytes in chunks, and a push.
  server.SendRaw({0x00, 0x01, 0x00, 0x07, 0x2A}, {2, 1});
  // Push() adds length and id itself (77 is 0x4D), while the raw bytes before it already carry
  // theirs. They must arrive in the order of the two calls.
  server.Push(77, {5});
  EXPECT_EQ(client.ReadExactly(10), (Bytes{0x00, 0x01, 0x00, 0x07, 0x2A, 0x00, 0x01, 0x00, 0x4D, 5}));
}

TEST(GameServerTest, ClosesInOrderAfterPendingOutputAndResetsOnRequest) {
  GameServer server(Quiet());
  server.Start();

  std::error_code ended;
  {
    // Each client lives in its own block, so it is gone before the test waits for the number of
    // open connections to reach 0.
    BlockingClient closing(server.Port());
    closing.SendFrame(MsgId::CsEcho, {4});
    closing.SendFrame(MsgId::CsCtrlClose);
    // The echo must come out in full before the end of the stream, although the close was
    // requested right behind it.
    EXPECT_EQ(closing.ReadToEnd(ended), (Bytes{0x00, 0x01, 0x03, 0xEC, 4}));
    EXPECT_EQ(ended, asio::error::eof);
  }
  {
    BlockingClient silent(server.Port());
    silent.SendFrame(MsgId::CsCtrlSilent);
    silent.SendFrame(MsgId::CsEcho, {4});
    silent.SendFrame(MsgId::CsCtrlClose);
    // The echo goes unanswered after the silent request, but the close request is still obeyed.
    EXPECT_TRUE(silent.ReadToEnd(ended).empty());
    EXPECT_EQ(ended, asio::error::eof);
  }
  {
    BlockingClient reset(server.Port());
    reset.SendFrame(MsgId::CsCtrlReset);
    reset.ReadToEnd(ended);
    // A reset has to show as an error distinct from the eof of an orderly close.
    EXPECT_EQ(ended, asio::error::connection_reset);
  }
  // An orderly close waits for the client to close its side too.
  EXPECT_TRUE(WaitFor([&] { return server.Stats().open == 0; }));
  // Counts connections ever accepted, so it stays at 3 when none is open any more.
  EXPECT_EQ(server.Stats().connections, 3u);
}

TEST(GameServerTest, OptionsCloseAfterFramesAndChunkEveryWrite) {
  auto options = Quiet();
  options.closeAfterFrames = 2;
  // One byte per write: the 11 bytes of both answers must still arrive whole before the close.
  options.chunkSizes = {1};
  GameServer server(options);
  server.Start();
  BlockingClient client(server.Port(), "127.0.0.1");
  client.SendFrame(MsgId::CsEcho, {1, 2});
  client.SendFrame(MsgId::CsEcho, {3});
  std::error_code ended;
  EXPECT_EQ(client.ReadToEnd(ended), (Bytes{0x00, 0x02, 0x03, 0xEC, 1, 2, 0x00, 0x01, 0x03, 0xEC, 3}));
  EXPECT_EQ(ended, asio::error::eof);
}

TEST(GameServerTest, ListensOnIpv6Loopback) {
  auto options = Quiet();
  options.host = "::1";
  GameServer server(options);
  server.Start();
  BlockingClient client(server.Port(), "::1");
  client.SendFrame(MsgId::CsEcho, {6});
  EXPECT_EQ(client.ReadExactly(5), (Bytes{0x00, 0x01, 0x03, 0xEC, 6}));
  server.Stop();
  std::error_code ended;
  client.ReadToEnd(ended);
  // Which error ends the stream is left open; it only matters that Stop() does not leave the
  // client connected.
  EXPECT_TRUE(ended);
}

}  // namespace
}  // namespace HarlGame::Network

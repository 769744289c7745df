// The harlserver executable: `game` serves a client and stops cleanly on SIGINT and SIGTERM.
#include <csignal>
#include <string>

#include <gtest/gtest.h>

#include "NetTestSupport.h"
#include "support/ServerProcess.h"

namespace HarlGame::Network {
namespace {

namespace MsgId = HarlServer::MsgId;
using Testing::BlockingClient;
using TestSupport::ServerProcess;

// Starts the server executable and judges it by the lines it prints and its exit status. Each
// ReadLine takes the next line of output, so the expectations must follow the order of the events.
// The test parameter is the signal number that ends the run.
class HarlServerProcessTest : public ::testing::TestWithParam<int> {};

INSTANTIATE_TEST_SUITE_P(Signals, HarlServerProcessTest, ::testing::Values(SIGINT, SIGTERM));

TEST_P(HarlServerProcessTest, ServesAndStopsCleanlyOnSignal) {
  ServerProcess server({"game", "--port", "0", "--host", "127.0.0.1"});
  const std::string listening = server.ReadLine();
  const std::string prefix = "game: listening on 127.0.0.1:";
  ASSERT_EQ(listening.substr(0, prefix.size()), prefix) << listening;
  // Port 0 leaves the choice of a free port to the system, so the real number comes from the text
  // after the prefix.
  const auto port = static_cast<std::uint16_t>(std::stoi(listening.substr(prefix.size())));

  {
    BlockingClient client(port);
    // Length 0, id 0x2710 (10000) and header byte 0: counted below as the one heartbeat, and not
    // answered. The echo answer is length 1, id 0x03EC (1004) and the byte 7.
    client.Send({0x00, 0x00, 0x27, 0x10, 0x00});
    client.SendFrame(MsgId::CsEcho, {7});
    EXPECT_EQ(client.ReadExactly(5), (Testing::Bytes{0x00, 0x01, 0x03, 0xEC, 7}));
    EXPECT_EQ(server.ReadLine().rfind("game: connection #1 from 127.0.0.1:", 0), 0u);
  }
  EXPECT_NE(server.ReadLine().find("closed (peer closed): 2 frames in (1 heartbeats), 1 frames out"),
            std::string::npos);

  server.Signal(GetParam());
  EXPECT_EQ(server.ReadLine(),
            std::string("game: ") + (GetParam() == SIGINT ? "SIGINT" : "SIGTERM") + ", stopping");
  EXPECT_EQ(server.ReadLine(), "game: stopped after 1 connections, 2 frames in (1 heartbeats), 1 frames out");
  const int status = server.Wait();
  // WEXITSTATUS has a meaning only after a normal exit; a process killed by the signal itself
  // fails here.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(HarlServerCommandTest, GameNeedsAPort) {
  ServerProcess server({"game"});
  const int status = server.Wait();
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_NE(WEXITSTATUS(status), 0);
}

}  // namespace
}  // namespace HarlGame::Network

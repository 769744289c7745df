// The remote console end to end: the client's DebugConsole streams to `harlserver console`, over IPv4 and
// IPv6 to one dual-stack listener.
#include <gtest/gtest.h>

#include <csignal>
#include <string>

#include "engine/Console.h"
#include "platform/DebugConsole.h"
#include "support/EngineFixture.h"
#include "support/ServerProcess.h"

namespace {

using HarlGame::DebugConsole;

class ConsoleListenerTest : public TestSupport::EngineTest {
 protected:
  ~ConsoleListenerTest() override { DebugConsole::CloseConsole(); }
};

TEST_F(ConsoleListenerTest, TheListenerPrintsWhatTheClientLogs) {
  // Port 0 lets the system pick a free port, so the test has to read the real one back from the
  // listener's first output line.
  TestSupport::ServerProcess listener({"console", "--port", "0"});
  const std::string listening = listener.ReadLine();
  const std::string prefix = "console: listening on udp :: port ";
  // This must be an ASSERT: without the prefix, the substr and stoi below would parse garbage or
  // throw.
  ASSERT_EQ(listening.rfind(prefix, 0), 0u) << listening;
  const int port = std::stoi(listening.substr(prefix.size()));

  DebugConsole::OpenConsole("127.0.0.1", port);
  Engine::Console::Log("over IPv4");
  // The first ten characters are the "[hh:mm:ss]" stamp, which changes from run to run, so only
  // the text after it is compared.
  EXPECT_EQ(listener.ReadLine().substr(10), "【Log】over IPv4");
  // The console is still open here, so this call also moves a live stream from IPv4 to IPv6.
  DebugConsole::OpenConsole("::1", port);
  Engine::Console::Write(Engine::LogType::Error, "over IPv6", "at Demo");
  EXPECT_EQ(listener.ReadLine().substr(10), "【Error】over IPv6");
  EXPECT_EQ(listener.ReadLine(), "======================= Error Begin =======================");
  EXPECT_EQ(listener.ReadLine(), "at Demo");
  EXPECT_EQ(listener.ReadLine(), "======================= Error End =======================");

  listener.Signal(SIGTERM);
  EXPECT_EQ(listener.ReadLine(), "console: SIGTERM, stopping");
  const int status = listener.Wait();
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace

// The harlserver executable: `game` serves a client and stops cleanly on SIGINT and SIGTERM.
#include <csignal>
#include <string>

#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "NetTestSupport.h"

extern char** environ;

namespace HarlGame::Network {
namespace {

namespace MsgId = HarlServer::MsgId;
using Testing::BlockingClient;

// A child process whose standard output the test reads line by line, each read bounded by a deadline.
class ServerProcess {
 public:
  explicit ServerProcess(std::vector<std::string> args) {
    int fds[2];
    if (::pipe(fds) != 0) throw std::runtime_error("pipe failed");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    std::vector<char*> argv;
    args.insert(args.begin(), HARLSERVER_PATH);
    for (auto& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    const int spawned = posix_spawn(&m_pid, HARLSERVER_PATH, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    m_out = fds[0];
    if (spawned != 0) throw std::runtime_error("cannot start " HARLSERVER_PATH);
  }

  ~ServerProcess() {
    if (m_pid > 0) {
      ::kill(m_pid, SIGKILL);
      ::waitpid(m_pid, nullptr, 0);
    }
    ::close(m_out);
  }

  // The next line of output; empty at the end of the output or when the deadline passes.
  std::string ReadLine(std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
      if (const std::size_t end = m_pending.find('\n'); end != std::string::npos) {
        std::string line = m_pending.substr(0, end);
        m_pending.erase(0, end + 1);
        return line;
      }
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      pollfd fd{m_out, POLLIN, 0};
      if (left.count() <= 0 || ::poll(&fd, 1, static_cast<int>(left.count())) <= 0) return {};
      char chunk[512];
      const ssize_t n = ::read(m_out, chunk, sizeof(chunk));
      if (n <= 0) return {};
      m_pending.append(chunk, static_cast<std::size_t>(n));
    }
  }

  void Signal(int signal) { ::kill(m_pid, signal); }

  // The exit status once the process has ended.
  int Wait() {
    int status = 0;
    ::waitpid(m_pid, &status, 0);
    m_pid = -1;
    return status;
  }

 private:
  pid_t m_pid = -1;
  int m_out = -1;
  std::string m_pending;
};

class HarlServerProcessTest : public ::testing::TestWithParam<int> {};

INSTANTIATE_TEST_SUITE_P(Signals, HarlServerProcessTest, ::testing::Values(SIGINT, SIGTERM));

TEST_P(HarlServerProcessTest, ServesAndStopsCleanlyOnSignal) {
  ServerProcess server({"game", "--port", "0", "--host", "127.0.0.1"});
  const std::string listening = server.ReadLine();
  const std::string prefix = "game: listening on 127.0.0.1:";
  ASSERT_EQ(listening.substr(0, prefix.size()), prefix) << listening;
  const auto port = static_cast<std::uint16_t>(std::stoi(listening.substr(prefix.size())));

  {
    BlockingClient client(port);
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

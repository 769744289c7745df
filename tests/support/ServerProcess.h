#pragma once
// A program of the project as a child process (by default the harlserver executable, HARLSERVER_PATH, defined
// by the test target) whose standard output and error are read line by line, each read bounded by a
// deadline. Killed at destruction if it still runs.
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <stdexcept>
#include <string>
#include <vector>

extern char** environ;

namespace TestSupport {

class ServerProcess {
 public:
#ifdef HARLSERVER_PATH
  explicit ServerProcess(std::vector<std::string> args) : ServerProcess(HARLSERVER_PATH, std::move(args)) {}
#endif
  ServerProcess(const std::string& program, std::vector<std::string> args) {
    int fds[2];
    if (::pipe(fds) != 0) throw std::runtime_error("pipe failed");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDERR_FILENO);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    args.insert(args.begin(), program);
    std::vector<char*> argv;
    for (auto& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    const int spawned = posix_spawn(&m_pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    m_out = fds[0];
    if (spawned != 0) throw std::runtime_error("cannot start " + program);
  }
  ~ServerProcess() {
    if (m_pid > 0) {
      ::kill(m_pid, SIGKILL);
      ::waitpid(m_pid, nullptr, 0);
    }
    ::close(m_out);
  }
  ServerProcess(const ServerProcess&) = delete;
  ServerProcess& operator=(const ServerProcess&) = delete;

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
      const ssize_t n = ::read(m_out, chunk, sizeof chunk);
      if (n <= 0) return {};
      m_pending.append(chunk, static_cast<std::size_t>(n));
    }
  }

  // Reads lines until one holds `fragment`; returns it, or empty when none comes in time.
  std::string ReadLineWith(const std::string& fragment) {
    for (std::string line = ReadLine(); !line.empty(); line = ReadLine()) {
      if (line.find(fragment) != std::string::npos) return line;
    }
    return {};
  }

  void Signal(int signal) {
    ::kill(m_pid, signal);
  }

  // The exit status once the process has ended (as waitpid gives it).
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

}  // namespace TestSupport

#pragma once
// A test's child program whose standard output is a stream of one-byte events, read with a deadline; the
// kill tests stop it with SIGKILL at the instant they choose. Killed at destruction if it still runs.
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>
#include <string>
#include <vector>

extern char** environ;

namespace UpdateTesting {

class ChildProcess {
 public:
  // What ReadEvent gives besides an event byte.
  static constexpr int kEnded = -1;
  static constexpr int kTimedOut = -2;

  explicit ChildProcess(std::vector<std::string> args) {
    int out[2];
    if (::pipe(out) != 0) throw std::runtime_error("pipe failed");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    posix_spawn_file_actions_addclose(&actions, out[1]);
    std::vector<char*> argv;
    for (auto& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    const int spawned = posix_spawn(&m_pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    m_out = out[0];
    if (spawned != 0) {
      m_pid = 0;
      throw std::runtime_error("cannot start " + args[0]);
    }
  }
  ~ChildProcess() {
    if (m_pid > 0) {
      Kill();
      Wait();
    }
    ::close(m_out);
  }
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // The next event byte, kEnded at the end of the output, kTimedOut when none came in time.
  int ReadEvent(int timeoutMilliseconds = 20000) {
    pollfd ready{m_out, POLLIN, 0};
    if (::poll(&ready, 1, timeoutMilliseconds) != 1) return kTimedOut;
    unsigned char byte = 0;
    return ::read(m_out, &byte, 1) == 1 ? byte : kEnded;
  }
  void Kill() { ::kill(m_pid, SIGKILL); }
  // The wait status.
  int Wait() {
    int status = 0;
    ::waitpid(m_pid, &status, 0);
    m_pid = 0;
    return status;
  }

 private:
  pid_t m_pid = 0;
  int m_out = -1;
};

}  // namespace UpdateTesting

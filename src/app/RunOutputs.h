#pragma once
// What a run does with its console lines besides writing them to standard error: --log-file copies every
// line to a file, and --strict turns an error line written after start-up into the end of the run (after
// the frame that wrote it, exit code 3), so a team's CI can run its scripts headless and fail on errors.
// Console lines may come from any thread; both listen through the console's log-message event.
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>

namespace HarlHost {

class LogFileCopy {
 public:
  // Opens (truncates) the file; false, with the reason, when it cannot be written.
  bool Open(const std::string& path, std::string& error);
  ~LogFileCopy();

 private:
  struct Shared {
    std::mutex mutex;
    std::FILE* file = nullptr;
  };
  std::shared_ptr<Shared> m_shared;
  std::uint64_t m_listener = 0;
};

class StrictErrors {
 public:
  StrictErrors();
  ~StrictErrors();
  // From now on an error line requests the quit.
  void Arm() { m_state->armed = true; }
  // The first error line that ended the run, empty when none did.
  std::string FirstError() const;

 private:
  struct State {
    std::atomic<bool> armed{false};
    std::mutex mutex;
    std::string firstError;
  };
  std::shared_ptr<State> m_state = std::make_shared<State>();
  std::uint64_t m_listener = 0;
};

}  // namespace HarlHost

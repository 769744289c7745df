/*
 * Attaches two listeners to the console, one that copies lines to a file and one that turns an
 * error into a quit. Each listener shares ownership of its state instead of pointing at the
 * object, because a line from another thread may still be inside it while the object is destroyed.
 */
#include "app/RunOutputs.h"

#include <cerrno>
#include <system_error>

#include "engine/Application.h"
#include "engine/Console.h"

namespace HarlHost {

bool LogFileCopy::Open(const std::string& path, std::string& error) {
  auto shared = std::make_shared<Shared>();
  shared->file = std::fopen(path.c_str(), "w");
  if (shared->file == nullptr) {
    error = "--log-file " + path + " cannot be written: " + std::generic_category().message(errno);
    return false;
  }
  // Set only after the file has opened, so after a failure the destructor finds nothing to close.
  m_shared = shared;
  m_listener = Engine::Console::AddLogMessageListener(
      [shared](const std::string& text, const std::string& stackTrace, Engine::LogType type) {
        const std::string line = Engine::Console::FormatLine(type, text, stackTrace);
        std::lock_guard lock(shared->mutex);
        if (shared->file == nullptr) return;  // closed while this line was on its way
        std::fwrite(line.data(), 1, line.size(), shared->file);
        std::fflush(shared->file);  // a run that dies still leaves its lines
      });
  return true;
}

LogFileCopy::~LogFileCopy() {
  if (!m_shared) return;
  Engine::Console::RemoveLogMessageListener(m_listener);
  // Taking the lock waits for a write in progress; the null left behind then turns away a listener
  // call that arrives later.
  std::lock_guard lock(m_shared->mutex);
  std::fclose(m_shared->file);
  m_shared->file = nullptr;
}

StrictErrors::StrictErrors() {
  m_listener = Engine::Console::AddLogMessageListener(
      [state = m_state](const std::string& text, const std::string&, Engine::LogType type) {
        if (type == Engine::LogType::Log || type == Engine::LogType::Warning || !state->armed) return;
        {
          std::lock_guard lock(state->mutex);
          if (state->firstError.empty()) {
            state->firstError = text.substr(0, text.find('\n'));  // the traceback stays on the console
            if (state->firstError.empty()) state->firstError = "(an empty error line)";
          }
        }
        Engine::Application::Quit();  // the loop ends once the current frame is complete
      });
}

StrictErrors::~StrictErrors() {
  Engine::Console::RemoveLogMessageListener(m_listener);
}

std::string StrictErrors::FirstError() const {
  std::lock_guard lock(m_state->mutex);
  return m_state->firstError;
}

}  // namespace HarlHost

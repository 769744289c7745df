#pragma once
// Shared fixtures of the core tests: a log handler that records lines, and a console sink that records what
// reaches the engine's channels.
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "core/ILogHandler.h"
#include "core/Logger.h"
#include "engine/Console.h"

namespace HarlGame::Core::Testing {

class CaptureLogHandler : public ILogHandler {
 public:
  struct Line {
    LogLevel level;
    std::string text;
  };

  void Log(LogLevel level, std::string_view message) override {
    std::lock_guard lock(m_mutex);
    m_lines.push_back({level, std::string(message)});
  }

  std::vector<Line> Lines() const {
    std::lock_guard lock(m_mutex);
    return m_lines;
  }

  void Clear() {
    std::lock_guard lock(m_mutex);
    m_lines.clear();
  }

 private:
  mutable std::mutex m_mutex;
  std::vector<Line> m_lines;
};

// The body of a line: what follows "LEVEL|yy-MM-dd hh:mm:ss|".
inline std::string LineBody(const std::string& line) {
  const auto first = line.find('|');
  const auto second = line.find('|', first + 1);
  return second == std::string::npos ? std::string() : line.substr(second + 1);
}

// Every test starts with a fresh capturing handler and every level enabled, and leaves every level enabled.
class LoggerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Logger::SetLogHandler(m_capture);
    Logger::SetLevel(static_cast<std::uint32_t>(LogLevel::ALL));
    m_capture->Clear();
  }
  void TearDown() override { Logger::SetLevel(static_cast<std::uint32_t>(LogLevel::ALL)); }

  std::shared_ptr<CaptureLogHandler> m_capture = std::make_shared<CaptureLogHandler>();
};

// Records console output for the lifetime of the object, then restores the previous sink.
class ConsoleCapture {
 public:
  struct Entry {
    Engine::LogType type;
    std::string text;
  };

  ConsoleCapture() {
    m_previous =
        Engine::Console::SetSink([this](Engine::LogType type, std::string_view text, std::string_view) {
          std::lock_guard lock(m_mutex);
          m_entries.push_back({type, std::string(text)});
        });
  }
  ~ConsoleCapture() { Engine::Console::SetSink(std::move(m_previous)); }
  ConsoleCapture(const ConsoleCapture&) = delete;
  ConsoleCapture& operator=(const ConsoleCapture&) = delete;

  std::vector<Entry> Entries() const {
    std::lock_guard lock(m_mutex);
    return m_entries;
  }

 private:
  mutable std::mutex m_mutex;
  std::vector<Entry> m_entries;
  Engine::ConsoleSink m_previous;
};

}  // namespace HarlGame::Core::Testing

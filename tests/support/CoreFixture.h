#pragma once
// EngineTest plus a fresh application core: component singletons forgotten, every log level on and the
// start-up log handler installed with its lines captured.
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/BehaviourSingleton.h"
#include "core/ILogHandler.h"
#include "core/LogHandler.h"
#include "core/Logger.h"
#include "support/EngineFixture.h"

namespace TestSupport {

class LogCapture : public HarlGame::Core::ILogHandler {
 public:
  void Log(HarlGame::Core::LogLevel level, std::string_view message) override {
    std::lock_guard lock(m_mutex);
    m_lines.emplace_back(level, std::string(message));
    m_forward.Log(level, message);
  }
  bool Contains(std::string_view fragment) const {
    std::lock_guard lock(m_mutex);
    for (const auto& line : m_lines) {
      if (line.second.find(fragment) != std::string::npos) return true;
    }
    return false;
  }

 private:
  mutable std::mutex m_mutex;
  std::vector<std::pair<HarlGame::Core::LogLevel, std::string>> m_lines;
  HarlGame::Core::LogHandler m_forward;  // still reaches the console, as in the host
};

class CoreTest : public EngineTest {
 protected:
  CoreTest() : logHandler(std::make_shared<LogCapture>()), logs(*logHandler) {
    HarlGame::Core::SingletonRegistry::ForgetAllForTests();
    HarlGame::Core::Logger::SetLevel(31);
    HarlGame::Core::Logger::SetLogHandler(logHandler);
  }
  ~CoreTest() override {
    Engine::FrameLoop::Reset();
    HarlGame::Core::SingletonRegistry::ForgetAllForTests();
    HarlGame::Core::Logger::SetLevel(31);
  }

  std::shared_ptr<LogCapture> logHandler;
  LogCapture& logs;
};

}  // namespace TestSupport

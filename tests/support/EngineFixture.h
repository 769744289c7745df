/*
 * Takes over two process-wide engine hooks for the length of a test, the console sink and the time
 * source, and gives them up afterwards. Tests move time through Frame and read what was logged
 * from console.
 */
#pragma once
// A fresh engine for every test: no objects, no scenes, a manual clock at 0 and console lines captured.
#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/Console.h"
#include "engine/FrameLoop.h"
#include "engine/Time.h"

namespace TestSupport {

struct ConsoleLine {
  Engine::LogType type;
  std::string text;
  std::string stackTrace;
};

class ConsoleCapture {
 public:
  ConsoleCapture() {
    // Captured lines are not passed on to the sink being replaced. The lambda holds this, hence no
    // copying, and overlapping captures must end in reverse order for the right sink to return.
    m_previous =
        Engine::Console::SetSink([this](Engine::LogType type, std::string_view text, std::string_view stack) {
          std::lock_guard lock(m_mutex);
          m_lines.push_back({type, std::string(text), std::string(stack)});
        });
  }
  ~ConsoleCapture() { Engine::Console::SetSink(m_previous); }
  ConsoleCapture(const ConsoleCapture&) = delete;
  ConsoleCapture& operator=(const ConsoleCapture&) = delete;

  std::vector<ConsoleLine> Lines() const {
    std::lock_guard lock(m_mutex);
    return m_lines;
  }
  std::vector<std::string> Texts(Engine::LogType type) const {
    std::vector<std::string> texts;
    // Walks a copy, so no lock is held here. Calling Lines() with m_mutex already locked would
    // deadlock.
    for (const auto& line : Lines()) {
      if (line.type == type) texts.push_back(line.text);
    }
    return texts;
  }
  bool Contains(std::string_view fragment) const {
    for (const auto& line : Lines()) {
      if (line.text.find(fragment) != std::string::npos) return true;
    }
    return false;
  }
  void Clear() {
    std::lock_guard lock(m_mutex);
    m_lines.clear();
  }

 private:
  mutable std::mutex m_mutex;
  std::vector<ConsoleLine> m_lines;
  Engine::ConsoleSink m_previous;
};

class EngineTest : public ::testing::Test {
 protected:
  EngineTest() : clock(std::make_shared<Engine::ManualClock>()) {
    Engine::FrameLoop::Reset();
    Engine::Time::SetClock(clock);
  }
  ~EngineTest() override {
    Engine::FrameLoop::Reset();
    Engine::Time::SetClock(nullptr);
  }

  // Advances the clock by one 30 fps frame and runs it.
  void Frame(double seconds = 1.0 / 30.0) {
    // The clock moves first so that the frame sees the new time. Thirty default calls add up to
    // about one second.
    clock->Advance(seconds);
    Engine::FrameLoop::RunFrame();
  }
  void Frames(int count) {
    for (int i = 0; i < count; ++i) Frame();
  }

  std::shared_ptr<Engine::ManualClock> clock;
  ConsoleCapture console;
};

}  // namespace TestSupport

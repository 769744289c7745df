#pragma once
// Shared by the binding tests: console capture, and running a chunk that is expected to fail.
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "binding/LuaState.h"
#include "engine/Console.h"
#include "engine/FrameLoop.h"

namespace BindingTest {

struct ConsoleLine {
  Engine::LogType type;
  std::string text;
  std::string stackTrace;
};

// Collects every console line written while it exists.
class ConsoleCapture {
 public:
  ConsoleCapture() {
    m_previous =
        Engine::Console::SetSink([this](Engine::LogType type, std::string_view text, std::string_view trace) {
          std::lock_guard lock(m_mutex);
          m_lines.push_back({type, std::string(text), std::string(trace)});
        });
  }
  ~ConsoleCapture() { Engine::Console::SetSink(m_previous); }

  std::vector<ConsoleLine> Lines() const {
    std::lock_guard lock(m_mutex);
    return m_lines;
  }

 private:
  mutable std::mutex m_mutex;
  std::vector<ConsoleLine> m_lines;
  Engine::ConsoleSink m_previous;
};

// The message of the error the chunk raises (its first line: no traceback); fails the test when it runs.
inline std::string ErrorOf(Binding::LuaState& lua, const std::string& code) {
  try {
    lua.Run(code, "=test");
  } catch (const Binding::LuaError& error) {
    return error.Message();
  }
  ADD_FAILURE() << "no error from: " << code;
  return {};
}

// Every test starts from a fresh engine.
class EngineTest : public ::testing::Test {
 protected:
  void SetUp() override { Engine::FrameLoop::Reset(); }
  void TearDown() override { Engine::FrameLoop::Reset(); }
};

}  // namespace BindingTest

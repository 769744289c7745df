#pragma once
// Shared by the binding tests: console capture, and running a chunk that is expected to fail.
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "binding/LuaState.h"
#include "engine/Console.h"
#include "engine/FrameLoop.h"
#include "support/EngineFixture.h"

namespace BindingTest {

using TestSupport::ConsoleCapture;
using TestSupport::ConsoleLine;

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

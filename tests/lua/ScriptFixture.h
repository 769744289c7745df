#pragma once
// A fresh engine and application core with a Lua state that has the whole script surface of the engine,
// the core and the Lua host registered, as the host's environment has it.
#include <string>

#include <gtest/gtest.h>

#include "binding/LuaError.h"
#include "binding/LuaState.h"
#include "engine/FrameLoop.h"
#include "lua/ScriptRegistrations.h"
#include "support/CoreFixture.h"

namespace LuaTest {

class ScriptTest : public TestSupport::CoreTest {
 protected:
  ScriptTest() {
    HarlGame::RegisterEngine(lua);
    HarlGame::RegisterCore(lua);
    HarlGame::RegisterLua(lua);
  }
  // Engine objects holding script callbacks go while the state is still open.
  ~ScriptTest() override { Engine::FrameLoop::Reset(); }

  template <class R = void>
  R Run(const std::string& code) {
    return lua.Run<R>(code, "=test");
  }

  // The message of the error the chunk raises; fails the test when it runs through.
  std::string ErrorOf(const std::string& code) {
    try {
      lua.Run(code, "=test");
    } catch (const Binding::LuaError& error) {
      return error.Message();
    }
    ADD_FAILURE() << "no error from: " << code;
    return {};
  }

  Binding::LuaState lua;
};

}  // namespace LuaTest

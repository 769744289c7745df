#pragma once
// The application's one Lua environment (LuaApp::instance) with the surface the AI tests need: the
// registrations are added once per process, before the environment is first made.
#include "assets/RegisterAssets.h"
#include "lua/LuaApp.h"
#include "lua/ScriptRegistrations.h"

namespace LuaTest {

inline Binding::LuaState& AppLua() {
  static const bool registered = [] {
    for (auto* registration : {&HarlGame::RegisterEngine, &HarlGame::RegisterCore, &HarlGame::RegisterLua,
                               &HarlGame::RegisterAssetsForLua, &HarlGame::RegisterAI}) {
      HarlGame::LuaApp::AddRegistration(registration);
    }
    return true;
  }();
  (void)registered;
  return HarlGame::LuaApp::instance().LuaEnv();
}

}  // namespace LuaTest

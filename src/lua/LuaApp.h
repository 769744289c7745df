#pragma once
// The Lua environment as a logic system. It owns the one Lua state of the application (never closed before
// the process ends), serves `require` through LuaLoaderFromRes, loads the entry module "Main" in OnInit and
// calls the entry table's functions:
//   Init   once in OnInit; a true value means ready, anything else fails the system ("lua init failed")
//   Start  at the host's start step (only when the systems were registered directly)
//   Update / LateUpdate every frame (LateUpdate is followed by the state's housekeeping tick, always)
//   Destroy / Quit at shutdown (Quit first).
// Errors raised by the scripts are not caught here: they leave the call (Binding::LuaError).
// Main thread only.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "binding/Callback.h"
#include "binding/LuaState.h"
#include "core/BaseManager.h"

namespace HarlGame {

class LuaApp : public Core::BaseManager<LuaApp> {
 public:
  // Registers a set of script-visible types; every registration added before the environment is created
  // runs, in order, when it is created (each subsystem adds its own).
  using Registration = std::function<void(Binding::LuaState&)>;
  static void AddRegistration(Registration registration);

  LuaApp();

  Binding::LuaState& LuaEnv() { return m_luaEnv; }

  // The module loader: rewrites filePath ("a.b" -> "a/b.lua") and returns the module's bytes, or nothing
  // when this loader has none; raises when no source has it.
  std::optional<std::vector<std::uint8_t>> LuaLoaderFromRes(std::string& filePath);
  // The loader's rewrite of a module name: "ui.login.Panel" -> "ui/login/Panel.lua".
  static std::string ModuleFilePath(std::string moduleName);

  // Reloads the modules loaded from this script (relative to the scripts folder; lua/ScriptReload.h) and
  // logs what was reloaded and any error. After "Main" the entry functions are read again, so the next
  // frame calls the new ones. Errors stay in the log: the game keeps running.
  void ReloadScript(const std::string& scriptPath);

  bool OnInit() override;
  void OnStart() override;
  void OnUpdate() override;
  void OnLateUpdate() override;
  void OnDestroy() override;
  void OnApplicationQuit() override;
  void OnApplicationPause(bool pause) override;

 private:
  void InitLuaLoader();
  void InitLuaLib();
  void InitLuaFunction();

  Binding::LuaState m_luaEnv;
  Binding::LuaActionReturn m_initAction;
  Binding::LuaAction m_startAction;
  Binding::LuaAction m_updateAction;
  Binding::LuaAction m_lateUpdateAction;
  Binding::LuaAction m_destroyAction;
  Binding::LuaAction m_quitAction;
};

}  // namespace HarlGame

#pragma once
// Reloading a changed script in the running game (the host's --watch): every loaded module whose file is
// that script (the loader's rule, LuaApp::ModuleFilePath) is dropped from package.loaded and required again;
// a module that is a table with an OnReload function then gets OnReload(previous value of the module). A
// module that fails to load again keeps its previous value, so the game goes on with the old code.
// Main thread only.
#include <string>
#include <vector>

#include "binding/LuaState.h"

namespace HarlGame {

struct ScriptReloadResult {
  std::vector<std::string> reloaded;  // module names, sorted
  std::vector<std::string> failures;  // "<module>: <error with traceback>"
};

class ScriptReload {
 public:
  // `scriptPath` relative to the scripts folder, "/"-separated ("game/greeter.lua").
  static ScriptReloadResult ReloadModulesOf(Binding::LuaState& lua, const std::string& scriptPath);
};

}  // namespace HarlGame

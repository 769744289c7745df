#pragma once
// The Lua state: one per environment, owned by this object (RAII; closing it is destroying it).
//
// On construction the standard libraries are open, `print` writes to the plain console channel, and the
// engine-object machinery is ready. Host types are added with Binding::Class (binding/Class.h).
// Threads: every member is for the thread that created the state, which is the only one that may run Lua.
// References (LuaTable, LuaFunction, callbacks) may be dropped on any thread; see binding/Ref.h.
//
// Memory: the state's allocator ends the process when the system is out of memory instead of raising a Lua
// memory error, so an allocation inside the binding's own frames can never unwind through C++ code. For the
// same reason the collector never runs by itself (its finalisers may raise): Tick steps it, by as much as
// was allocated since the last Tick, and so does a host call once a script has allocated 8 MB since the
// last step (at its entry, where raising is safe). Scripts may still collect from their own code
// (collectgarbage "collect" or "step"), where an error is theirs; collectgarbage "stop" and "restart"
// pause and resume these steps.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <lua.hpp>

#include "binding/Callback.h"
#include "binding/Convert.h"
#include "binding/Ref.h"

namespace Binding {

namespace Detail {
struct StateData;
}

// A module's code as a searcher found it. The chunk name is what messages and tracebacks show
// ("@ui/login/Panel.lua" for a file name, as Lua writes them).
struct ModuleChunk {
  std::string bytes;
  std::string chunkName;
};

// Given the name passed to `require`, the module's chunk, or nothing when this searcher has no such module.
// A searcher may throw: the exception becomes a Lua error of the `require` that asked.
using ModuleSearcher = std::function<std::optional<ModuleChunk>(const std::string& moduleName)>;

class LuaState {
 public:
  LuaState();
  ~LuaState();
  LuaState(const LuaState&) = delete;
  LuaState& operator=(const LuaState&) = delete;

  lua_State* Raw() const;

  // Inserts a searcher into package.searchers after the preload searcher and the searchers added before
  // it, ahead of Lua's own file searchers. When it has no module, `describeMiss` (if given) says where it
  // looked, for the message of a `require` that no searcher can serve ("no file '/game/src/Main.lua'").
  void AddModuleSearcher(ModuleSearcher searcher,
                         std::function<std::string(const std::string& moduleName)> describeMiss = {});

  // Compiles a chunk; with an environment table the chunk's globals are that table's fields.
  // Throws LuaError (no traceback) when the chunk does not compile.
  LuaFunction Load(std::string_view code, std::string_view chunkName, const LuaTable* environment = nullptr);
  // Compiles and runs a chunk; R is void or the type of its first result.
  template <class R = void>
  R Run(std::string_view code, std::string_view chunkName, const LuaTable* environment = nullptr) {
    return Load(code, chunkName, environment).template Call<R>();
  }

  LuaTable Globals() const;
  LuaTable NewTable();
  template <class T>
  T GetGlobal(std::string_view name) const {
    return Globals().Get<T>(name);
  }
  template <class T>
  void SetGlobal(std::string_view name, const T& value) {
    Globals().Set(name, value);
  }

  // Per-frame housekeeping: frees the references dropped on other threads since the last tick, then runs
  // one incremental step of the garbage collector, sized by what was allocated since the last tick, under
  // lua_pcall. Throws LuaError when a script's finaliser fails (the step ends there; the rest of the
  // pending finalisers run in later ticks).
  void Tick();

  // The traceback of the state's main thread where it currently stands ("stack traceback:\n\t...").
  std::string Traceback() const;

 private:
  std::unique_ptr<Detail::StateData> m_data;
};

}  // namespace Binding

// A Lua routine is a C++ routine (Drive) that resumes one Lua coroutine: each resume runs the script to its
// next yield, and the yielded value picks the C++ wait to suspend on. The coroutine is anchored in the
// registry through a one-slot table held by a Binding reference, so it lives exactly as long as the C++
// routine, and the reference tells whether the state is still open before anything touches it.
//
// Every Lua call here is one that cannot raise into this C++ code: lua_resume catches the script's errors
// itself, and the traceback of a failed coroutine is taken under lua_pcall.
#include "lua/LuaRoutine.h"

#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <variant>

#include "binding/Convert.h"
#include "binding/LuaError.h"
#include "engine/Errors.h"
#include "lua/CoroutineConfig.h"

namespace HarlGame {

namespace {

struct LuaThread {
  Binding::LuaTable anchor;  // {coroutine}
  lua_State* main = nullptr;
  lua_State* thread = nullptr;
  bool started = false;
};

struct Finished {};
using Step = std::variant<Finished, Engine::NextFrame, Engine::WaitForSeconds, Engine::WaitForEndOfFrame,
                          Engine::RoutineHandle>;

// One per type of CoroutineConfig::WaitTypes.
Step StepFor(const Engine::WaitForSeconds& wait) {
  return wait;
}
Step StepFor(const Engine::WaitForEndOfFrame& wait) {
  return wait;
}

template <class W>
std::optional<Step> AsWait(lua_State* L, int idx) {
  W* wait = nullptr;
  if (!Binding::Convert<W*>::TryGet(L, idx, wait) || wait == nullptr) return std::nullopt;
  return StepFor(*wait);
}

template <class... W>
std::optional<Step> ConfiguredWait(lua_State* L, int idx, const std::tuple<W...>*) {
  std::optional<Step> step;
  ((step = step ? step : AsWait<W>(L, idx)), ...);
  return step;
}

std::string TypeNameAt(lua_State* L, int idx) {
  if (luaL_getmetafield(L, idx, "__name") == LUA_TSTRING) {
    std::string name = lua_tostring(L, -1);
    lua_pop(L, 1);
    return name;
  }
  return luaL_typename(L, idx);
}

// The wait the routine asked for with the value it yielded.
Step Yielded(lua_State* L, int idx) {
  if (lua_isnoneornil(L, idx)) return Engine::NextFrame{};
  if (auto step = ConfiguredWait(L, idx, static_cast<const CoroutineConfig::WaitTypes*>(nullptr)))
    return *step;
  Engine::RoutineHandle* other = nullptr;
  if (Binding::Convert<Engine::RoutineHandle*>::TryGet(L, idx, other) && other != nullptr) return *other;
  throw Engine::ArgumentError(
      "a routine yields nothing, Engine.WaitForSeconds, Engine.WaitForEndOfFrame or Engine.RoutineHandle, "
      "not " +
      TypeNameAt(L, idx));
}

int PushThreadTraceback(lua_State* L) {
  luaL_traceback(L, static_cast<lua_State*>(lua_touserdata(L, 1)), nullptr, 0);
  return 1;
}

// The error a failed coroutine left on its stack, with the traceback of where it stopped.
Binding::LuaError ErrorOf(const LuaThread& lua) {
  lua_State* co = lua.thread;
  std::string message;
  if (lua_type(co, -1) == LUA_TSTRING) {
    message = lua_tostring(co, -1);
  } else {
    message = std::string("(error object is a ") + TypeNameAt(co, -1) + " value)";
  }
  std::string traceback;
  const int top = lua_gettop(lua.main);
  if (lua_checkstack(lua.main, 2)) {
    lua_pushcfunction(lua.main, &PushThreadTraceback);
    lua_pushlightuserdata(lua.main, co);
    if (lua_pcall(lua.main, 1, 1, 0) == LUA_OK) traceback = lua_tostring(lua.main, -1);
    lua_settop(lua.main, top);
  }
  return Binding::LuaError(std::move(message), std::move(traceback));
}

// The Lua thread whose resume is running on the C stack now (main thread only). A routine started inside
// another routine's body is resumed from that routine's thread, so Lua's count of nested C calls grows by
// one for every level and a runaway recursion ends with "C stack overflow" instead of overflowing the C
// stack. A routine resumed by the frame loop nests in nothing and starts the count afresh.
lua_State* g_resuming = nullptr;

// Runs the coroutine to its next yield or to its end.
Step Resume(LuaThread& lua) {
  lua_State* co = lua.thread;
  // A script that got hold of the coroutine may have resumed it by hand: it is then ours no longer.
  if (lua.started && lua_status(co) != LUA_YIELD) return Finished{};
  if (lua.started) lua_settop(co, 0);  // the yield returns nothing
  lua.started = true;
  lua_State* const from = g_resuming != nullptr ? g_resuming : lua.main;
  lua_State* const outer = std::exchange(g_resuming, co);
  const int status = lua_resume(co, from, 0);
  g_resuming = outer;
  if (status == LUA_OK) {
    lua_settop(co, 0);
    return Finished{};
  }
  if (status != LUA_YIELD) throw ErrorOf(lua);
  Step step = Yielded(co, 1);
  lua_settop(co, 0);
  return step;
}

Engine::Routine Drive(LuaThread lua) {
  while (lua.anchor.Valid()) {
    const Step step = Resume(lua);
    if (std::holds_alternative<Finished>(step)) co_return;
    if (const auto* seconds = std::get_if<Engine::WaitForSeconds>(&step)) {
      co_await *seconds;
    } else if (std::holds_alternative<Engine::WaitForEndOfFrame>(step)) {
      co_await Engine::WaitForEndOfFrame{};
    } else if (const auto* other = std::get_if<Engine::RoutineHandle>(&step)) {
      co_await *other;
    } else {
      co_await Engine::NextFrame{};
    }
  }
}

}  // namespace

Engine::RoutineHandle LuaRoutine::Start(lua_State* L, Binding::LuaFunction function,
                                        const Engine::Object* owner) {
  if (function.Empty()) throw Engine::ArgumentError("StartCoroutine: no function to run");
  const int top = lua_gettop(L);
  if (!lua_checkstack(L, 3)) throw Engine::InvalidOperationError("StartCoroutine: the Lua stack is full");
  lua_State* thread = lua_newthread(L);
  function.Push(thread);
  lua_createtable(L, 1, 0);
  lua_insert(L, -2);
  lua_rawseti(L, -2, 1);
  LuaThread lua{Binding::Convert<Binding::LuaTable>::Get(L, -1), L, thread};
  lua_settop(L, top);
  return Engine::Routines::Start(Drive(std::move(lua)), owner);
}

}  // namespace HarlGame

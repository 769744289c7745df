/*
 * Walks a dotted name from the globals table down, one raw lookup per segment, and uses that walk
 * to add C functions to class tables that already exist.
 */
#include "lua/RegistrationSupport.h"

#include <string>

#include "engine/Errors.h"

namespace HarlGame::Registration {

void PushRegistered(lua_State* L, std::string_view fullName) {
  lua_rawgeti(L, LUA_REGISTRYINDEX, LUA_RIDX_GLOBALS);
  std::size_t start = 0;
  while (lua_istable(L, -1)) {
    const std::size_t dot = fullName.find('.', start);
    const std::string_view segment =
        fullName.substr(start, dot == std::string_view::npos ? dot : dot - start);
    lua_pushlstring(L, segment.data(), segment.size());
    lua_rawget(L, -2);
    // Drops the parent, so one value stays on the stack per step; for "A.B", start goes from 0 to
    // 2.
    lua_remove(L, -2);
    if (dot == std::string_view::npos) return;
    start = dot + 1;
  }
  // A non-table was reached with segments still left, so nil replaces it.
  lua_pop(L, 1);
  lua_pushnil(L);
}

void AddLuaFunction(Binding::LuaState& lua, std::string_view classFullName, const char* name,
                    lua_CFunction function) {
  lua_State* L = lua.Raw();
  const int top = lua_gettop(L);
  PushRegistered(L, classFullName);
  if (!lua_istable(L, -1)) {
    // Restores the caller's stack before the exception leaves.
    lua_settop(L, top);
    throw Engine::InvalidOperationError("register " + std::string(classFullName) + " before adding " + name);
  }
  lua_pushstring(L, name);
  lua_pushcfunction(L, function);
  // Replaces any earlier entry of that name, bypassing metamethods.
  lua_rawset(L, -3);
  lua_settop(L, top);
}

}  // namespace HarlGame::Registration

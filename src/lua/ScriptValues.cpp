/*
 * Boxes a Lua value in a one-slot table and unboxes it on Push; nil gets no box.
 */
#include "lua/ScriptValues.h"

namespace HarlGame {

ScriptValue ScriptValue::At(lua_State* L, int idx) {
  ScriptValue value;
  if (lua_isnoneornil(L, idx)) return value;
  // Made absolute first: once the new table is pushed, -1 would mean that table.
  idx = lua_absindex(L, idx);
  lua_createtable(L, 1, 0);
  lua_pushvalue(L, idx);
  lua_rawseti(L, -2, 1);
  value.m_box = std::make_shared<const Binding::LuaTable>(Binding::Convert<Binding::LuaTable>::Get(L, -1));
  lua_pop(L, 1);
  return value;
}

void ScriptValue::Push(lua_State* L) const {
  if (!m_box) {
    lua_pushnil(L);
    return;
  }
  m_box->Push(L);
  lua_rawgeti(L, -1, 1);
  lua_remove(L, -2);
}

}  // namespace HarlGame

#pragma once
// Lua values that host code only keeps and hands back to the scripts.
//
//   ScriptTable  a table, with the identity of the table itself, so that two handles to one table can be
//                told apart from handles to another (LuaBehaviour.Create, listener owners)
//   ScriptValue  any value, nil included (the payload of a script event, the argument of a queued call);
//                copyable, since the queues that carry it copy their items
//
// Both keep their value alive in the state's registry and are released like any Binding reference: safely
// on any thread, at any time. Use them on the state's thread only.
#include <memory>

#include "binding/Convert.h"
#include "binding/Ref.h"

namespace HarlGame {

struct ScriptTable {
  Binding::LuaTable table;
  const void* identity = nullptr;  // the table's address in Lua; stable while `table` holds it
};

class ScriptValue {
 public:
  ScriptValue() = default;
  // Takes the value at idx: a one-slot table keeps it, since a registry reference holds tables only.
  static ScriptValue At(lua_State* L, int idx);
  // Pushes the value (nil when there is none).
  void Push(lua_State* L) const;

 private:
  std::shared_ptr<const Binding::LuaTable> m_box;
};

}  // namespace HarlGame

namespace Binding {

template <>
struct Convert<HarlGame::ScriptTable> {
  static bool Check(lua_State* L, int idx) { return lua_type(L, idx) == LUA_TTABLE; }
  static HarlGame::ScriptTable Get(lua_State* L, int idx) {
    return {Convert<LuaTable>::Get(L, idx), lua_topointer(L, idx)};
  }
  static const char* Expected(lua_State*) { return "table"; }
};

template <>
struct Convert<HarlGame::ScriptValue> {
  static bool Check(lua_State*, int) { return true; }
  static HarlGame::ScriptValue Get(lua_State* L, int idx) { return HarlGame::ScriptValue::At(L, idx); }
  static void Push(lua_State* L, const HarlGame::ScriptValue& value) { value.Push(L); }
  static const char* Expected(lua_State*) { return "any value"; }
};

}  // namespace Binding

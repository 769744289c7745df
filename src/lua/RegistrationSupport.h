#pragma once
// What the script registrations need beyond Binding::Class: operators on value types, and plain Lua C
// functions for the few operations that take any number of values or walk the tables themselves, which the
// declarative binding does not express. On the state's thread.
#include <initializer_list>
#include <string_view>

#include <lua.hpp>

#include "binding/Convert.h"
#include "binding/LuaState.h"

namespace HarlGame::Registration {

// Pushes the table registered under the full name, or nil. Raw reads only, and nothing that needs a
// destructor: Lua C functions may use it.
void PushRegistered(lua_State* L, std::string_view fullName);

// Adds `function` to the class table of the registered class as the static member `name`. The function
// keeps the Lua error rules of the binding: it raises only through the C API and holds nothing that needs
// a destructor.
void AddLuaFunction(Binding::LuaState& lua, std::string_view classFullName, const char* name,
                    lua_CFunction function);

// __eq for a value type: two objects of T with equal values; false for anything else (Lua asks for __eq
// whenever both operands are userdata).
template <class T>
int EqualValues(lua_State* L) {
  T* left = nullptr;
  T* right = nullptr;
  const bool both = Binding::Convert<T*>::TryGet(L, 1, left) && Binding::Convert<T*>::TryGet(L, 2, right) &&
                    left != nullptr && right != nullptr;
  lua_pushboolean(L, both && *left == *right);
  return 1;
}

// Makes T's static methods named after metamethod events ("__add", "__tostring") the operators of T's
// objects, removes them from the class table, and compares T's objects by value. Call it once T's static
// methods are all registered.
template <class T>
void UseOperators(Binding::LuaState& lua, std::string_view fullName,
                  std::initializer_list<const char*> events) {
  lua_State* L = lua.Raw();
  const int top = lua_gettop(L);
  Binding::Convert<T>::Push(L, T{});  // an object, for the metatable all of T's objects share
  lua_getmetatable(L, -1);
  const int metatable = lua_gettop(L);
  PushRegistered(L, fullName);
  const int classTable = lua_gettop(L);
  for (const char* event : events) {
    lua_pushstring(L, event);
    lua_pushstring(L, event);
    lua_rawget(L, classTable);
    lua_rawset(L, metatable);
    lua_pushstring(L, event);
    lua_pushnil(L);
    lua_rawset(L, classTable);
  }
  lua_pushcfunction(L, &EqualValues<T>);
  lua_setfield(L, metatable, "__eq");
  lua_settop(L, top);
}

}  // namespace HarlGame::Registration

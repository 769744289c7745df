/*
 * Picks an overload for a call from Lua and words the errors when a call cannot go ahead.
 * OverloadThunk checks self, then runs the first entry whose arguments match; if none does,
 * RaiseNoOverload explains why. The raising functions leave by a Lua error and do not return to
 * their caller.
 */
#include "binding/detail/Thunk.h"

namespace Binding::Detail {

namespace {

int PushText(lua_State* L) {
  lua_pushstring(L, static_cast<const char*>(lua_touserdata(L, 1)));
  return 1;
}

const char* VerbText(Verb verb) {
  switch (verb) {
    case Verb::Calling:
      return "calling";
    case Verb::Reading:
      return "reading";
    case Verb::Writing:
      return "writing";
  }
  return "calling";
}

int RaiseNoOverload(lua_State* L, const OverloadSet& set, int first) {
  // Self is not counted: with first at 2 and three values on the stack, the count is 3 - 2 + 1 =
  // 2.
  const int count = lua_gettop(L) - first + 1;
  const FunctionEntry* onlyByCount = nullptr;
  int byCount = 0;
  for (const FunctionEntry* entry : set.entries) {
    if (count >= entry->minArgs && count <= entry->maxArgs) {
      onlyByCount = entry;
      ++byCount;
    }
  }
  // One overload takes this many arguments: its own message says which argument is wrong.
  if (byCount == 1) return onlyByCount->raiseMismatch(L, *onlyByCount, first);
  // Taken before the buffer is set up, because the buffer may put values of its own on the stack
  // and the loop must stop at the last argument.
  const int top = lua_gettop(L);
  luaL_Buffer types;
  luaL_buffinit(L, &types);
  for (int idx = first; idx <= top; ++idx) {
    if (idx > first) luaL_addstring(&types, ", ");
    PushTypeName(L, idx);
    luaL_addvalue(&types);
  }
  luaL_pushresult(&types);
  return luaL_error(L, "no overload of '%s' takes (%s)", set.name.c_str(), lua_tostring(L, -1));
}

}  // namespace

// Creating a Lua string can raise an out-of-memory error, so it happens in PushText under
// lua_pcall. One value is left on top either way.
void PushMessageProtected(lua_State* L, const char* text) noexcept {
  // The failed body may have filled the stack; its values are not needed any more.
  if (!lua_checkstack(L, 3)) lua_settop(L, 0);
  lua_pushcfunction(L, &PushText);
  lua_pushlightuserdata(L, const_cast<char*>(text));
  // On failure the error value takes the message's place, which is as good a message.
  lua_pcall(L, 1, 1, 0);
}

int Raise(lua_State* L, Outcome outcome) {
  // A host error's text gets the position of the code at level 1 in front. Other outcomes pass
  // their error value on unchanged, so it need not be a string.
  if (outcome == Outcome::HostError) {
    luaL_where(L, 1);
    lua_insert(L, -2);
    lua_concat(L, 2);
  }
  return lua_error(L);
}

int RaiseBadSelf(lua_State* L, const ClassInfo* owner, const char* name, Verb verb) {
  const char* preposition = verb == Verb::Calling ? "on" : "of";
  // Meant for a self that has already failed to resolve. If it still passes as a box of the owner
  // class, the object must be gone; otherwise the value was of the wrong type.
  if (const Box* box = ToBox(L, 1, owner)) {
    return luaL_error(L, "%s '%s' %s a destroyed %s", VerbText(verb), name, preposition,
                      box->cls->name.c_str());
  }
  const char* got = PushTypeName(L, 1);
  return luaL_error(L, "%s '%s' %s bad self (%s expected, got %s)", VerbText(verb), name, preposition,
                    owner->name.c_str(), got);
}

int RaiseArgError(lua_State* L, const FunctionEntry& entry, int arg, const char* reason) {
  // A property write has a single value, so an argument number would tell the script nothing.
  if (entry.verb == Verb::Writing)
    return luaL_error(L, "bad value for '%s' (%s)", entry.name.c_str(), reason);
  return luaL_error(L, "bad argument #%d to '%s' (%s)", arg, entry.name.c_str(), reason);
}

int RaiseCountError(lua_State* L, const FunctionEntry& entry, int count) {
  if (entry.minArgs == entry.maxArgs) {
    return luaL_error(L, "wrong number of arguments to '%s' (%d expected, got %d)", entry.name.c_str(),
                      entry.maxArgs, count);
  }
  return luaL_error(L, "wrong number of arguments to '%s' (%d to %d expected, got %d)", entry.name.c_str(),
                    entry.minArgs, entry.maxArgs, count);
}

int OverloadThunk(lua_State* L) {
  CatchUpCollector(L);
  const auto& set = *static_cast<const OverloadSet*>(lua_touserdata(L, lua_upvalueindex(1)));
  void* self = nullptr;
  int first = 1;
  if (set.owner != nullptr) {
    self = CheckSelf(L, set.owner, set.name.c_str(), Verb::Calling);
    first = 2;
  }
  // The order of the entries decides: when two overloads both match, the earlier one runs.
  for (const FunctionEntry* entry : set.entries) {
    if (entry->matches(L, first)) return entry->run(L, *entry, self, first);
  }
  return RaiseNoOverload(L, set, first);
}

}  // namespace Binding::Detail

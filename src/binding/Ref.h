#pragma once
// C++ references to Lua values: a table or a function kept alive in the state's registry.
//
// Ownership: move-only; each reference owns one registry slot. Threads: Push, Get, Set and Call only on
// the thread that created the state (they throw Engine::InvalidOperationError elsewhere, or once the state
// has closed). Dropping a reference is safe on any thread at any time: on the owner thread the slot is freed
// at once, on another thread it is queued until the state's next Tick, and after the state closed nothing
// is touched.
//
// Reading and writing fields goes through the table's metamethods, under lua_pcall: a failing __index
// raises Binding::LuaError, a value of the wrong type Engine::InvalidCastError. Calls go through lua_pcall
// with a traceback handler and raise Binding::LuaError.
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>

#include <lua.hpp>

#include "binding/LuaError.h"
#include "binding/detail/State.h"

namespace Binding {

template <class T>
struct Convert;

namespace Detail {
struct RefAccess;

// The message handler of every call from C++ into Lua: keeps the message and the traceback apart.
int MessageHandler(lua_State* L);
// After a failed lua_pcall: turns the error value on top of the stack into a LuaError.
[[noreturn]] void ThrowCallError(lua_State* L);
// The protected halves of LuaTable's Get and Set: (table, key) -> value, (table, key, value) -> nothing.
int GetTableField(lua_State* L);
int SetTableField(lua_State* L);
[[noreturn]] void ThrowWrongType(lua_State* L, int idx, const char* expected, std::string_view what);

// Puts the stack back to where it was, whichever way the scope is left.
class StackRestore {
 public:
  StackRestore(lua_State* L, int top) : m_L(L), m_top(top) {}
  ~StackRestore() { lua_settop(m_L, m_top); }
  StackRestore(const StackRestore&) = delete;
  StackRestore& operator=(const StackRestore&) = delete;

 private:
  lua_State* m_L;
  int m_top;
};

// The type an argument is pushed as: a string literal as const char*.
template <class A>
using PushAs = std::conditional_t<std::is_array_v<A>, const std::remove_extent_t<A>*, std::decay_t<A>>;

// A value read back from Lua (a field, a call result) as T. A bool reads the value's truth, as Lua does.
template <class T>
T ReadValue(lua_State* L, int idx, std::string_view what) {
  if constexpr (std::is_same_v<T, bool>) {
    return lua_toboolean(L, idx) != 0;
  } else {
    if (!Convert<T>::Check(L, idx)) ThrowWrongType(L, idx, Convert<T>::Expected(L), what);
    return Convert<T>::Get(L, idx);
  }
}
}  // namespace Detail

class LuaRef {
 public:
  LuaRef() = default;
  LuaRef(LuaRef&& other) noexcept;
  LuaRef& operator=(LuaRef&& other) noexcept;
  ~LuaRef();

  // True when the reference holds a value and its state is open (ask on the owner thread).
  bool Valid() const;
  explicit operator bool() const { return Valid(); }
  // True when the reference holds no value (any thread).
  bool Empty() const { return m_ref == LUA_NOREF; }
  // Pushes the value onto L, a thread of the same state; nil when empty.
  void Push(lua_State* L) const;
  void Reset();
  // Identifies the state the value lives in (stable while any reference to the state exists).
  const void* StateKey() const { return m_token.get(); }

 protected:
  LuaRef(std::shared_ptr<Detail::StateToken> token, int ref) : m_token(std::move(token)), m_ref(ref) {}
  // The state's main thread, after checking the thread and that the state is still open.
  lua_State* Checked() const;

  std::shared_ptr<Detail::StateToken> m_token;
  int m_ref = LUA_NOREF;
};

class LuaTable : public LuaRef {
 public:
  LuaTable() = default;

  template <class T>
  T Get(std::string_view key) const;
  template <class T>
  T Get(lua_Integer index) const;
  template <class T>
  void Set(std::string_view key, const T& value) const;
  template <class T>
  void Set(lua_Integer index, const T& value) const;

 private:
  friend struct Detail::RefAccess;
  using LuaRef::LuaRef;
  template <class T, class PushKey>
  T GetWith(PushKey pushKey, std::string_view what) const;
  template <class T, class PushKey>
  void SetWith(PushKey pushKey, const T& value) const;
};

// One call's arguments, for LuaFunction::CallEach.
class CallArguments {
 public:
  // Pushes the arguments of this call, converted by Convert as Call converts them; call it once.
  template <class... A>
  void operator()(const A&... args);

 private:
  friend struct Detail::RefAccess;
  explicit CallArguments(lua_State* L) : m_L(L) {}
  lua_State* m_L;
  int m_count = 0;
};

class LuaFunction : public LuaRef {
 public:
  LuaFunction() = default;

  // Calls the function with the arguments converted by Convert; R is void or the type of the first result.
  // Pass a pointer to hand a host object over by reference, a value to hand over a copy.
  template <class R = void, class... A>
  R Call(const A&... args) const;

  // Calls the function once for each set of arguments `next` gives, under one protected call instead of
  // one each (results are dropped): next(CallArguments& call) returns false when there are no more, or
  // gives them with call(args...) and returns true. `next` runs between the calls, so it sees what each
  // did. The first error ends the run and is thrown as from Call; one thrown by `next` is thrown as a
  // LuaError with its message.
  template <class Next>
  void CallEach(Next&& next) const;

  // Equal for two references to the same function (while either exists).
  const void* Identity() const { return m_identity; }

 private:
  friend struct Detail::RefAccess;
  LuaFunction(std::shared_ptr<Detail::StateToken> token, int ref, const void* identity)
      : LuaRef(std::move(token), ref), m_identity(identity) {}

  const void* m_identity = nullptr;
};

namespace Detail {
// Makes references to the value at idx (which must be of the right type).
struct RefAccess {
  static LuaTable Table(lua_State* L, int idx);
  static LuaFunction Function(lua_State* L, int idx);
  static CallArguments Arguments(lua_State* L) { return CallArguments(L); }
  static int Count(const CallArguments& arguments) { return arguments.m_count; }
};

// What LuaFunction::CallEach runs under lua_pcall: (loop, function).
struct CallLoop {
  bool (*step)(void* next, CallArguments& call);
  void* next;
};
int RunCallLoop(lua_State* L);
}  // namespace Detail

template <class T, class PushKey>
T LuaTable::GetWith(PushKey pushKey, std::string_view what) const {
  lua_State* L = Checked();
  const int base = lua_gettop(L);
  Detail::StackRestore restore(L, base);
  lua_pushcfunction(L, &Detail::MessageHandler);
  lua_pushcfunction(L, &Detail::GetTableField);
  lua_rawgeti(L, LUA_REGISTRYINDEX, m_ref);
  pushKey(L);
  if (lua_pcall(L, 2, 1, base + 1) != LUA_OK) Detail::ThrowCallError(L);
  return Detail::ReadValue<T>(L, -1, what);
}

template <class T, class PushKey>
void LuaTable::SetWith(PushKey pushKey, const T& value) const {
  lua_State* L = Checked();
  const int base = lua_gettop(L);
  Detail::StackRestore restore(L, base);
  lua_pushcfunction(L, &Detail::MessageHandler);
  lua_pushcfunction(L, &Detail::SetTableField);
  lua_rawgeti(L, LUA_REGISTRYINDEX, m_ref);
  pushKey(L);
  Convert<Detail::PushAs<T>>::Push(L, value);
  if (lua_pcall(L, 3, 0, base + 1) != LUA_OK) Detail::ThrowCallError(L);
}

template <class T>
T LuaTable::Get(std::string_view key) const {
  return GetWith<T>([key](lua_State* L) { lua_pushlstring(L, key.data(), key.size()); },
                    std::string("field '").append(key).append("'"));
}

template <class T>
T LuaTable::Get(lua_Integer index) const {
  return GetWith<T>([index](lua_State* L) { lua_pushinteger(L, index); }, "index " + std::to_string(index));
}

template <class T>
void LuaTable::Set(std::string_view key, const T& value) const {
  SetWith([key](lua_State* L) { lua_pushlstring(L, key.data(), key.size()); }, value);
}

template <class T>
void LuaTable::Set(lua_Integer index, const T& value) const {
  SetWith([index](lua_State* L) { lua_pushinteger(L, index); }, value);
}

template <class R, class... A>
R LuaFunction::Call(const A&... args) const {
  lua_State* L = Checked();
  const int base = lua_gettop(L);
  Detail::StackRestore restore(L, base);
  lua_pushcfunction(L, &Detail::MessageHandler);
  lua_rawgeti(L, LUA_REGISTRYINDEX, m_ref);
  (Convert<Detail::PushAs<A>>::Push(L, args), ...);
  constexpr int results = std::is_void_v<R> ? 0 : 1;
  if (lua_pcall(L, static_cast<int>(sizeof...(A)), results, base + 1) != LUA_OK) Detail::ThrowCallError(L);
  if constexpr (!std::is_void_v<R>) return Detail::ReadValue<R>(L, -1, "result");
}

template <class... A>
void CallArguments::operator()(const A&... args) {
  (Convert<Detail::PushAs<A>>::Push(m_L, args), ...);
  m_count = static_cast<int>(sizeof...(A));
}

template <class Next>
void LuaFunction::CallEach(Next&& next) const {
  lua_State* L = Checked();
  const int base = lua_gettop(L);
  Detail::StackRestore restore(L, base);
  using Step = std::remove_reference_t<Next>;
  Detail::CallLoop loop{
      [](void* step, CallArguments& call) -> bool { return (*static_cast<Step*>(step))(call); },
      const_cast<void*>(static_cast<const void*>(&next))};
  lua_pushcfunction(L, &Detail::MessageHandler);
  lua_pushcfunction(L, &Detail::RunCallLoop);
  lua_pushlightuserdata(L, &loop);
  lua_rawgeti(L, LUA_REGISTRYINDEX, m_ref);
  if (lua_pcall(L, 2, 0, base + 1) != LUA_OK) Detail::ThrowCallError(L);
}

}  // namespace Binding

// The conversions the typed members above use.
#include "binding/Convert.h"

#pragma once
// Typed callbacks made from Lua functions.
//
// LuaCallback<R(A...)> is copyable and std::function-compatible; calling it calls the Lua function through
// lua_pcall (Binding::LuaError on a script error; Engine::InvalidOperationError when empty, off the owner
// thread or after the state closed). Two callbacks from the same Lua function have the same identity, so
// as Engine::Delegate listeners they add and remove like the same listener: ToDelegate(), or take an
// Engine::Delegate parameter in a bound host function. LuaActionReturn is the no-argument callback returning
// bool; it reads the function's result as a truth value (anything but nil and false is true).
#include <functional>
#include <memory>

#include "binding/Convert.h"
#include "binding/Ref.h"
#include "engine/Delegate.h"
#include "engine/Errors.h"

namespace Binding {

template <class Signature>
class LuaCallback;

template <class R, class... A>
class LuaCallback<R(A...)> {
 public:
  LuaCallback() = default;
  explicit LuaCallback(LuaFunction function)
      : m_function(!function.Empty() ? std::make_shared<const LuaFunction>(std::move(function)) : nullptr) {}

  R operator()(A... args) const {
    if (!m_function) throw Engine::InvalidOperationError("call of an empty Lua callback");
    return m_function->template Call<R>(args...);
  }

  explicit operator bool() const { return m_function != nullptr; }
  const LuaFunction* Function() const { return m_function.get(); }

  // (state, function): the same for callbacks made from one Lua function.
  Engine::DelegateIdentity Identity() const {
    Engine::DelegateIdentity identity;
    if (m_function) {
      identity.target = m_function->StateKey();
      identity.method[0] = reinterpret_cast<std::uintptr_t>(m_function->Identity());
    }
    return identity;
  }

  Engine::Delegate<R(A...)> ToDelegate() const {
    if (!m_function) return {};
    return Engine::Delegate<R(A...)>::WithIdentity(*this, Identity());
  }

 private:
  std::shared_ptr<const LuaFunction> m_function;
};

using LuaAction = LuaCallback<void()>;
using LuaActionReturn = LuaCallback<bool()>;

// Callback parameters take a function, or nil for an empty callback.
template <class Signature>
struct Convert<LuaCallback<Signature>> {
  static bool Check(lua_State* L, int idx) { return lua_isnil(L, idx) || lua_type(L, idx) == LUA_TFUNCTION; }
  static LuaCallback<Signature> Get(lua_State* L, int idx) {
    if (lua_isnil(L, idx)) return {};
    return LuaCallback<Signature>(Convert<LuaFunction>::Get(L, idx));
  }
  static void Push(lua_State* L, const LuaCallback<Signature>& value) {
    if (value) {
      value.Function()->Push(L);
    } else {
      lua_pushnil(L);
    }
  }
  static const char* Expected(lua_State*) { return "function"; }
};

template <class Signature>
struct Convert<std::function<Signature>> {
  static bool Check(lua_State* L, int idx) { return Convert<LuaCallback<Signature>>::Check(L, idx); }
  static std::function<Signature> Get(lua_State* L, int idx) {
    LuaCallback<Signature> callback = Convert<LuaCallback<Signature>>::Get(L, idx);
    if (!callback) return {};
    return callback;
  }
  static const char* Expected(lua_State*) { return "function"; }
};

template <class Signature>
struct Convert<Engine::Delegate<Signature>> {
  static bool Check(lua_State* L, int idx) { return Convert<LuaCallback<Signature>>::Check(L, idx); }
  static Engine::Delegate<Signature> Get(lua_State* L, int idx) {
    return Convert<LuaCallback<Signature>>::Get(L, idx).ToDelegate();
  }
  static const char* Expected(lua_State*) { return "function"; }
};

}  // namespace Binding

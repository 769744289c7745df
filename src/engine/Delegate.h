#pragma once
// Callbacks with identity. Two delegates are the same listener when they call the same method on the same
// target: a free function, a member function bound to one object, or (from the Lua host) one Lua function
// in one Lua state. Listener lists (the event dispatcher, multicast events) compare delegates this way.
#include <array>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <functional>
#include <typeinfo>
#include <utility>

namespace Engine {

struct DelegateIdentity {
  const void* target = nullptr;               // bound object or state; null for free functions
  std::array<std::uintptr_t, 3> method{};     // raw bytes of the function or member pointer, or a script id
  const std::type_info* signature = nullptr;  // two signatures never name the same listener

  bool operator==(const DelegateIdentity& other) const {
    return target == other.target && method == other.method &&
           (signature == other.signature || (signature && other.signature && *signature == *other.signature));
  }
};

template <class Signature>
class Delegate;

template <class R, class... Args>
class Delegate<R(Args...)> {
 public:
  using Function = std::function<R(Args...)>;

  Delegate() = default;

  // A free function (or a captureless lambda converted to one); identity is the function's address.
  Delegate(R (*function)(Args...)) : m_call(function) {  // NOLINT(google-explicit-constructor)
    m_identity.signature = &typeid(R(Args...));
    static_assert(sizeof(function) <= sizeof(m_identity.method));
    std::memcpy(m_identity.method.data(), &function, sizeof(function));
  }

  // A member function bound to one object; identity is (object, member).
  template <class T>
  static Delegate Bind(T* object, R (T::*method)(Args...)) {
    Delegate d;
    d.m_call = [object, method](Args... args) -> R { return (object->*method)(std::forward<Args>(args)...); };
    d.m_identity.target = object;
    d.m_identity.signature = &typeid(R(Args...));
    static_assert(sizeof(method) <= sizeof(d.m_identity.method));
    std::memcpy(d.m_identity.method.data(), &method, sizeof(method));
    return d;
  }

  // Any callable with an identity given by the caller (the Lua host passes the state and the function).
  static Delegate WithIdentity(Function call, DelegateIdentity identity) {
    Delegate d;
    d.m_call = std::move(call);
    d.m_identity = identity;
    d.m_identity.signature = &typeid(R(Args...));
    return d;
  }

  // A callable that equals only copies of itself (a lambda with captures).
  static Delegate Unique(Function call) {
    static std::atomic<std::uintptr_t> counter{0};
    DelegateIdentity identity;
    identity.method[2] = ++counter;
    return WithIdentity(std::move(call), identity);
  }

  R operator()(Args... args) const { return m_call(std::forward<Args>(args)...); }
  explicit operator bool() const { return static_cast<bool>(m_call); }
  const DelegateIdentity& Identity() const { return m_identity; }
  bool operator==(const Delegate& other) const { return m_identity == other.m_identity; }

 private:
  Function m_call;
  DelegateIdentity m_identity;
};

}  // namespace Engine

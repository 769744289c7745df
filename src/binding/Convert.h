#pragma once
// Conversions between C++ values and Lua values: one Convert<T> per type, with
//   static bool Check(lua_State*, int idx)    whether the value at idx converts; never raises
//   static T Get(lua_State*, int idx)         the value, once Check said yes; may throw, never raises
//   static void Push(lua_State*, const T&)    pushes one value; may throw before pushing, raises only
//                                             through allocation
//   static const char* Expected(lua_State*)   what Check wants, for messages ("number")
// and optionally
//   static bool TryGet(lua_State*, int idx, T& out)   Check and Get in one, for a trivially destructible T:
//                                             arguments of such types are read once, while checking
//                                             (so TryGet must not throw)
//   static const char* Explain(lua_State*, int idx)   a better reason than "X expected, got Y", or null
//   static Detail::PreparedObject Prepare(lua_State*, T)   for host objects: the work of a push that can
//                                             fail, done inside a host function's error boundary so that
//                                             the push after it cannot throw
//
// Parameters take their own Lua type only (no string/number coercion), so overloads pick reliably; an
// integer takes a float with an exact integer value, as Lua does. Byte arrays are Lua strings, binary-safe.
// nil converts to an empty std::optional. Host objects: a registered class T converts by value (a copy owned
// by Lua), as T* (nil for null; a borrowed pointer when pushed), as std::shared_ptr<T> (shared with Lua),
// as an object of a shared block (binding/SharedBlock.h), and an engine class also as Engine::Handle<T>.
// Specialise Convert for further types.
#include <concepts>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include <lua.hpp>

#include "binding/Ref.h"
#include "binding/detail/Objects.h"
#include "engine/Object.h"

namespace Binding {

namespace Detail {
template <class T>
concept HasPrepare = requires(lua_State* L, T value) {
  { Convert<T>::Prepare(L, std::move(value)) } -> std::same_as<PreparedObject>;
};

template <class T>
const char* ClassName(lua_State* L) {
  const ClassInfo* cls = ClassOf<std::remove_const_t<T>>(L);
  return cls != nullptr ? cls->name.c_str() : "unregistered host type";
}

// The live object of a registered class at idx, or null.
template <class T>
T* LiveObject(lua_State* L, int idx) {
  using Bare = std::remove_const_t<T>;
  const ClassInfo* cls = ClassOf<Bare>(L);
  const Box* box = ToBox(L, idx, cls);
  return box != nullptr ? TypedObject<Bare>(ObjectOf(*box, cls)) : nullptr;
}
}  // namespace Detail

// A registered host class, by value. Enumerations are integers.
template <class T>
struct Convert {
  static_assert(std::is_class_v<T>, "Binding::Convert has no conversion for this type");
  static_assert(!std::is_base_of_v<Engine::Object, T>, "engine objects cross as pointers or handles");
  static constexpr bool kRegisteredClass = true;

  static bool Check(lua_State* L, int idx) { return Detail::LiveObject<T>(L, idx) != nullptr; }
  static T Get(lua_State* L, int idx) { return *Detail::LiveObject<T>(L, idx); }
  static Detail::PreparedObject Prepare(lua_State* L, T value) {
    return Detail::Prepare(L, std::make_shared<T>(std::move(value)));
  }
  static void Push(lua_State* L, const T& value) {
    Detail::PreparedObject prepared = Prepare(L, value);
    Detail::PushPrepared(L, prepared);
  }
  static const char* Expected(lua_State* L) { return Detail::ClassName<T>(L); }
};

template <class T>
requires std::is_enum_v<T>
struct Convert<T> {
  static bool Check(lua_State* L, int idx) { return lua_isinteger(L, idx) != 0; }
  static T Get(lua_State* L, int idx) { return static_cast<T>(lua_tointeger(L, idx)); }
  static bool TryGet(lua_State* L, int idx, T& out) {
    if (!Check(L, idx)) return false;
    out = Get(L, idx);
    return true;
  }
  static void Push(lua_State* L, T value) { lua_pushinteger(L, static_cast<lua_Integer>(value)); }
  static const char* Expected(lua_State*) { return "number"; }
};

template <>
struct Convert<bool> {
  static bool Check(lua_State* L, int idx) { return lua_type(L, idx) == LUA_TBOOLEAN; }
  static bool Get(lua_State* L, int idx) { return lua_toboolean(L, idx) != 0; }
  static bool TryGet(lua_State* L, int idx, bool& out) {
    if (!Check(L, idx)) return false;
    out = Get(L, idx);
    return true;
  }
  static void Push(lua_State* L, bool value) { lua_pushboolean(L, value ? 1 : 0); }
  static const char* Expected(lua_State*) { return "boolean"; }
};

template <class T>
requires(std::is_integral_v<T> && !std::is_same_v<T, bool>) struct Convert<T> {
  static bool Check(lua_State* L, int idx) {
    int isInteger = 0;
    if (lua_type(L, idx) == LUA_TNUMBER) lua_tointegerx(L, idx, &isInteger);
    return isInteger != 0;
  }
  // Out-of-range values wrap, as a cast does.
  static T Get(lua_State* L, int idx) { return static_cast<T>(lua_tointeger(L, idx)); }
  static bool TryGet(lua_State* L, int idx, T& out) {
    if (lua_isinteger(L, idx)) {  // the common case: one check, no conversion
      out = Get(L, idx);
      return true;
    }
    if (!Check(L, idx)) return false;
    out = Get(L, idx);
    return true;
  }
  static void Push(lua_State* L, T value) { lua_pushinteger(L, static_cast<lua_Integer>(value)); }
  static const char* Expected(lua_State*) { return "number"; }
  static const char* Explain(lua_State* L, int idx) {
    return lua_type(L, idx) == LUA_TNUMBER ? "number has no integer representation" : nullptr;
  }
};

template <std::floating_point T>
struct Convert<T> {
  static bool Check(lua_State* L, int idx) { return lua_type(L, idx) == LUA_TNUMBER; }
  static T Get(lua_State* L, int idx) { return static_cast<T>(lua_tonumber(L, idx)); }
  static bool TryGet(lua_State* L, int idx, T& out) {
    if (!Check(L, idx)) return false;
    out = Get(L, idx);
    return true;
  }
  static void Push(lua_State* L, T value) { lua_pushnumber(L, static_cast<lua_Number>(value)); }
  static const char* Expected(lua_State*) { return "number"; }
};

namespace Detail {
inline std::string_view StringAt(lua_State* L, int idx) {
  std::size_t size = 0;
  const char* data = lua_tolstring(L, idx, &size);
  return {data, size};
}

struct StringConvert {
  static bool Check(lua_State* L, int idx) { return lua_type(L, idx) == LUA_TSTRING; }
  static const char* Expected(lua_State*) { return "string"; }
};
}  // namespace Detail

template <>
struct Convert<std::string> : Detail::StringConvert {
  static std::string Get(lua_State* L, int idx) { return std::string(Detail::StringAt(L, idx)); }
  static void Push(lua_State* L, const std::string& value) { lua_pushlstring(L, value.data(), value.size()); }
};

// A view into the Lua string: valid while the value stays on the stack (a host function's arguments).
template <>
struct Convert<std::string_view> : Detail::StringConvert {
  static std::string_view Get(lua_State* L, int idx) { return Detail::StringAt(L, idx); }
  static bool TryGet(lua_State* L, int idx, std::string_view& out) {
    if (!Check(L, idx)) return false;
    out = Get(L, idx);
    return true;
  }
  static void Push(lua_State* L, std::string_view value) { lua_pushlstring(L, value.data(), value.size()); }
};

template <>
struct Convert<const char*> : Detail::StringConvert {
  static const char* Get(lua_State* L, int idx) { return lua_tostring(L, idx); }
  static bool TryGet(lua_State* L, int idx, const char*& out) {
    if (!Check(L, idx)) return false;
    out = Get(L, idx);
    return true;
  }
  static void Push(lua_State* L, const char* value) {
    if (value == nullptr) {
      lua_pushnil(L);
    } else {
      lua_pushstring(L, value);
    }
  }
};

// Byte arrays.
template <>
struct Convert<std::vector<std::uint8_t>> : Detail::StringConvert {
  static std::vector<std::uint8_t> Get(lua_State* L, int idx) {
    const std::string_view bytes = Detail::StringAt(L, idx);
    return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
  }
  static void Push(lua_State* L, const std::vector<std::uint8_t>& value) {
    lua_pushlstring(L, reinterpret_cast<const char*>(value.data()), value.size());
  }
};

template <>
struct Convert<std::span<const std::uint8_t>> : Detail::StringConvert {
  static std::span<const std::uint8_t> Get(lua_State* L, int idx) {
    const std::string_view bytes = Detail::StringAt(L, idx);
    return {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()};
  }
  static bool TryGet(lua_State* L, int idx, std::span<const std::uint8_t>& out) {
    if (!Check(L, idx)) return false;
    out = Get(L, idx);
    return true;
  }
  static void Push(lua_State* L, std::span<const std::uint8_t> value) {
    lua_pushlstring(L, reinterpret_cast<const char*>(value.data()), value.size());
  }
};

template <class T>
struct Convert<std::optional<T>> {
  static constexpr bool kOptional = true;
  static bool Check(lua_State* L, int idx) { return lua_isnoneornil(L, idx) || Convert<T>::Check(L, idx); }
  static std::optional<T> Get(lua_State* L, int idx) {
    if (lua_isnoneornil(L, idx)) return std::nullopt;
    return Convert<T>::Get(L, idx);
  }
  static bool TryGet(lua_State* L, int idx, std::optional<T>& out) requires requires(T& value) {
    Convert<T>::TryGet(L, idx, value);
  }
  {
    if (lua_isnoneornil(L, idx)) {
      out.reset();
      return true;
    }
    T value{};
    if (!Convert<T>::TryGet(L, idx, value)) return false;
    out = value;
    return true;
  }
  static void Push(lua_State* L, const std::optional<T>& value) {
    if (value) {
      Convert<T>::Push(L, *value);
    } else {
      lua_pushnil(L);
    }
  }
  static Detail::PreparedObject Prepare(lua_State* L, std::optional<T> value) requires Detail::HasPrepare<T> {
    return value ? Convert<T>::Prepare(L, std::move(*value)) : Detail::PreparedObject{};
  }
  static const char* Expected(lua_State* L) { return Convert<T>::Expected(L); }
};

template <>
struct Convert<LuaTable> {
  static bool Check(lua_State* L, int idx) { return lua_type(L, idx) == LUA_TTABLE; }
  static LuaTable Get(lua_State* L, int idx) { return Detail::RefAccess::Table(L, idx); }
  static void Push(lua_State* L, const LuaTable& value) { value.Push(L); }
  static const char* Expected(lua_State*) { return "table"; }
};

template <>
struct Convert<LuaFunction> {
  static bool Check(lua_State* L, int idx) { return lua_type(L, idx) == LUA_TFUNCTION; }
  static LuaFunction Get(lua_State* L, int idx) { return Detail::RefAccess::Function(L, idx); }
  static void Push(lua_State* L, const LuaFunction& value) { value.Push(L); }
  static const char* Expected(lua_State*) { return "function"; }
};

// A host object by pointer: nil is null, and so is a destroyed engine object. A pushed pointer to a value
// object is borrowed: the host keeps the object alive for as long as scripts can reach it.
template <class T>
requires std::is_class_v<T>
struct Convert<T*> {
  using Bare = std::remove_const_t<T>;
  static bool Check(lua_State* L, int idx) {
    return lua_isnil(L, idx) || Detail::ToBox(L, idx, Detail::ClassOf<Bare>(L)) != nullptr;
  }
  static T* Get(lua_State* L, int idx) { return lua_isnil(L, idx) ? nullptr : Detail::LiveObject<T>(L, idx); }
  static bool TryGet(lua_State* L, int idx, T*& out) {
    if (lua_isnil(L, idx)) {
      out = nullptr;
      return true;
    }
    const Detail::ClassInfo* cls = Detail::ClassOf<Bare>(L);
    const Detail::Box* box = Detail::ToBox(L, idx, cls);
    if (box == nullptr) return false;
    out = Detail::TypedObject<Bare>(Detail::ObjectOf(*box, cls));
    return true;
  }
  static Detail::PreparedObject Prepare(lua_State* L, T* value) {
    return Detail::Prepare(L, const_cast<Bare*>(value));
  }
  static void Push(lua_State* L, T* value) {
    Detail::PreparedObject prepared = Prepare(L, value);
    Detail::PushPrepared(L, prepared);
  }
  static const char* Expected(lua_State* L) { return Detail::ClassName<T>(L); }
};

// Shared with Lua: only objects Lua holds by shared_ptr (made from Lua, or pushed as shared) convert back,
// and objects of a shared block (binding/SharedBlock.h), which then share the block.
template <class T>
struct Convert<std::shared_ptr<T>> {
  using Bare = std::remove_const_t<T>;
  // The owner of the object at idx, or null.
  static const std::shared_ptr<void>* OwnerAt(lua_State* L, int idx) {
    const Detail::Box* box = Detail::ToBox(L, idx, Detail::ClassOf<Bare>(L));
    if (box == nullptr) return nullptr;
    if (box->kind == Detail::BoxKind::Shared) return &static_cast<const Detail::SharedBox*>(box)->owner;
    if (box->kind == Detail::BoxKind::Kept && !Detail::KeeperGone(*box))
      return &static_cast<const Detail::KeptBox*>(box)->keeper->owner;
    return nullptr;
  }
  static bool Check(lua_State* L, int idx) { return lua_isnil(L, idx) || OwnerAt(L, idx) != nullptr; }
  static std::shared_ptr<T> Get(lua_State* L, int idx) {
    const std::shared_ptr<void>* owner = lua_isnil(L, idx) ? nullptr : OwnerAt(L, idx);
    if (owner == nullptr) return nullptr;
    const auto* box = static_cast<const Detail::Box*>(lua_touserdata(L, idx));
    return std::shared_ptr<T>(*owner, Detail::TypedObject<Bare>(ObjectOf(*box, Detail::ClassOf<Bare>(L))));
  }
  static Detail::PreparedObject Prepare(lua_State* L, std::shared_ptr<T> value) {
    return Detail::Prepare(L, std::move(value));
  }
  static void Push(lua_State* L, const std::shared_ptr<T>& value) {
    Detail::PreparedObject prepared = Prepare(L, value);
    Detail::PushPrepared(L, prepared);
  }
  static const char* Expected(lua_State* L) { return Detail::ClassName<T>(L); }
};

template <class T>
struct Convert<Engine::Handle<T>> {
  static bool Check(lua_State* L, int idx) { return Convert<T*>::Check(L, idx); }
  static Engine::Handle<T> Get(lua_State* L, int idx) { return Engine::Handle<T>(Convert<T*>::Get(L, idx)); }
  static bool TryGet(lua_State* L, int idx, Engine::Handle<T>& out) {
    T* object = nullptr;
    if (!Convert<T*>::TryGet(L, idx, object)) return false;
    out = Engine::Handle<T>(object);
    return true;
  }
  static Detail::PreparedObject Prepare(lua_State* L, const Engine::Handle<T>& value) {
    return Detail::Prepare(L, value.Get());
  }
  static void Push(lua_State* L, const Engine::Handle<T>& value) { Convert<T*>::Push(L, value.Get()); }
  static const char* Expected(lua_State* L) { return Detail::ClassName<T>(L); }
};

}  // namespace Binding

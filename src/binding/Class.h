#pragma once
// Declarative registration of host types for the scripts.
//
//   Binding::LuaState lua;
//   Binding::Class<Buffer>(lua, "HarlGame.Network.ByteBuffer")       // nested tables from the full name
//       .Constructor<>()                                             // Buffer.New()
//       .Constructor<std::string_view>()                             // Buffer.New(bytes): an overload
//       .Method("WriteInt", &Buffer::WriteInt)                       // buf:WriteInt(7)
//       .Method("Write", Binding::Select<void(int)>(&Buffer::Write)) // overloads of one C++ name, picked
//       .Method("Write", Binding::Select<void(std::string_view)>(&Buffer::Write))  // by count and type
//       .Method("Peek", [](const Buffer& self, int at) { return self.Data()[at]; })  // self first
//       .StaticMethod("Concat", &Buffer::Concat)                     // Buffer.Concat(a, b)
//       .Property("Position", &Buffer::GetPosition, &Buffer::SetPosition)  // buf.Position, buf.Position = 0
//       .Property("Length", &Buffer::Length)                         // read-only
//       .Field("m_tag", &Buffer::m_tag)                              // buf.m_tag, buf.m_tag = "x"
//       .StaticField("count", &Buffer::s_count)                      // Buffer.count
//       .Event("onChanged", &Buffer::onChanged)                      // buf.onChanged:AddListener(fn)
//       .StaticEvent("onAny", &Buffer::s_onAny);                     // Buffer.onAny:Invoke(1)
//   Binding::Class<Packet>(lua, "HarlGame.Network.Packet").Base<Buffer>();  // every Buffer member too
//   Binding::Class<LuaApp>(lua, "HarlGame.LuaApp").Singleton(&LuaApp::Instance);  // LuaApp.instance
//   Binding::Class<Engine::GameObject>(lua, "Engine.GameObject")     // engine objects: IsNull is added
//       .StaticMethod("New", [](std::string name) { return Engine::GameObject::Create(std::move(name)); });
//   Binding::Enum<KeyCode>(lua, "Engine.KeyCode").Value("A", KeyCode::A);  // Engine.KeyCode.A == 97
//
// Rules. Register a base class, completely, before the classes derived from it, and call Base<B>() before
// the derived class's own members (it refuses otherwise): Base<B>() copies B's members (instance members,
// and static ones except New) into the derived class, so that inherited calls cost what direct ones do; a
// member the derived class then defines under the same name hides the inherited one. Registering a name
// twice in one class adds an overload; the first overload whose argument count and types fit is called.
// Instance methods number their arguments after self in messages ("bad argument #1 to 'WriteInt' (number
// expected, got nil)"). Reading an unknown member gives nil; writing one, or a read-only one, is an error.
// A method on a destroyed engine object is an error naming the type; IsNull() is true once the object is
// destroyed.
// Objects: T.New(...) objects are owned by Lua (shared_ptr in the userdata, released by the collector);
// pointers and references returned to Lua are borrowed (see binding/Convert.h); engine objects are
// handles. Events are Engine::Event members: scripts call AddListener(fn), RemoveListener(fn) and
// Invoke(...) on them; assigning a function replaces every listener with it, assigning nil removes all.
// Threads: registration, like everything else on the state, runs on the state's thread, before scripts run.
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <utility>

#include "binding/Callback.h"
#include "binding/Convert.h"
#include "binding/LuaState.h"
#include "binding/detail/Objects.h"
#include "binding/detail/Thunk.h"
#include "engine/Errors.h"
#include "engine/Event.h"
#include "engine/Object.h"

namespace Binding {

// Picks one overload of an overloaded C++ function: Select<void(int)>(&Buffer::Write).
template <class Signature, class C>
constexpr auto Select(Signature C::*member) {
  return member;
}
template <class Signature>
constexpr auto Select(Signature* function) {
  return function;
}

namespace Detail {

struct HiddenClass {};

ClassInfo* CreateClass(lua_State* L, const std::type_info& type, std::string_view name, bool engine,
                       bool (*isInstance)(const Engine::Object*), bool hidden);
ClassInfo* ExistingClass(lua_State* L, const std::type_info& type);
void AddBase(lua_State* L, ClassInfo* derived, const std::type_info& base, Upcast upcast);
void AddMethod(lua_State* L, ClassInfo* cls, FunctionEntry* entry, bool isStatic);
void AddGetter(lua_State* L, ClassInfo* cls, FunctionEntry* entry, bool isStatic);
void AddSetter(lua_State* L, ClassInfo* cls, FunctionEntry* entry, bool isStatic);
int CreateEnum(lua_State* L, std::string_view name);
void AddEnumValue(lua_State* L, int tableRef, std::string_view name, lua_Integer value);

template <class F>
constexpr bool IsMemberFunction = std::is_member_function_pointer_v<F>;

// What an event member becomes in Lua: an object whose methods reach the event, for as long as its
// owner lives (an engine object is looked up again on every call).
template <class... A>
class EventProxy {
 public:
  using EventType = Engine::Event<A...>;
  explicit EventProxy(std::function<EventType*()> resolve) : m_resolve(std::move(resolve)) {}

  EventType& Get() const {
    EventType* event = m_resolve();
    if (event == nullptr) throw Engine::InvalidOperationError("the object of this event has been destroyed");
    return *event;
  }

 private:
  std::function<EventType*()> m_resolve;
};

template <class... A>
Engine::Delegate<void(A...)> ListenerOf(LuaFunction function) {
  return LuaCallback<void(A...)>(std::move(function)).ToDelegate();
}

// Assigning to an event: a function replaces every listener, nil removes them all.
template <class... A>
void AssignListeners(Engine::Event<A...>& event, std::optional<LuaFunction> function) {
  event.RemoveAllListeners();
  if (function) event.AddListener(ListenerOf<A...>(std::move(*function)));
}

template <class... A>
void EnsureEventClass(lua_State* L);

// The getter of an event member: like any getter, and the proxy keeps a value owner alive, since it points
// into it (uservalue).
template <class T, class... A>
struct EventGetter {
  using Member = Engine::Event<A...> T::*;
  using Proxy = EventProxy<A...>;

  static Proxy MakeProxy(T* owner, Member member) {
    if constexpr (std::is_base_of_v<Engine::Object, T>) {
      return Proxy([handle = Engine::Handle<T>(owner), member]() -> Engine::Event<A...>* {
        T* object = handle.Get();
        return object != nullptr ? &(object->*member) : nullptr;
      });
    } else {
      return Proxy([owner, member]() { return &(owner->*member); });
    }
  }

  static int Call(lua_State* L, const FunctionEntry& entry, int) {
    void* self = CheckSelf(L, entry.owner, entry.name.c_str(), Verb::Reading);
    const auto& typed = static_cast<const TypedEntry<Member>&>(entry);
    Slot<PreparedObject> proxy;
    const Outcome outcome = Guarded(
        L, [&] { proxy.Emplace(Convert<Proxy>::Prepare(L, MakeProxy(TypedObject<T>(self), typed.fn))); });
    if (outcome != Outcome::Ok) return Raise(L, outcome);
    PushPrepared(L, proxy.Get());
    proxy.Destroy();
    if constexpr (!std::is_base_of_v<Engine::Object, T>) {
      lua_pushvalue(L, 1);
      lua_setuservalue(L, -2);
    }
    return 1;
  }
};

}  // namespace Detail

template <class T>
class Class {
 public:
  static constexpr bool kEngine = std::is_base_of_v<Engine::Object, T>;

  Class(LuaState& state, std::string_view fullName) : Class(state.Raw(), fullName, false) {}

  // More members for a class registered earlier (one subsystem's shortcuts on another's type). Classes
  // derived from it before this call do not get them.
  static Class Extend(LuaState& state) {
    return Class(state.Raw(), Detail::ExistingClass(state.Raw(), typeid(T)));
  }
  // Internal: a class scripts reach only through values (event objects).
  Class(lua_State* L, Detail::HiddenClass, std::string_view displayName) : Class(L, displayName, true) {}

  template <class B>
  Class& Base() {
    static_assert(std::is_base_of_v<B, T> && !std::is_same_v<B, T>, "Base<B>: B must be a base class of T");
    static_assert(std::is_base_of_v<Engine::Object, B> == kEngine, "engine and host classes do not mix");
    Detail::AddBase(m_L, m_info, typeid(B), &UpcastTo<B>);
    return *this;
  }

  // T.New(args...): a new object owned by Lua.
  template <class... A>
  Class& Constructor() {
    static_assert(!kEngine, "engine objects are created by the engine: bind a factory as a static method");
    static_assert(std::is_constructible_v<T, A...>, "Constructor<A...>: T has no such constructor");
    return StaticMethod("New", [](A... args) { return std::make_shared<T>(std::forward<A>(args)...); });
  }

  // obj:Name(...): a member function of T (or a base), or a callable taking the object first.
  template <class F>
  Class& Method(std::string_view name, F function) {
    Detail::AddMethod(m_L, m_info, Create<InstanceKind<F>>(name, Detail::Verb::Calling, std::move(function)),
                      false);
    return *this;
  }

  // T.Name(...).
  template <class F>
  Class& StaticMethod(std::string_view name, F function) {
    Detail::AddMethod(m_L, m_info,
                      Create<Detail::BindKind::Static>(name, Detail::Verb::Calling, std::move(function)),
                      true);
    return *this;
  }

  // obj.Name: a getter (member function or callable taking the object), and optionally a setter.
  template <class G>
  Class& Property(std::string_view name, G getter) {
    AddGetter<InstanceKind<G>>(name, std::move(getter), false);
    return *this;
  }
  template <class G, class S>
  Class& Property(std::string_view name, G getter, S setter) {
    AddGetter<InstanceKind<G>>(name, std::move(getter), false);
    AddSetter<InstanceKind<S>>(name, std::move(setter), false);
    return *this;
  }

  // obj.Name for a data member: read as a copy, written by assignment.
  template <class M, class C>
  Class& Field(std::string_view name, M C::*field) {
    ReadOnlyField(name, field);
    AddSetter<Detail::BindKind::Extension>(
        name, [field](T& self, M value) { self.*field = std::move(value); }, false);
    return *this;
  }
  template <class M, class C>
  Class& ReadOnlyField(std::string_view name, M C::*field) {
    static_assert(std::is_base_of_v<C, T>, "Field: not a member of T");
    AddGetter<Detail::BindKind::Extension>(
        name, [field](const T& self) -> M { return self.*field; }, false);
    return *this;
  }

  // T.Name: a getter without arguments, and optionally a setter taking the value.
  template <class G>
  Class& StaticProperty(std::string_view name, G getter) {
    AddGetter<Detail::BindKind::Static>(name, std::move(getter), true);
    return *this;
  }
  template <class G, class S>
  Class& StaticProperty(std::string_view name, G getter, S setter) {
    AddGetter<Detail::BindKind::Static>(name, std::move(getter), true);
    AddSetter<Detail::BindKind::Static>(name, std::move(setter), true);
    return *this;
  }

  template <class M>
  Class& StaticField(std::string_view name, M* variable) {
    ReadOnlyStaticField(name, variable);
    AddSetter<Detail::BindKind::Static>(
        name, [variable](M value) { *variable = std::move(value); }, true);
    return *this;
  }
  template <class M>
  Class& ReadOnlyStaticField(std::string_view name, M* variable) {
    AddGetter<Detail::BindKind::Static>(
        name, [variable]() -> M { return *variable; }, true);
    return *this;
  }

  // T.instance.
  template <class G>
  Class& Singleton(G getter) {
    return StaticProperty("instance", std::move(getter));
  }

  template <class... A, class C>
  Class& Event(std::string_view name, Engine::Event<A...> C::*member) {
    static_assert(std::is_base_of_v<C, T>, "Event: not a member of T");
    Detail::EnsureEventClass<A...>(m_L);
    using Getter = Detail::EventGetter<T, A...>;
    auto* getter = Detail::Data(m_L).Own<Detail::TypedEntry<typename Getter::Member>>(member);
    getter->name = std::string(name);
    getter->owner = m_info;
    getter->verb = Detail::Verb::Reading;
    getter->call = &Getter::Call;
    Detail::AddGetter(m_L, m_info, getter, false);
    AddSetter<Detail::BindKind::Extension>(
        name,
        [member](T& self, std::optional<LuaFunction> fn) {
          Detail::AssignListeners(self.*member, std::move(fn));
        },
        false);
    return *this;
  }

  template <class... A>
  Class& StaticEvent(std::string_view name, Engine::Event<A...>* event) {
    Detail::EnsureEventClass<A...>(m_L);
    AddGetter<Detail::BindKind::Static>(
        name, [event]() { return Detail::EventProxy<A...>([event] { return event; }); }, true);
    AddSetter<Detail::BindKind::Static>(
        name, [event](std::optional<LuaFunction> fn) { Detail::AssignListeners(*event, std::move(fn)); },
        true);
    return *this;
  }

 private:
  Class(lua_State* L, std::string_view name, bool hidden)
      : m_L(L), m_info(Detail::CreateClass(L, typeid(T), name, kEngine, IsInstance(), hidden)) {}
  Class(lua_State* L, Detail::ClassInfo* existing) : m_L(L), m_info(existing) {}

  static constexpr auto IsInstance() {
    using Test = bool (*)(const Engine::Object*);
    if constexpr (kEngine) {
      return Test([](const Engine::Object* object) { return dynamic_cast<const T*>(object) != nullptr; });
    } else {
      return Test(nullptr);
    }
  }

  template <class B>
  static void* UpcastTo(void* object) {
    return static_cast<B*>(static_cast<T*>(object));
  }

  template <class F>
  static constexpr Detail::BindKind InstanceKind =
      Detail::IsMemberFunction<F> ? Detail::BindKind::Member : Detail::BindKind::Extension;

  template <Detail::BindKind Kind, class F>
  Detail::FunctionEntry* Create(std::string_view name, Detail::Verb verb, F function) {
    return Detail::Binder<T, F, Kind>::Create(Detail::Data(m_L), std::string(name), m_info, verb,
                                              std::move(function));
  }

  template <Detail::BindKind Kind, class G>
  void AddGetter(std::string_view name, G getter, bool isStatic) {
    static_assert(Detail::Binder<T, G, Kind>::kMax == 0, "a getter takes no arguments");
    Detail::AddGetter(m_L, m_info, Create<Kind>(name, Detail::Verb::Reading, std::move(getter)), isStatic);
  }

  template <Detail::BindKind Kind, class S>
  void AddSetter(std::string_view name, S setter, bool isStatic) {
    static_assert(Detail::Binder<T, S, Kind>::kMax == 1, "a setter takes the value");
    Detail::AddSetter(m_L, m_info, Create<Kind>(name, Detail::Verb::Writing, std::move(setter)), isStatic);
  }

  lua_State* m_L;
  Detail::ClassInfo* m_info;
};

// An enumeration: a table of integers under its full name.
template <class E>
class Enum {
 public:
  Enum(LuaState& state, std::string_view fullName)
      : m_L(state.Raw()), m_tableRef(Detail::CreateEnum(m_L, fullName)) {}

  Enum& Value(std::string_view name, E value) {
    Detail::AddEnumValue(m_L, m_tableRef, name, static_cast<lua_Integer>(value));
    return *this;
  }

 private:
  lua_State* m_L;
  int m_tableRef;
};

namespace Detail {

template <class... A>
void EnsureEventClass(lua_State* L) {
  using Proxy = EventProxy<A...>;
  if (ClassOf<Proxy>(L) != nullptr) return;
  Class<Proxy>(L, HiddenClass{}, "Event")
      .Method("AddListener", [](const Proxy& self,
                                LuaFunction fn) { self.Get().AddListener(ListenerOf<A...>(std::move(fn))); })
      .Method("RemoveListener",
              [](const Proxy& self, LuaFunction fn) {
                self.Get().RemoveListener(ListenerOf<A...>(std::move(fn)));
              })
      .Method("Invoke", [](const Proxy& self, A... args) { self.Get().Invoke(std::forward<A>(args)...); });
}

}  // namespace Detail
}  // namespace Binding

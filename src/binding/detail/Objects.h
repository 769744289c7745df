#pragma once
// Internal: how host objects live in Lua.
//
// Every registered class has one metatable, and the metatable's address identifies the class: a userdata is
// read as one of ours only after its metatable is found in the expected class's accepted set, so a foreign
// userdata (a file handle) is never misread. A box is one of four kinds:
//   engine    the object's id (a generation-checked handle, never a pointer); one userdata per object, kept
//             in a weak-valued cache keyed by the id so that == is identity; no finaliser
//   shared    a shared_ptr (objects made from Lua, or handed over by the host); the finaliser drops it
//   borrowed  a plain pointer to a host object that outlives the state (a singleton)
//   kept      a plain pointer into a block the host shares with Lua (binding/SharedBlock.h): the box's user
//             value is the block's keeper, the one finalised userdata that holds the block, so the box
//             needs no finaliser of its own and takes the class's second metatable, which has no __gc
//             (Lua decides whether an object is finalised when its metatable is set)
// Base classes: a subclass's metatable joins the accepted set of every ancestor, and a value box reaches an
// ancestor through the recorded casts (with multiple inheritance a cast may move the pointer). Engine objects
// need no casts: every engine class derives from Engine::Object, and the slot table hands out Object*.
#include <memory>
#include <string>
#include <typeinfo>
#include <unordered_map>
#include <vector>

#include "binding/detail/State.h"
#include "engine/Object.h"

namespace Binding::Detail {

struct OverloadSet;

enum class BoxKind : std::uint8_t { Engine, Shared, Borrowed, Kept };

struct Box {
  const ClassInfo* cls;
  void* object;         // value objects, as a pointer to cls's type; null once collected
  Engine::ObjectId id;  // engine objects
  BoxKind kind;
};

struct SharedBox : Box {
  std::shared_ptr<void> owner;
};

// The userdata that holds a shared block for the boxes kept by it. Its finaliser empties `owner` (which
// is never destroyed otherwise, so calling it again does no harm); a box whose keeper is empty reads as
// destroyed, as a resurrected box of any kind does.
struct Keeper {
  std::shared_ptr<void> owner;
};

struct KeptBox : Box {
  const Keeper* keeper;  // the box's user value, so alive as long as the box is
};

using Upcast = void* (*)(void*);

struct Ancestor {
  const ClassInfo* cls;
  std::vector<Upcast> path;  // applied in order, from the box's class up to cls
};

struct ClassInfo {
  std::string name;  // the full Lua name, used in messages
  bool engine = false;
  const void* metatable = nullptr;
  int metatableRef = LUA_NOREF;
  // Value classes: the metatable of kept boxes, the first without __gc; made at the first such push.
  const void* keptMetatable = nullptr;
  int keptMetatableRef = LUA_NOREF;
  int membersRef = LUA_NOREF;     // instance methods (functions) and getters (light userdata)
  int settersRef = LUA_NOREF;     // instance setters (light userdata)
  int classTableRef = LUA_NOREF;  // static methods; the table scripts see by name
  int staticGettersRef = LUA_NOREF;
  int staticSettersRef = LUA_NOREF;
  bool indexFunction = false;           // members table replaced by a function once there are getters
  bool hasOwnMembers = false;           // bases come first: their members are copied in
  std::vector<const void*> subclasses;  // metatables of every registered subclass, any depth
  std::vector<Ancestor> ancestors;
  bool (*isInstance)(const Engine::Object*) = nullptr;  // engine classes: dynamic type test
  // Registration bookkeeping: the overload sets this class defined itself (inherited ones are copied).
  std::unordered_map<std::string, OverloadSet*> methods;
  std::unordered_map<std::string, OverloadSet*> statics;

  bool Accepts(const void* mt) const {
    if (mt == metatable || mt == keptMetatable) return true;
    for (const void* sub : subclasses) {
      if (sub == mt) return true;
    }
    return false;
  }
};

const ClassInfo* FindClass(lua_State* L, const std::type_info& type);

// The registered class of T in this state, or null. Cached per thread and state: argument checks ask often.
template <class T>
const ClassInfo* ClassOf(lua_State* L) {
  thread_local std::uint64_t cachedSerial = 0;
  thread_local const ClassInfo* cached = nullptr;
  const std::uint64_t serial = Data(L).serial;
  if (cachedSerial != serial) {
    const ClassInfo* found = FindClass(L, typeid(T));
    if (found == nullptr) return nullptr;
    cached = found;
    cachedSerial = serial;
  }
  return cached;
}

// The box at idx when it is of cls or a subclass, else null. Never raises.
inline Box* ToBox(lua_State* L, int idx, const ClassInfo* cls) {
  // Non-null for full and light userdata; a light userdata never has one of our metatables.
  void* memory = lua_touserdata(L, idx);
  if (memory == nullptr || cls == nullptr || !lua_getmetatable(L, idx)) return nullptr;
  const void* mt = lua_topointer(L, -1);
  lua_pop(L, 1);
  return cls->Accepts(mt) ? static_cast<Box*>(memory) : nullptr;
}

// The object of an accepted box, as cls sees it: engine objects as Engine::Object* (null once destroyed),
// value objects cast to cls (null once collected, or once a kept box's keeper is).
void* ObjectOf(const Box& box, const ClassInfo* cls);

inline bool KeeperGone(const Box& box) {
  return box.kind == BoxKind::Kept && !static_cast<const KeptBox&>(box).keeper->owner;
}

template <class T>
T* TypedObject(void* object) {
  if constexpr (std::is_base_of_v<Engine::Object, T>) {
    return static_cast<T*>(static_cast<Engine::Object*>(object));
  } else {
    return static_cast<T*>(object);
  }
}

// An object ready to be pushed: everything that can fail (finding the class, allocating the owner) is done
// while preparing, so that pushing itself cannot throw.
struct PreparedObject {
  const ClassInfo* cls = nullptr;  // null pushes nil
  BoxKind kind = BoxKind::Borrowed;
  void* object = nullptr;
  Engine::ObjectId id;
  std::shared_ptr<void> owner;
  int keeperRef = LUA_NOREF;  // kept boxes: the registry slot of their keeper
};

// A kept box of cls for `object`, whose keeper is in the registry slot keeperRef. Makes the class's kept
// metatable at its first use.
PreparedObject PrepareKept(lua_State* L, const ClassInfo* cls, void* object, int keeperRef);
// Pushes a new keeper of `owner`. Raises only through allocation.
void PushKeeper(lua_State* L, std::shared_ptr<void> owner);

// Pushes the object (moving its owner into the box). Raises only through allocation.
void PushPrepared(lua_State* L, PreparedObject& prepared);
// The same for a host function's result: may leave a scratch value below the object (Lua takes the top
// one). Returns the number of values pushed.
int PushPreparedResult(lua_State* L, PreparedObject& prepared);

[[noreturn]] void ThrowUnregistered(const std::type_info& type);

// The most derived registered class that the engine object is an instance of.
const ClassInfo* EngineClassOf(lua_State* L, const Engine::Object& object, const ClassInfo* fallback);

template <class T>
PreparedObject Prepare(lua_State* L, T* object) {
  PreparedObject prepared;
  if (object == nullptr) return prepared;
  const ClassInfo* cls = ClassOf<T>(L);
  if constexpr (std::is_base_of_v<Engine::Object, T>) {
    // An object of exactly the static type needs no search for its most derived registered class.
    const bool exact = cls != nullptr && typeid(*object) == typeid(T);
    prepared.cls = exact ? cls : EngineClassOf(L, *object, cls);
    prepared.kind = BoxKind::Engine;
    prepared.id = object->Id();
  } else {
    if (cls == nullptr) ThrowUnregistered(typeid(T));
    prepared.cls = cls;
    prepared.object = object;
  }
  return prepared;
}

template <class T>
PreparedObject Prepare(lua_State* L, std::shared_ptr<T> object) {
  static_assert(!std::is_base_of_v<Engine::Object, T>, "engine objects are owned by the engine, not shared");
  PreparedObject prepared;
  if (!object) return prepared;
  prepared.cls = ClassOf<T>(L);
  if (prepared.cls == nullptr) ThrowUnregistered(typeid(T));
  prepared.kind = BoxKind::Shared;
  prepared.object = const_cast<std::remove_const_t<T>*>(object.get());
  prepared.owner = std::move(object);
  return prepared;
}

// Pushes the name of the value's type for a message ("HarlGame.Network.ByteBuffer", "destroyed
// Engine.GameObject", "number") and returns it; it stays on the stack.
const char* PushTypeName(lua_State* L, int idx);

// Metamethods shared by every class; the first two take the class as upvalue 1 (light userdata).
int CollectBox(lua_State* L);
int EngineObjectToString(lua_State* L);
int EqualBoxes(lua_State* L);

}  // namespace Binding::Detail

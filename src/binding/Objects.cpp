/*
 * Turns C++ objects into Lua userdata and reads them back. A PreparedObject says which kind of box
 * to build: an engine box holds an id that is resolved at each use, a shared box owns a
 * shared_ptr, a kept box leans on a keeper userdata, and a borrowed box holds a bare pointer.
 * PushPreparedResult builds the box, and ObjectOf later gives the object as the wanted class, or
 * null once it is gone. Boxes are recognised by the address of their metatable, through a map in
 * the state's data that also finds the classes.
 */
#include "binding/detail/Objects.h"

#include <string>
#include <string_view>

#include "binding/Ref.h"
#include "engine/Errors.h"

namespace Binding::Detail {

namespace {

// One integer per (slot, generation): a new object in a reused slot gets a new key.
lua_Integer ObjectKey(Engine::ObjectId id) {
  // The generation is widened before the shift, so its bits reach the upper half: generation 2 and
  // slot 5 give 2 * 4294967296 + 5 = 8589934597.
  return static_cast<lua_Integer>((static_cast<std::uint64_t>(id.generation) << 32) | id.slot);
}

// Looks the metatable's address up in the state's map, so a userdata with a metatable the map does
// not hold gives null. No metamethod runs, and the stack is left as it was.
const ClassInfo* ClassOfBox(lua_State* L, int idx) {
  if (lua_type(L, idx) != LUA_TUSERDATA || !lua_getmetatable(L, idx)) return nullptr;
  const void* mt = lua_topointer(L, -1);
  lua_pop(L, 1);
  const auto& byMetatable = Data(L).classesByMetatable;
  const auto it = byMetatable.find(mt);
  return it == byMetatable.end() ? nullptr : it->second;
}

// Leaves the cache table below the object.
void PushEngineBox(lua_State* L, const ClassInfo* cls, Engine::ObjectId id) {
  lua_rawgeti(L, LUA_REGISTRYINDEX, Data(L).objectCacheRef);
  const lua_Integer key = ObjectKey(id);
  // On a hit the existing box is returned with the class of its first push; cls counts only on a
  // miss. Anything but a userdata is popped and a new box made.
  if (lua_rawgeti(L, -1, key) == LUA_TUSERDATA) return;
  lua_pop(L, 1);
  auto* box = static_cast<Box*>(lua_newuserdata(L, sizeof(Box)));
  *box = Box{cls, nullptr, id, BoxKind::Engine};
  lua_rawgeti(L, LUA_REGISTRYINDEX, cls->metatableRef);
  lua_setmetatable(L, -2);
  lua_pushvalue(L, -1);
  // The store consumes the copy made just before, so the cache table and the box remain, the same
  // layout as after a hit.
  lua_rawseti(L, -3, key);
}

// The finaliser of a keeper; a script that found it (debug.getuservalue) may call it too.
int CollectKeeper(lua_State* L) {
  void* memory = lua_touserdata(L, 1);
  if (memory == nullptr || !lua_getmetatable(L, 1)) return 0;
  lua_rawgeti(L, LUA_REGISTRYINDEX, Data(L).keeperMetatableRef);
  // Only a userdata with the keepers' own metatable is read as a Keeper. The reset leaves an empty
  // shared_ptr behind, so a second call finds nothing to release.
  if (lua_rawequal(L, -1, -2)) static_cast<Keeper*>(memory)->owner.reset();
  return 0;
}

// A copy of the class's metatable without __gc, accepted wherever the class's own is.
void EnsureKeptMetatable(lua_State* L, ClassInfo& cls) {
  // Does its work once per class. The reference is set at the very end, so a C++ exception on the
  // way leaves the class unmarked and the next call starts again.
  if (cls.keptMetatableRef != LUA_NOREF) return;
  StackRestore restore(L, lua_gettop(L));
  lua_createtable(L, 0, 8);
  const int kept = lua_gettop(L);
  lua_rawgeti(L, LUA_REGISTRYINDEX, cls.metatableRef);
  lua_pushnil(L);
  while (lua_next(L, -2) != 0) {
    // The key's type is tested first because lua_tostring changes a numeric key in place, which
    // would confuse lua_next.
    if (lua_type(L, -2) == LUA_TSTRING && std::string_view(lua_tostring(L, -2)) == "__gc") {
      lua_pop(L, 1);
      continue;
    }
    // lua_rawset consumes a key and a value, while lua_next needs the key again. The stack goes
    // from key, value to key, key, value, and after the store one key is left.
    lua_pushvalue(L, -2);
    lua_insert(L, -2);
    lua_rawset(L, kept);
  }
  const void* metatable = lua_topointer(L, kept);
  auto& byMetatable = Data(L).classesByMetatable;
  // Both metatables now lead to the same class, so ClassOfBox treats a kept box like one with the
  // class's own metatable.
  byMetatable.emplace(metatable, &cls);
  try {
    for (const Ancestor& ancestor : cls.ancestors) {
      const_cast<ClassInfo*>(ancestor.cls)->subclasses.push_back(metatable);
    }
  } catch (...) {
    // Erasing from an ancestor that never received the pointer does nothing, so the whole list can
    // be undone without knowing where the failure struck.
    for (const Ancestor& ancestor : cls.ancestors)
      std::erase(const_cast<ClassInfo*>(ancestor.cls)->subclasses, metatable);
    byMetatable.erase(metatable);
    throw;
  }
  // The registry reference keeps the copy alive, so its address stays valid as the key in the map.
  lua_pushvalue(L, kept);
  cls.keptMetatableRef = luaL_ref(L, LUA_REGISTRYINDEX);
  cls.keptMetatable = metatable;
}

}  // namespace

// Must run before a kept box is pushed, since it creates the metatable that PushPreparedResult
// fetches through keptMetatableRef. A null object returns before any of that work.
PreparedObject PrepareKept(lua_State* L, const ClassInfo* cls, void* object, int keeperRef) {
  PreparedObject prepared;
  if (object == nullptr) return prepared;
  // Class infos are the state's own; only registration and this first use change them.
  EnsureKeptMetatable(L, const_cast<ClassInfo&>(*cls));
  prepared.cls = cls;
  prepared.kind = BoxKind::Kept;
  prepared.object = object;
  prepared.keeperRef = keeperRef;
  return prepared;
}

void PushKeeper(lua_State* L, std::shared_ptr<void> owner) {
  StateData& data = Data(L);
  if (data.keeperMetatableRef == LUA_NOREF) {
    lua_createtable(L, 0, 1);
    lua_pushcfunction(L, &CollectKeeper);
    // Lua marks a userdata for finalisation only if __gc is present when the metatable is set, so
    // the field has to be stored before the first lua_setmetatable below.
    lua_setfield(L, -2, "__gc");
    data.keeperMetatableRef = luaL_ref(L, LUA_REGISTRYINDEX);
  }
  new (lua_newuserdata(L, sizeof(Keeper))) Keeper{std::move(owner)};
  lua_rawgeti(L, LUA_REGISTRYINDEX, data.keeperMetatableRef);
  lua_setmetatable(L, -2);
}

const ClassInfo* FindClass(lua_State* L, const std::type_info& type) {
  const auto& classes = Data(L).classes;
  const auto it = classes.find(std::type_index(type));
  return it == classes.end() ? nullptr : it->second.get();
}

// For an engine box cls is not consulted: the result is what the id resolves to, as an
// Engine::Object. For the other kinds null means a lost keeper, a cleared object or a class that
// is not an ancestor.
void* ObjectOf(const Box& box, const ClassInfo* cls) {
  if (box.kind == BoxKind::Engine) return Engine::Object::Resolve(box.id);
  if (KeeperGone(box)) return nullptr;
  if (box.cls == cls || box.object == nullptr) return box.object;
  for (const Ancestor& ancestor : box.cls->ancestors) {
    if (ancestor.cls != cls) continue;
    void* object = box.object;
    // Each step may move the pointer, as a base can sit at an offset inside the derived object.
    // With a path of two casts, the second takes the address the first returned.
    for (Upcast cast : ancestor.path) object = cast(object);
    return object;
  }
  return nullptr;
}

void PushPrepared(lua_State* L, PreparedObject& prepared) {
  if (PushPreparedResult(L, prepared) == 2) lua_remove(L, -2);
}

// Returns how many values were pushed, with the object on top: 2 for an engine object, whose cache
// table lies below it, and 1 otherwise. PushPrepared removes the extra one.
int PushPreparedResult(lua_State* L, PreparedObject& prepared) {
  if (prepared.cls == nullptr) {
    lua_pushnil(L);
    return 1;
  }
  if (prepared.kind == BoxKind::Engine) {
    PushEngineBox(L, prepared.cls, prepared.id);
    return 2;
  }
  if (prepared.kind == BoxKind::Kept) {
    auto* box = static_cast<KeptBox*>(lua_newuserdata(L, sizeof(KeptBox)));
    lua_rawgeti(L, LUA_REGISTRYINDEX, prepared.keeperRef);
    *box = KeptBox{{prepared.cls, prepared.object, {}, BoxKind::Kept},
                   static_cast<const Keeper*>(lua_touserdata(L, -1))};
    // The user value makes the box hold its keeper. Without it the keeper could be collected once
    // its registry slot is freed, leaving the box with dangling pointers.
    lua_setuservalue(L, -2);
    lua_rawgeti(L, LUA_REGISTRYINDEX, prepared.cls->keptMetatableRef);
    lua_setmetatable(L, -2);
    return 1;
  }
  if (prepared.kind == BoxKind::Shared) {
    void* memory = lua_newuserdata(L, sizeof(SharedBox));
    // The memory from Lua is raw, so the shared_ptr inside must be constructed before it can be
    // assigned. The metatable follows last, so a finaliser never meets a half-built box.
    auto* box = new (memory) SharedBox{};
    box->cls = prepared.cls;
    box->object = prepared.object;
    box->kind = BoxKind::Shared;
    // The owner moves into the box, so a prepared shared object can be pushed only once.
    box->owner = std::move(prepared.owner);
  } else {
    auto* box = static_cast<Box*>(lua_newuserdata(L, sizeof(Box)));
    *box = Box{prepared.cls, prepared.object, {}, BoxKind::Borrowed};
  }
  lua_rawgeti(L, LUA_REGISTRYINDEX, prepared.cls->metatableRef);
  lua_setmetatable(L, -2);
  return 1;
}

void ThrowUnregistered(const std::type_info& type) {
  throw Engine::InvalidOperationError(std::string("the type ") + type.name() +
                                      " is not registered with this Lua state");
}

// Finds the most derived registered class of an object and remembers it by dynamic type, so the
// scan over the classes runs once per type.
const ClassInfo* EngineClassOf(lua_State* L, const Engine::Object& object, const ClassInfo* fallback) {
  StateData& data = Data(L);
  const std::type_index type(typeid(object));
  if (const auto it = data.dynamicClasses.find(type); it != data.dynamicClasses.end()) return it->second;
  const ClassInfo* best = nullptr;
  for (const auto& [key, info] : data.classes) {
    if (!info->engine || !info->isInstance(&object)) continue;
    // More ancestors means further down the hierarchy: if classes with 0, 1 and 2 ancestors all
    // match, the one with 2 wins.
    if (best == nullptr || info->ancestors.size() > best->ancestors.size()) best = info.get();
  }
  if (best == nullptr) best = fallback;
  if (best == nullptr) ThrowUnregistered(typeid(object));
  // The fallback is remembered too, so later calls for this type return it whatever fallback they
  // pass.
  data.dynamicClasses.emplace(type, best);
  return best;
}

// The returned text belongs to the string left on top of the stack; use it before popping that
// value.
const char* PushTypeName(lua_State* L, int idx) {
  if (const ClassInfo* cls = ClassOfBox(L, idx)) {
    const auto* box = static_cast<const Box*>(lua_touserdata(L, idx));
    if (ObjectOf(*box, box->cls) == nullptr) return lua_pushfstring(L, "destroyed %s", cls->name.c_str());
    return lua_pushstring(L, cls->name.c_str());
  }
  if (luaL_getmetafield(L, idx, "__name") == LUA_TSTRING)
    return lua_tostring(L, -1);  // as luaL_typeerror does
  return lua_pushstring(L, luaL_typename(L, idx));
}

int CollectBox(lua_State* L) {
  // A metamethod can be fetched with getmetatable and called with anything: check before reading.
  Box* box = ToBox(L, 1, static_cast<const ClassInfo*>(lua_touserdata(L, lua_upvalueindex(1))));
  if (box == nullptr) return 0;
  if (box->kind == BoxKind::Shared) {
    // The object's destructor runs here; a resurrected box then reads as destroyed.
    std::destroy_at(&static_cast<SharedBox*>(box)->owner);
    // As a borrowed box it no longer counts as an owner, so a second call does not destroy the
    // shared_ptr again.
    box->kind = BoxKind::Borrowed;
  }
  box->object = nullptr;
  return 0;
}

int EqualBoxes(lua_State* L) {
  const ClassInfo* left = ClassOfBox(L, 1);
  const ClassInfo* right = ClassOfBox(L, 2);
  bool equal = false;
  if (left != nullptr && right != nullptr) {
    const auto& a = *static_cast<const Box*>(lua_touserdata(L, 1));
    const auto& b = *static_cast<const Box*>(lua_touserdata(L, 2));
    // Compare as the less derived of the two, so that a base and a derived view of one object are equal.
    const ClassInfo* common = left->Accepts(right->metatable)   ? left
                              : right->Accepts(left->metatable) ? right
                                                                : nullptr;
    // Both sides are converted to the common class first, because one object can have different
    // addresses as different classes. Destroyed objects resolve to null and never compare equal
    // here.
    equal = common != nullptr && ObjectOf(a, common) != nullptr && ObjectOf(a, common) == ObjectOf(b, common);
  }
  lua_pushboolean(L, equal);
  return 1;
}

int EngineObjectToString(lua_State* L) {
  const Box* box = ToBox(L, 1, static_cast<const ClassInfo*>(lua_touserdata(L, lua_upvalueindex(1))));
  if (box == nullptr) return luaL_argerror(L, 1, "engine object expected");
  const auto* object = static_cast<const Engine::Object*>(ObjectOf(*box, box->cls));
  if (object == nullptr) {
    lua_pushliteral(L, "null");
  } else {
    lua_pushfstring(L, "%s (%s)", object->GetName().c_str(), box->cls->name.c_str());
  }
  return 1;
}

}  // namespace Binding::Detail

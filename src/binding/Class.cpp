// The tables behind a registered class:
//   metatable        shared by all instances: __name, __index, __newindex, and __gc/__eq for value objects or
//                    __tostring for engine objects
//   members          instance methods (functions) and getters (light userdata of their entry). While a class
//                    has no getters, the metatable's __index is this table itself, the fastest lookup Lua
//                    has; with getters it is a C function that does the same lookup and calls a getter found.
//   setters          instance setters by name, for __newindex
//   class table      what scripts reach by the full name: static methods as plain fields, so a static call
//                    is one lookup; its own metatable serves static getters and setters
#include <string>

#include "binding/Class.h"

namespace Binding::Detail {

namespace {

const FunctionEntry* EntryAt(lua_State* L, int idx) {
  return static_cast<const FunctionEntry*>(lua_touserdata(L, idx));
}

// __index through a table of getters (upvalue 1), for instances and for class tables alike. Lua calls it
// with (object, key): the lookup takes the key from the top and leaves the member (or nil) in its place.
// (settop: a script may call it with anything.)
int GetterIndex(lua_State* L) {
  lua_settop(L, 2);
  if (lua_rawget(L, lua_upvalueindex(1)) != LUA_TLIGHTUSERDATA) return 1;
  const FunctionEntry* getter = EntryAt(L, -1);
  lua_settop(L, 1);
  return getter->call(L, *getter, 2);
}

// __newindex (upvalues: setters, read-only members, class); `kind` names what is missing in the error.
int SetterNewIndex(lua_State* L, const char* kind) {
  lua_settop(L, 3);
  lua_pushvalue(L, 2);
  if (lua_rawget(L, lua_upvalueindex(1)) == LUA_TLIGHTUSERDATA) {
    const FunctionEntry* setter = EntryAt(L, -1);
    lua_pop(L, 1);
    return setter->call(L, *setter, 3);
  }
  const auto* cls = static_cast<const ClassInfo*>(lua_touserdata(L, lua_upvalueindex(3)));
  lua_pushvalue(L, 2);
  const bool readOnly = lua_rawget(L, lua_upvalueindex(2)) == LUA_TLIGHTUSERDATA;
  const char* key = lua_type(L, 2) == LUA_TSTRING ? lua_tostring(L, 2) : luaL_typename(L, 2);
  if (readOnly) return luaL_error(L, "'%s' of %s is read-only", key, cls->name.c_str());
  return luaL_error(L, "%s has no %s member '%s'", cls->name.c_str(), kind, key);
}

int InstanceNewIndex(lua_State* L) {
  return SetterNewIndex(L, "writable");
}
int StaticNewIndex(lua_State* L) {
  return SetterNewIndex(L, "static");
}

// obj:IsNull() (upvalue 1 = class): true once the engine object is destroyed.
int IsNull(lua_State* L) {
  const auto* cls = static_cast<const ClassInfo*>(lua_touserdata(L, lua_upvalueindex(1)));
  const Box* box = ToBox(L, 1, cls);
  if (box == nullptr) return RaiseBadSelf(L, cls, "IsNull", Verb::Calling);
  lua_pushboolean(L, Engine::Object::Resolve(box->id) == nullptr);
  return 1;
}

void PushRef(lua_State* L, int ref) {
  lua_rawgeti(L, LUA_REGISTRYINDEX, ref);
}

int NewRef(lua_State* L) {
  return luaL_ref(L, LUA_REGISTRYINDEX);
}

// Pushes the table named by the full name, creating the tables on the way ("A.B.C": A and A.B are
// namespaces). A plain table already at the name (a namespace made for a nested type) is reused.
void PushNamedTable(lua_State* L, std::string_view name) {
  if (name.empty() || name.front() == '.' || name.back() == '.' ||
      name.find("..") != std::string_view::npos) {
    throw Engine::ArgumentError("not a valid full name: '" + std::string(name) + "'");
  }
  lua_rawgeti(L, LUA_REGISTRYINDEX, LUA_RIDX_GLOBALS);
  std::size_t start = 0;
  while (true) {
    const std::size_t dot = name.find('.', start);
    const bool last = dot == std::string_view::npos;
    const std::string_view segment = name.substr(start, last ? std::string_view::npos : dot - start);
    lua_pushlstring(L, segment.data(), segment.size());
    const int type = lua_rawget(L, -2);
    bool taken = type != LUA_TNIL && type != LUA_TTABLE;
    if (type == LUA_TTABLE && last && lua_getmetatable(L, -1)) {
      lua_pop(L, 1);
      taken = true;  // another class or enumeration
    }
    if (taken) {
      throw Engine::InvalidOperationError("cannot register '" + std::string(name) + "': '" +
                                          std::string(name.substr(0, last ? name.size() : dot)) +
                                          "' is already taken");
    }
    if (type == LUA_TNIL) {
      lua_pop(L, 1);
      lua_newtable(L);
      lua_pushlstring(L, segment.data(), segment.size());
      lua_pushvalue(L, -2);
      lua_rawset(L, -4);
    }
    lua_remove(L, -2);
    if (last) return;
    start = dot + 1;
  }
}

ClassInfo& Mutable(lua_State* L, const std::type_info& type) {
  auto& classes = Data(L).classes;
  const auto it = classes.find(std::type_index(type));
  if (it == classes.end()) {
    throw Engine::InvalidOperationError(std::string("register the base class ") + type.name() +
                                        " before the classes derived from it");
  }
  return *it->second;
}

// Once a class has getters its __index becomes the lookup function.
void UseIndexFunction(lua_State* L, ClassInfo& cls) {
  if (cls.indexFunction) return;
  cls.indexFunction = true;
  PushRef(L, cls.metatableRef);
  PushRef(L, cls.membersRef);
  lua_pushcclosure(L, &GetterIndex, 1);
  lua_pushvalue(L, -1);
  lua_setfield(L, -3, "__index");
  if (cls.keptMetatableRef != LUA_NOREF) {
    PushRef(L, cls.keptMetatableRef);
    lua_insert(L, -2);
    lua_setfield(L, -2, "__index");
  }
  lua_pop(L, 2);
}

// Copies the fields of one table into another, optionally only functions and skipping one name.
void CopyFields(lua_State* L, int fromRef, int toRef, bool functionsOnly, const char* skip) {
  PushRef(L, fromRef);
  PushRef(L, toRef);
  lua_pushnil(L);
  while (lua_next(L, -3) != 0) {
    const bool skipped =
        (functionsOnly && lua_type(L, -1) != LUA_TFUNCTION) ||
        (skip != nullptr && lua_type(L, -2) == LUA_TSTRING && std::string_view(lua_tostring(L, -2)) == skip);
    if (skipped) {
      lua_pop(L, 1);
      continue;
    }
    lua_pushvalue(L, -2);
    lua_insert(L, -2);
    lua_rawset(L, -4);
  }
  lua_pop(L, 2);
}

}  // namespace

ClassInfo* CreateClass(lua_State* L, const std::type_info& type, std::string_view name, bool engine,
                       bool (*isInstance)(const Engine::Object*), bool hidden) {
  StateData& data = Data(L);
  if (data.classes.contains(std::type_index(type))) {
    throw Engine::InvalidOperationError("'" + std::string(name) + "' is registered already");
  }
  StackRestore restore(L, lua_gettop(L));
  auto owned = std::make_unique<ClassInfo>();
  ClassInfo* cls = owned.get();
  cls->name = std::string(name);
  cls->engine = engine;
  cls->isInstance = isInstance;

  if (hidden) {
    lua_newtable(L);
  } else {
    PushNamedTable(L, name);
  }
  const int classTable = lua_gettop(L);
  lua_newtable(L);
  const int members = lua_gettop(L);
  lua_newtable(L);
  const int setters = lua_gettop(L);
  lua_newtable(L);
  const int staticGetters = lua_gettop(L);
  lua_newtable(L);
  const int staticSetters = lua_gettop(L);

  lua_newtable(L);
  const int metatable = lua_gettop(L);
  lua_pushstring(L, cls->name.c_str());
  lua_setfield(L, metatable, "__name");
  lua_pushvalue(L, members);
  lua_setfield(L, metatable, "__index");
  lua_pushvalue(L, setters);
  lua_pushvalue(L, members);
  lua_pushlightuserdata(L, cls);
  lua_pushcclosure(L, &InstanceNewIndex, 3);
  lua_setfield(L, metatable, "__newindex");
  if (engine) {
    lua_pushlightuserdata(L, cls);
    lua_pushcclosure(L, &EngineObjectToString, 1);
    lua_setfield(L, metatable, "__tostring");
    lua_pushlightuserdata(L, cls);
    lua_pushcclosure(L, &IsNull, 1);
    lua_setfield(L, members, "IsNull");
  } else {
    lua_pushlightuserdata(L, cls);
    lua_pushcclosure(L, &CollectBox, 1);
    lua_setfield(L, metatable, "__gc");
    lua_pushcfunction(L, &EqualBoxes);
    lua_setfield(L, metatable, "__eq");
  }

  lua_createtable(L, 0, 2);
  lua_pushvalue(L, staticGetters);
  lua_pushcclosure(L, &GetterIndex, 1);
  lua_setfield(L, -2, "__index");
  lua_pushvalue(L, staticSetters);
  lua_pushvalue(L, staticGetters);
  lua_pushlightuserdata(L, cls);
  lua_pushcclosure(L, &StaticNewIndex, 3);
  lua_setfield(L, -2, "__newindex");
  lua_setmetatable(L, classTable);

  cls->metatable = lua_topointer(L, metatable);
  lua_pushvalue(L, metatable);
  cls->metatableRef = NewRef(L);
  lua_pushvalue(L, members);
  cls->membersRef = NewRef(L);
  lua_pushvalue(L, setters);
  cls->settersRef = NewRef(L);
  lua_pushvalue(L, classTable);
  cls->classTableRef = NewRef(L);
  lua_pushvalue(L, staticGetters);
  cls->staticGettersRef = NewRef(L);
  lua_pushvalue(L, staticSetters);
  cls->staticSettersRef = NewRef(L);

  data.classesByMetatable.emplace(cls->metatable, cls);
  data.classes.emplace(std::type_index(type), std::move(owned));
  // A new engine class may be a better (more derived) match for objects already seen.
  if (engine) data.dynamicClasses.clear();
  return cls;
}

ClassInfo* ExistingClass(lua_State* L, const std::type_info& type) {
  return &Mutable(L, type);
}

void AddBase(lua_State* L, ClassInfo* derived, const std::type_info& baseType, Upcast upcast) {
  if (derived->hasOwnMembers) {
    throw Engine::InvalidOperationError("'" + derived->name +
                                        "': add base classes before the class's own members");
  }
  ClassInfo& base = Mutable(L, baseType);
  StackRestore restore(L, lua_gettop(L));
  derived->ancestors.push_back({&base, {upcast}});
  for (const Ancestor& further : base.ancestors) {
    Ancestor ancestor{further.cls, {upcast}};
    ancestor.path.insert(ancestor.path.end(), further.path.begin(), further.path.end());
    derived->ancestors.push_back(std::move(ancestor));
  }
  for (const Ancestor& ancestor : derived->ancestors) {
    const_cast<ClassInfo*>(ancestor.cls)->subclasses.push_back(derived->metatable);
  }
  CopyFields(L, base.membersRef, derived->membersRef, false, nullptr);
  CopyFields(L, base.settersRef, derived->settersRef, false, nullptr);
  CopyFields(L, base.classTableRef, derived->classTableRef, true, "New");
  CopyFields(L, base.staticGettersRef, derived->staticGettersRef, false, nullptr);
  CopyFields(L, base.staticSettersRef, derived->staticSettersRef, false, nullptr);
  if (base.indexFunction) UseIndexFunction(L, *derived);
  Data(L).dynamicClasses.clear();
}

void AddMethod(lua_State* L, ClassInfo* cls, FunctionEntry* entry, bool isStatic) {
  StackRestore restore(L, lua_gettop(L));
  cls->hasOwnMembers = true;
  auto& sets = isStatic ? cls->statics : cls->methods;
  OverloadSet*& set = sets[entry->name];
  if (set == nullptr) {
    set = Data(L).Own<OverloadSet>();
    set->name = entry->name;
    set->owner = isStatic ? nullptr : cls;
  }
  set->entries.push_back(entry);
  PushRef(L, isStatic ? cls->classTableRef : cls->membersRef);
  lua_pushstring(L, entry->name.c_str());
  // One overload is called directly; several go through the set.
  lua_pushlightuserdata(L, set->entries.size() == 1 ? static_cast<void*>(entry) : static_cast<void*>(set));
  lua_pushcclosure(L, set->entries.size() == 1 ? entry->thunk : &OverloadThunk, 1);
  lua_rawset(L, -3);
}

void AddGetter(lua_State* L, ClassInfo* cls, FunctionEntry* entry, bool isStatic) {
  StackRestore restore(L, lua_gettop(L));
  cls->hasOwnMembers = true;
  (isStatic ? cls->statics : cls->methods).erase(entry->name);
  PushRef(L, isStatic ? cls->staticGettersRef : cls->membersRef);
  lua_pushstring(L, entry->name.c_str());
  lua_pushlightuserdata(L, entry);
  lua_rawset(L, -3);
  if (!isStatic) UseIndexFunction(L, *cls);
}

void AddSetter(lua_State* L, ClassInfo* cls, FunctionEntry* entry, bool isStatic) {
  StackRestore restore(L, lua_gettop(L));
  cls->hasOwnMembers = true;
  PushRef(L, isStatic ? cls->staticSettersRef : cls->settersRef);
  lua_pushstring(L, entry->name.c_str());
  lua_pushlightuserdata(L, entry);
  lua_rawset(L, -3);
}

int CreateEnum(lua_State* L, std::string_view name) {
  StackRestore restore(L, lua_gettop(L));
  PushNamedTable(L, name);
  // The metatable marks the name as taken, and names the table in messages.
  lua_createtable(L, 0, 1);
  lua_pushlstring(L, name.data(), name.size());
  lua_setfield(L, -2, "__name");
  lua_setmetatable(L, -2);
  return NewRef(L);
}

void AddEnumValue(lua_State* L, int tableRef, std::string_view name, lua_Integer value) {
  StackRestore restore(L, lua_gettop(L));
  PushRef(L, tableRef);
  lua_pushlstring(L, name.data(), name.size());
  lua_pushinteger(L, value);
  lua_rawset(L, -3);
}

}  // namespace Binding::Detail

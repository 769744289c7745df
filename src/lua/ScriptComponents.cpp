/*
 * Lets scripts add and find components by passing a type's class table. One process-wide list
 * pairs full names with a type test and an optional add function. The methods placed on GameObject
 * resolve the table to a list entry, then act on the object or walk its transform tree. The list
 * is searched at call time, so a type added after Register is found too.
 */
#include "lua/ScriptComponents.h"

#include "binding/Class.h"
#include "binding/Ref.h"
#include "engine/Errors.h"
#include "lua/RegistrationSupport.h"

namespace HarlGame::ScriptComponents {

namespace {

// Built on first use, so entries can be added before any other setup here has run.
std::vector<Entry>& Entries() {
  static std::vector<Entry> entries;
  return entries;
}

// Matches by table identity, comparing the argument with the table registered under each entry's
// name. Both the match and the throw leave the Lua stack as it was. The reference points into the
// list, so it must not be kept across AddEntry.
const Entry& EntryOf(lua_State* L, const Binding::LuaTable& type, const char* method) {
  type.Push(L);
  for (const Entry& entry : Entries()) {
    Registration::PushRegistered(L, entry.fullName);
    const bool same = lua_rawequal(L, -1, -2) != 0;
    lua_pop(L, 1);
    if (same) {
      lua_pop(L, 1);
      return entry;
    }
  }
  lua_pop(L, 1);
  throw Engine::ArgumentError(std::string("GameObject.") + method + ": the type is not a component type");
}

// A component marked for destruction counts as absent in every lookup.
bool Usable(const Engine::Component* component) {
  return component != nullptr && !component->IsDestroyPending();
}

// The first match in component order wins; with the tests made by Add and AddQuery, a base type
// also matches derived components.
Engine::Component* FindOn(const Engine::GameObject& go, const Entry& entry) {
  for (Engine::Component* component : go.Components()) {
    if (Usable(component) && entry.is(*component)) return component;
  }
  return nullptr;
}

// Depth first, an object before its children. Without includeInactive, an inactive object ends the
// walk for its whole subtree, the starting object included.
void Collect(Engine::GameObject& go, const Entry& entry, bool includeInactive,
             std::vector<Engine::Component*>& out) {
  if (!includeInactive && !go.ActiveInHierarchy()) return;
  for (Engine::Component* component : go.Components()) {
    if (Usable(component) && entry.is(*component)) out.push_back(component);
  }
  for (Engine::Transform* child : go.GetTransform()->Children())
    Collect(*child->GetGameObject(), entry, includeInactive, out);
}

Binding::LuaTable ToTable(lua_State* L, const std::vector<Engine::Component*>& components) {
  lua_newtable(L);
  // The reference is taken while the table is still on the stack, so the pop below does not lose
  // it.
  Binding::LuaTable table = Binding::Detail::RefAccess::Table(L, -1);
  lua_pop(L, 1);
  // Lua arrays start at 1, so components[0] goes to key 1; no matches give an empty table.
  for (std::size_t i = 0; i < components.size(); ++i)
    table.Set<Engine::Component*>(static_cast<lua_Integer>(i) + 1, components[i]);
  return table;
}

}  // namespace

// A repeated name replaces its entry in place, so names stay unique.
void AddEntry(Entry entry) {
  for (Entry& existing : Entries()) {
    if (existing.fullName == entry.fullName) {
      existing = std::move(entry);
      return;
    }
  }
  Entries().push_back(std::move(entry));
}

void Register(Binding::LuaState& lua) {
  lua_State* L = lua.Raw();
  using Engine::GameObject;
  Binding::Class<GameObject>::Extend(lua)
      .Method("AddComponent",
              [L](GameObject& self, const Binding::LuaTable& type) {
                const Entry& entry = EntryOf(L, type, "AddComponent");
                // Types added through AddQuery have no add function.
                if (!entry.add)
                  throw Engine::ArgumentError("GameObject.AddComponent: " + entry.fullName +
                                              " cannot be added, only looked up");
                return entry.add(self);
              })
      .Method("GetComponent",
              [L](GameObject& self, const Binding::LuaTable& type) {
                return FindOn(self, EntryOf(L, type, "GetComponent"));
              })
      .Method("GetComponentInChildren",
              [L](GameObject& self, const Binding::LuaTable& type) {
                std::vector<Engine::Component*> found;
                Collect(self, EntryOf(L, type, "GetComponentInChildren"), false, found);
                // The front is the object's own match if it has one, otherwise the first in
                // depth-first order.
                return found.empty() ? nullptr : found.front();
              })
      .Method("GetComponentsInChildren",
              [L](GameObject& self, const Binding::LuaTable& type) {
                std::vector<Engine::Component*> found;
                Collect(self, EntryOf(L, type, "GetComponentsInChildren"), false, found);
                return ToTable(L, found);
              })
      .Method("GetComponentsInChildren",
              [L](GameObject& self, const Binding::LuaTable& type, bool includeInactive) {
                std::vector<Engine::Component*> found;
                Collect(self, EntryOf(L, type, "GetComponentsInChildren"), includeInactive, found);
                return ToTable(L, found);
              });
}

}  // namespace HarlGame::ScriptComponents

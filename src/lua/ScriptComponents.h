#pragma once
// Component types that scripts name by their class table: go:AddComponent(Engine.Camera),
// go:GetComponent(Engine.Camera), go:GetComponentInChildren(T) and go:GetComponentsInChildren(T [,
// includeInactive]). A subsystem adds its types (Add for types a script may add, AddQuery for bases it may
// only look up); Register puts the four methods on Engine.GameObject once per state, after RegisterEngine. A
// class table that names no added type is an argument error. Main thread only.
#include <functional>
#include <string>
#include <vector>

#include "binding/LuaState.h"
#include "engine/GameObject.h"

namespace HarlGame::ScriptComponents {

struct Entry {
  std::string fullName;
  std::function<Engine::Component*(Engine::GameObject&)> add;  // empty for query-only types
  std::function<bool(const Engine::Component&)> is;
};

void AddEntry(Entry entry);

template <class T>
void Add(std::string fullName) {
  AddEntry({std::move(fullName),
            [](Engine::GameObject& go) -> Engine::Component* { return go.AddComponent<T>(); },
            [](const Engine::Component& c) { return dynamic_cast<const T*>(&c) != nullptr; }});
}

template <class T>
void AddQuery(std::string fullName) {
  AddEntry({std::move(fullName), {}, [](const Engine::Component& c) {
              return dynamic_cast<const T*>(&c) != nullptr;
            }});
}

void Register(Binding::LuaState& lua);

}  // namespace HarlGame::ScriptComponents

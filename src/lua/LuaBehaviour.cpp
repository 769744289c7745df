#include "lua/LuaBehaviour.h"

#include <utility>

#include "engine/Errors.h"

namespace HarlGame {

LuaBehaviour* LuaBehaviour::Create(Engine::GameObject* go, ScriptTable luaModule) {
  if (go == nullptr) throw Engine::ArgumentError("LuaBehaviour.Create: the object is null");
  for (LuaBehaviour* existing : go->GetComponents<LuaBehaviour>()) {
    if (!existing->IsDestroyPending() && existing->m_moduleIdentity == luaModule.identity) return existing;
  }
  // Read before the component exists, so that a table with a wrong field adds nothing.
  auto update = luaModule.table.Get<Binding::LuaAction>("onUpdate");
  auto onDestroy = luaModule.table.Get<Binding::LuaAction>("onDestroy");
  auto* behaviour = go->AddComponent<LuaBehaviour>();
  behaviour->luaModule = std::move(luaModule.table);
  behaviour->m_moduleIdentity = luaModule.identity;
  behaviour->luaUpdate = std::move(update);
  behaviour->luaOnDestroy = std::move(onDestroy);
  return behaviour;
}

void LuaBehaviour::OnUpdate() {
  if (luaUpdate) luaUpdate();
}

void LuaBehaviour::OnDestroy() {
  // Everything is let go first, so that a failing onDestroy still leaves the component empty.
  const Binding::LuaAction onDestroy = std::exchange(luaOnDestroy, {});
  luaUpdate = {};
  luaModule.Reset();
  m_moduleIdentity = nullptr;
  if (onDestroy) onDestroy();
}

}  // namespace HarlGame

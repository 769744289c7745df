#pragma once
// A scene component driven by a Lua table: every frame it calls the table's "onUpdate", and once, when the
// component is destroyed, its "onDestroy" (both without arguments, both optional). Create returns the
// component already driving that very table on the object, so a script may call it again safely; another
// table gets a component of its own. The callbacks are read once, when the component is made. An error in
// a callback leaves that call; the engine reports it and calls again next frame. After destruction the
// component forgets the table (the table itself lives on while Lua references it).
//
// The table's "onInit" is not read: nothing would call it.
//
// Main thread only.
#include "binding/Callback.h"
#include "binding/Ref.h"
#include "engine/Component.h"
#include "engine/GameObject.h"
#include "lua/ScriptValues.h"

namespace HarlGame {

class LuaBehaviour final : public Engine::Behaviour {
 public:
  const char* TypeName() const override { return "LuaBehaviour"; }

  // Raises Engine::ArgumentError for a null object.
  static LuaBehaviour* Create(Engine::GameObject* go, ScriptTable luaModule);

  void OnUpdate() override;
  void OnDestroy() override;

  Binding::LuaTable luaModule;
  Binding::LuaAction luaUpdate;
  Binding::LuaAction luaOnDestroy;

 private:
  friend class Engine::Object;
  LuaBehaviour() = default;

  const void* m_moduleIdentity = nullptr;
};

}  // namespace HarlGame

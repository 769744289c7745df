#pragma once
// The component on which the scripts run their step-per-frame routines; created when the Lua environment
// starts. init() only makes sure it exists. The routines themselves are those of every behaviour
// (StartCoroutine, see lua/LuaRoutine.h), so they stop with this component. Main thread only.
#include "core/BehaviourSingleton.h"

namespace HarlGame::Core {

class LuaCoroutine : public BehaviourSingleton<LuaCoroutine> {
 public:
  const char* TypeName() const override { return "LuaCoroutine"; }
  void init() {}
};

}  // namespace HarlGame::Core

#pragma once
// The asset-bundle subsystem's script surface: the resource manager, the load operations, LuaStringBuffer,
// and the engine asset types those hand out.
#include "binding/LuaState.h"

namespace HarlGame {

void RegisterAssetsForLua(Binding::LuaState& lua);

}  // namespace HarlGame

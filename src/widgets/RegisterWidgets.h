#pragma once
// The widget and effect types the scripts see, under "HarlGame". Runs after the UI's and the renderer's
// registrations (the components extend go:AddComponent and name Engine types).
#include "binding/LuaState.h"

namespace HarlGame {

void RegisterWidgetsForLua(Binding::LuaState& lua);

}  // namespace HarlGame

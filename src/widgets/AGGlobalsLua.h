#pragma once
// The environment components for the scripts and the scenes: each of the seven, under "HarlGame", with its
// settings as fields (go:AddComponent(HarlGame.AGGlobalWind)), and as a component type that stored object
// trees name with the same fields as properties ({"type": "AGGlobalWind", "properties":
// {"WindGrassSpeed": 3, "EnableGlobalWind": false}}). The tint texture is set from the scripts only.
#include "binding/LuaState.h"

namespace HarlGame {

// Also registers the component types.
void RegisterEnvironmentGlobalsForLua(Binding::LuaState& lua);
// The component types alone (stored object trees may name them from then on).
void RegisterEnvironmentComponentTypes();

}  // namespace HarlGame

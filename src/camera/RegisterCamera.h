#pragma once
// The camera types the scripts see: the virtual-camera system under "Engine" (brain, virtual cameras and
// their stages, free-look camera, impulse source and listener, blend styles and binding modes) and, under
// "HarlGame", CameraInputHelp with its enumerations, OrbitCamera and UIJiDiMove. Runs after the renderer's
// registration (it names Engine.Camera and extends go:AddComponent).
#include "binding/LuaState.h"

namespace HarlGame {

void RegisterCameraForLua(Binding::LuaState& lua);

}  // namespace HarlGame

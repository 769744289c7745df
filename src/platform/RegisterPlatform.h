#pragma once
// The platform services the scripts see: HarlGame.SdkManager with its SdkEvent,
// HarlGame.LuaHelper.GetSdkManager, and HarlGame.DebugConsole.
#include "binding/LuaState.h"

namespace HarlGame {

void RegisterPlatformForLua(Binding::LuaState& lua);

}  // namespace HarlGame

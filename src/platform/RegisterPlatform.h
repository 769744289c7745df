#pragma once
// The platform services the scripts see: HarlGame.SdkManager with its SdkEvent, and
// HarlGame.LuaHelper.GetSdkManager.
#include "binding/LuaState.h"

namespace HarlGame {

void RegisterPlatformForLua(Binding::LuaState& lua);

}  // namespace HarlGame

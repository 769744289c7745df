#pragma once
// The networking types the scripts see: HarlGame.Network.ByteBuffer and HarlGame.NetManager.
#include "binding/LuaState.h"

namespace HarlGame {

void RegisterNetForLua(Binding::LuaState& lua);

}  // namespace HarlGame

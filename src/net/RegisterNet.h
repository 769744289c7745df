#pragma once
// The networking types the scripts see: HarlGame.Network.ByteBuffer, HarlGame.NetManager and
// HarlGame.HttpManager.
#include "binding/LuaState.h"

namespace HarlGame {

void RegisterNetForLua(Binding::LuaState& lua);

}  // namespace HarlGame

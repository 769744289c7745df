#pragma once
// The engine's wait objects that the scripts may construct and yield inside the routines they run on
// LuaCoroutine, in this order: a wait of a number of seconds, a wait until the end of the frame. The
// script registration makes each of them constructible from Lua (lua/RegisterEngine.cpp), and a Lua
// routine turns a yielded one into the engine's own wait (lua/LuaRoutine.h): adding a type here without
// both fails to compile.
#include <tuple>

#include "engine/Routine.h"

namespace HarlGame {

struct CoroutineConfig {
  using WaitTypes = std::tuple<Engine::WaitForSeconds, Engine::WaitForEndOfFrame>;
};

}  // namespace HarlGame

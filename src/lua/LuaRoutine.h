#pragma once
// Lua functions run as the engine's resumable routines (engine/Routine.h), so that a script can write
//
//   local routine = HarlGame.Core.LuaCoroutine.instance:StartCoroutine(function()
//     coroutine.yield(Engine.WaitForSeconds.New(1))  -- one second of scaled time
//     coroutine.yield(Engine.WaitForEndOfFrame.New()) -- the end of this frame
//     coroutine.yield()                               -- the next frame
//     coroutine.yield(otherRoutine)                   -- until another routine has ended
//   end)
//
// The function runs in a Lua coroutine of its own; every yield of it becomes the engine wait it names (the
// wait objects are those of lua/CoroutineConfig.h), and the engine resumes it when the wait is over. It
// runs until its first yield before Start returns. An error in it ends the routine and reaches the
// console (the error channel) with the script's message and traceback; so does yielding anything else. A
// routine stops with its owner (destroyed or deactivated) and when the state closes; a stopped routine's
// coroutine is left to the collector.
//
// Main thread only: `L` is the main thread of the state the function lives in.
#include <lua.hpp>

#include "binding/Ref.h"
#include "engine/Object.h"
#include "engine/Routine.h"

namespace HarlGame {

class LuaRoutine {
 public:
  static Engine::RoutineHandle Start(lua_State* L, Binding::LuaFunction function,
                                     const Engine::Object* owner);
};

}  // namespace HarlGame

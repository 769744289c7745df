#pragma once
// The script-visible types of the engine layer, the application core and the Lua host: one registration
// per subsystem, each listing every member the scripts see (lua/Register<Subsystem>.cpp). Add them to the
// Lua environment with LuaApp::AddRegistration, the engine's first: the other subsystems' classes derive
// from its bases. Each runs once per state; docs/scripting.md lists what they register.
#include "binding/LuaState.h"

namespace HarlGame {

void RegisterEngine(Binding::LuaState& lua);
void RegisterCore(Binding::LuaState& lua);
void RegisterLua(Binding::LuaState& lua);
// The tweening and animation libraries, with their shortcuts on the engine types (after RegisterEngine).
void RegisterMotion(Binding::LuaState& lua);
// The behaviour-tree runtime and its Lua tasks; after the asset types (it names the stored tree).
void RegisterAI(Binding::LuaState& lua);
// Physics, audio, scenes, resources, system information and the base library's lists (after RegisterEngine).
void RegisterLibraries(Binding::LuaState& lua);
// The renderer's types and go:AddComponent(T) / GetComponent(T) (after the asset-bundle registration, whose
// texture, sprite, shader and material classes it extends).
void RegisterRender(Binding::LuaState& lua);
// The UI, the event system and EventTouch / EventDrag (after RegisterRender).
void RegisterUI(Binding::LuaState& lua);

}  // namespace HarlGame

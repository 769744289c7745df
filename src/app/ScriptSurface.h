#pragma once
// Everything the scripts see: adds every subsystem's registration to the Lua environment, in order (the
// engine's first, since the other classes derive from its bases). Call once, before the Lua environment
// is created (before the logic systems are set).
namespace HarlHost {

void AddScriptSurface();

}  // namespace HarlHost

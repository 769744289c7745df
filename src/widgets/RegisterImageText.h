#pragma once
// The rich text as the scripts see it: HarlGame.ImageText with its record types (HarlGame.ParseType,
// ParseInfo, ImageParseInfo, UnderlineParseInfo, ColorParseInfo), their lists, and Engine.UI.UIMesh for the
// mesh steps. Runs after the UI's registration (ImageText derives from Engine.UI.Text).
#include "binding/LuaState.h"

namespace HarlGame {

void RegisterImageTextForLua(Binding::LuaState& lua);

}  // namespace HarlGame

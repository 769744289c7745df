#pragma once
// The fog overlay and the screen-space helpers as the scripts see them, under "HarlGame": CloudFog,
// BloodFollowTarget, UIImageScaler and BlurEffect. Runs after the UI's and the renderer's registrations.
#include "binding/LuaState.h"

namespace HarlGame {

void RegisterFogAndScreenForLua(Binding::LuaState& lua);

}  // namespace HarlGame

#pragma once
// The cut-scene and video types the scripts see: under "Engine" the timeline asset, the director and its
// play state, video clips and the video player; under "HarlGame" TimeLinePlayer and VideoPlayerEvent. Runs
// after the renderer's registration (it names Engine.Texture2D and Engine.RenderTexture and extends
// go:AddComponent).
#include "binding/LuaState.h"

namespace HarlGame {

void RegisterTimeLineAndVideoForLua(Binding::LuaState& lua);

}  // namespace HarlGame

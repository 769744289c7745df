/*
 * Binds timelines, directors, video clips and video players to Lua, together with the two HarlGame
 * components that report their events. RegisterTimeLineAndVideoForLua binds the Engine types first
 * and the HarlGame hooks after them, because the hooks work on those types. The four component
 * types are also entered in ScriptComponents under their Lua names; assets and clips are plain
 * objects and are not.
 */
#include "widgets/TimeLinePlayerLua.h"

#include <string>

#include "binding/Callback.h"
#include "binding/Class.h"
#include "engine/Errors.h"
#include "engine/media/PlayableDirector.h"
#include "engine/media/VideoPlayer.h"
#include "lua/ScriptComponents.h"
#include "widgets/TimeLinePlayer.h"
#include "widgets/VideoPlayerEvent.h"

namespace HarlGame {

namespace {

using Binding::Class;
using namespace Engine;

void RegisterEngineTypes(Binding::LuaState& lua) {
  Class<TimelineAsset>(lua, "Engine.TimelineAsset")
      .Base<Object>()
      .StaticMethod("New", &TimelineAsset::Create)
      .StaticMethod("FromJson",
                    [](std::string_view json) {
                      // The parser reports failure through a null value plus an error text. Here
                      // that becomes an ArgumentError, so a script gets either an asset or an
                      // error, not nil.
                      ParsedTimeline parsed = ParseTimelineAsset(json);
                      if (parsed.value == nullptr)
                        throw ArgumentError("TimelineAsset.FromJson: " + parsed.error);
                      return parsed.value;
                    })
      .Property("duration", &TimelineAsset::duration);

  Binding::Enum<PlayState>(lua, "Engine.PlayState")
      .Value("Stopped", PlayState::Stopped)
      .Value("Paused", PlayState::Paused)
      .Value("Playing", PlayState::Playing);
  // Properties given one accessor, such as state and duration, are bound without a setter;
  // playableAsset and time have both.
  Class<PlayableDirector>(lua, "Engine.PlayableDirector")
      .Base<Behaviour>()
      .Property("playableAsset", &PlayableDirector::playableAsset, &PlayableDirector::SetPlayableAsset)
      .Property("state", &PlayableDirector::state)
      .Property("time", &PlayableDirector::time, &PlayableDirector::SetTime)
      .Property("duration", &PlayableDirector::duration)
      .Method("Play", &PlayableDirector::Play)
      .Method("Pause", &PlayableDirector::Pause)
      .Method("Stop", &PlayableDirector::Stop)
      .Event("stopped", &PlayableDirector::stopped);

  Class<VideoClip>(lua, "Engine.VideoClip")
      .Base<Object>()
      .StaticMethod("FromFilmStrip", &VideoClip::FromFilmStrip)
      .Property("width", &VideoClip::width)
      .Property("height", &VideoClip::height)
      .Property("frameRate", &VideoClip::frameRate)
      .Property("frameCount", &VideoClip::frameCount)
      .Property("length", &VideoClip::length);
  // As with the director, position and source can be set, while isPrepared, isPlaying and frame
  // only report. isLooping is bound directly as a field.
  Class<VideoPlayer>(lua, "Engine.VideoPlayer")
      .Base<Behaviour>()
      .Property("clip", &VideoPlayer::clip, &VideoPlayer::SetClip)
      .Property("targetTexture", &VideoPlayer::targetTexture, &VideoPlayer::SetTargetTexture)
      .Property("texture", &VideoPlayer::texture)
      .Field("isLooping", &VideoPlayer::isLooping)
      .Property("isPrepared", &VideoPlayer::isPrepared)
      .Property("isPlaying", &VideoPlayer::isPlaying)
      .Property("time", &VideoPlayer::time, &VideoPlayer::SetTime)
      .Property("frame", &VideoPlayer::frame)
      .Method("Prepare", &VideoPlayer::Prepare)
      .Method("Play", &VideoPlayer::Play)
      .Method("Pause", &VideoPlayer::Pause)
      .Event("prepareCompleted", &VideoPlayer::prepareCompleted);

  ScriptComponents::Add<PlayableDirector>("Engine.PlayableDirector");
  ScriptComponents::Add<VideoPlayer>("Engine.VideoPlayer");
}

void RegisterHooks(Binding::LuaState& lua) {
  // OnStart and OnDestroy are left out of both hook bindings, so subscribing and unsubscribing
  // stay with the component's own lifecycle.
  Class<TimeLinePlayer>(lua, "HarlGame.TimeLinePlayer")
      .Base<Behaviour>()
      .Method("SetCallBack", &TimeLinePlayer::SetCallBack)
      .Method("Play", &TimeLinePlayer::Play)
      .Method("Paused", &TimeLinePlayer::Paused)
      .Method("Stop", &TimeLinePlayer::Stop)
      .Method("SkipTimeLine", &TimeLinePlayer::SkipTimeLine);
  // AddPreComListener has two overloads that differ in argument count, so scripts may leave out
  // the context.
  Class<VideoPlayerEvent>(lua, "HarlGame.VideoPlayerEvent")
      .Base<Behaviour>()
      .Method("AddPreComListener",
              [](VideoPlayerEvent& self, Binding::LuaCallback<void(ScriptValue, VideoPlayer*)> call,
                 ScriptValue cd) { self.AddPreComListener(std::move(call), std::move(cd)); })
      .Method("AddPreComListener",
              [](VideoPlayerEvent& self, Binding::LuaCallback<void(ScriptValue, VideoPlayer*)> call) {
                // Without a context an empty ScriptValue is stored. The callback is still called
                // with two arguments, so the player remains the second one.
                self.AddPreComListener(std::move(call), {});
              });

  ScriptComponents::Add<TimeLinePlayer>("HarlGame.TimeLinePlayer");
  ScriptComponents::Add<VideoPlayerEvent>("HarlGame.VideoPlayerEvent");
}

}  // namespace

void RegisterTimeLineAndVideoForLua(Binding::LuaState& lua) {
  RegisterEngineTypes(lua);
  RegisterHooks(lua);
}

}  // namespace HarlGame

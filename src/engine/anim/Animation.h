#pragma once
// The clip player component: named states, one per added clip, each with its own time, speed, weight and
// wrap mode; Play, CrossFade and Blend start and fade them, and every frame the enabled states are sampled,
// blended by weight (additive states on top), and written to the object and its children.
//
// Times: a state's time counts seconds of play since it started (a looping state's keeps growing); the
// clip is sampled at that time wrapped by the state's wrap mode (its own, else the component's, else the
// clip's). A Once state stops and rewinds when it reaches its end, after showing the last frame; a
// ClampForever state holds it. Events fire as play passes them. Main thread only.
#include <string>
#include <string_view>
#include <vector>

#include "engine/Component.h"
#include "engine/anim/AnimationClip.h"
#include "engine/anim/Pose.h"

namespace Engine {

enum class PlayMode { StopSameLayer = 0, StopAll = 4 };
enum class AnimationBlendMode { Blend = 0, Additive = 1 };

class Animation;

class AnimationState final : public Object {
 public:
  const char* TypeName() const override { return "AnimationState"; }

  AnimationClip* GetClip() const { return m_clip.Get(); }
  float Length() const;
  float GetTime() const { return static_cast<float>(m_time); }
  void SetTime(float seconds);
  float GetNormalizedTime() const;
  void SetNormalizedTime(float normalized);

  float speed = 1.0f;
  float weight = 0.0f;
  bool enabled = false;
  WrapMode wrapMode = WrapMode::Default;
  AnimationBlendMode blendMode = AnimationBlendMode::Blend;
  int layer = 0;

 private:
  friend class Object;
  friend class Animation;
  AnimationState(std::string name, AnimationClip* clip) : Object(std::move(name)), m_clip(clip) {}

  Handle<AnimationClip> m_clip;
  BoundClip m_bound;
  double m_time = 0.0;
  float m_targetWeight = 0.0f;
  float m_fadeSpeed = 0.0f;  // weight per second towards the target; 0 when not fading
  bool m_stopWhenFaded = false;
  bool m_justStarted = false;
};

class Animation final : public Behaviour {
 public:
  const char* TypeName() const override { return "Animation"; }

  // The clip played by Play() and, with playAutomatically, at start.
  AnimationClip* GetClip() const { return m_clip.Get(); }
  void SetClip(AnimationClip* clip);
  bool playAutomatically = true;
  WrapMode wrapMode = WrapMode::Default;

  // A state named `name` (the clip's name when empty) for the clip; replaces a state of that name.
  void AddClip(AnimationClip* clip, std::string name = {});
  void RemoveClip(std::string_view name);
  int GetClipCount() const { return static_cast<int>(m_states.size()); }
  AnimationState* GetState(std::string_view name) const;
  AnimationState* GetStateAt(int index) const;

  // Plays the default clip; false when there is none.
  bool Play(PlayMode mode = PlayMode::StopSameLayer);
  // Plays the named state at full weight, stopping the others (of its layer, or all); false when unknown.
  bool Play(std::string_view name, PlayMode mode = PlayMode::StopSameLayer);
  // Fades the named state in over `fadeLength` seconds while the others (of its layer, or all) fade out.
  void CrossFade(std::string_view name, float fadeLength = 0.3f, PlayMode mode = PlayMode::StopSameLayer);
  // Fades the named state towards `targetWeight` without touching the others.
  void Blend(std::string_view name, float targetWeight = 1.0f, float fadeLength = 0.3f);
  void Stop();
  void Stop(std::string_view name);
  void Rewind();
  void Rewind(std::string_view name);
  bool IsPlaying(std::string_view name) const;
  bool IsPlaying() const;
  // Writes the current pose now, without advancing time.
  void Sample();
  // Advances every playing state by `deltaTime` and writes the pose (the frame's update calls it).
  void Step(float deltaTime);

  void OnStart() override;
  void OnUpdate() override;
  void OnDestroy() override;

 private:
  friend class Object;
  Animation() = default;

  WrapMode ModeOf(const AnimationState& state) const;
  void StartState(AnimationState& state);
  void StopState(AnimationState& state);
  void WritePose();

  Handle<AnimationClip> m_clip;
  std::vector<Handle<AnimationState>> m_states;
  Pose m_pose;
};

}  // namespace Engine

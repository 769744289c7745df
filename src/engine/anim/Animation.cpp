/*
 * Advances, fades and blends the clips of one object. Play, CrossFade and Blend only change
 * settings on the states; the work happens in Step, which OnUpdate calls. Step moves the time and
 * weight of each enabled state on and fires its events, then WritePose samples the states into the
 * shared m_pose and applies it, and only then are finished states stopped. Each state's BoundClip
 * is tied to slots in m_pose, so resetting the pose means clearing those bindings too.
 */
#include "engine/anim/Animation.h"

#include <algorithm>
#include <cmath>

#include "engine/GameObject.h"
#include "engine/Time.h"
#include "engine/anim/AnimationEvents.h"

namespace Engine {

float AnimationState::Length() const {
  const AnimationClip* clip = m_clip.Get();
  return clip != nullptr ? clip->Length() : 0.0f;
}

// Clearing m_justStarted makes the next Step fire events from the set time on, not from just
// before 0.
void AnimationState::SetTime(float seconds) {
  m_time = seconds;
  m_justStarted = false;
}

// Not wrapped: 5 seconds into a looping clip of 2 seconds reads 2.5. Without a clip or a length it
// is 0, which avoids a division by zero.
float AnimationState::GetNormalizedTime() const {
  const float length = Length();
  return length > 0.0f ? static_cast<float>(m_time / length) : 0.0f;
}

void AnimationState::SetNormalizedTime(float normalized) {
  SetTime(normalized * Length());
}

void Animation::SetClip(AnimationClip* clip) {
  m_clip = Handle<AnimationClip>(clip);
  // Play() finds the default clip by its name, so a state under that name must exist; one already
  // there is kept.
  if (clip != nullptr && GetState(clip->GetName()) == nullptr) AddClip(clip);
}

void Animation::AddClip(AnimationClip* clip, std::string name) {
  if (clip == nullptr) return;
  if (name.empty()) name = clip->GetName();
  RemoveClip(name);
  m_states.emplace_back(Object::Create<AnimationState>(std::move(name), clip));
}

void Animation::RemoveClip(std::string_view name) {
  for (auto it = m_states.begin(); it != m_states.end(); ++it) {
    AnimationState* state = it->Get();
    if (state != nullptr && state->GetName() == name) {
      m_states.erase(it);
      Object::DestroyImmediate(state);
      m_pose.Reset();  // slots of the removed clip go; the others bind again
      for (const auto& other : m_states) {
        if (AnimationState* s = other.Get()) s->m_bound = BoundClip{};
      }
      return;
    }
  }
}

AnimationState* Animation::GetState(std::string_view name) const {
  for (const auto& handle : m_states) {
    AnimationState* state = handle.Get();
    if (state != nullptr && state->GetName() == name) return state;
  }
  return nullptr;
}

AnimationState* Animation::GetStateAt(int index) const {
  if (index < 0 || index >= GetClipCount()) return nullptr;
  return m_states[static_cast<std::size_t>(index)].Get();
}

WrapMode Animation::ModeOf(const AnimationState& state) const {
  if (state.wrapMode != WrapMode::Default) return state.wrapMode;
  if (wrapMode != WrapMode::Default) return wrapMode;
  const AnimationClip* clip = state.GetClip();
  return clip != nullptr && clip->wrapMode != WrapMode::Default ? clip->wrapMode : WrapMode::Once;
}

// A running state keeps its time, so calling Play on it every frame does not restart it. Clearing
// m_stopWhenFaded calls off the stop that an earlier CrossFade had planned.
void Animation::StartState(AnimationState& state) {
  if (!state.enabled) {
    state.m_time = 0.0;
    state.m_justStarted = true;
  }
  state.enabled = true;
  state.m_stopWhenFaded = false;
}

void Animation::StopState(AnimationState& state) {
  state.enabled = false;
  state.m_time = 0.0;
  state.weight = 0.0f;
  state.m_fadeSpeed = 0.0f;
  state.m_stopWhenFaded = false;
}

bool Animation::Play(PlayMode mode) {
  const AnimationClip* clip = m_clip.Get();
  return clip != nullptr && Play(clip->GetName(), mode);
}

bool Animation::Play(std::string_view name, PlayMode mode) {
  AnimationState* target = GetState(name);
  if (target == nullptr) return false;
  for (const auto& handle : m_states) {
    AnimationState* state = handle.Get();
    if (state == nullptr || state == target) continue;
    if (mode == PlayMode::StopAll || state->layer == target->layer) StopState(*state);
  }
  StartState(*target);
  target->weight = 1.0f;
  target->m_fadeSpeed = 0.0f;
  return true;
}

void Animation::CrossFade(std::string_view name, float fadeLength, PlayMode mode) {
  AnimationState* target = GetState(name);
  if (target == nullptr) return;
  if (fadeLength <= 0.0f) {
    Play(name, mode);
    return;
  }
  for (const auto& handle : m_states) {
    AnimationState* state = handle.Get();
    if (state == nullptr || state == target || !state->enabled) continue;
    if (mode == PlayMode::StopAll || state->layer == target->layer) {
      state->m_targetWeight = 0.0f;
      // Each state gets its own speed so that all reach 0 together: weight 0.6 over 0.3 seconds
      // falls by 2 per second. The floor keeps the speed above 0, which would mean no fade.
      state->m_fadeSpeed = std::max(state->weight, 1e-6f) / fadeLength;
      state->m_stopWhenFaded = true;
    }
  }
  StartState(*target);
  target->m_targetWeight = 1.0f;
  target->m_fadeSpeed = 1.0f / fadeLength;
}

void Animation::Blend(std::string_view name, float targetWeight, float fadeLength) {
  AnimationState* target = GetState(name);
  if (target == nullptr) return;
  StartState(*target);
  if (fadeLength <= 0.0f) {
    target->weight = targetWeight;
    target->m_fadeSpeed = 0.0f;
    return;
  }
  target->m_targetWeight = targetWeight;
  // The change takes the full fadeLength whatever the distance. A state blended to 0 stays
  // enabled: its time runs on and its events still fire.
  target->m_fadeSpeed = std::abs(targetWeight - target->weight) / fadeLength;
}

void Animation::Stop() {
  for (const auto& handle : m_states) {
    if (AnimationState* state = handle.Get()) StopState(*state);
  }
}

void Animation::Stop(std::string_view name) {
  if (AnimationState* state = GetState(name)) StopState(*state);
}

void Animation::Rewind() {
  for (const auto& handle : m_states) {
    if (AnimationState* state = handle.Get()) state->SetTime(0.0f);
  }
}

void Animation::Rewind(std::string_view name) {
  if (AnimationState* state = GetState(name)) state->SetTime(0.0f);
}

bool Animation::IsPlaying(std::string_view name) const {
  const AnimationState* state = GetState(name);
  return state != nullptr && state->enabled;
}

bool Animation::IsPlaying() const {
  return std::any_of(m_states.begin(), m_states.end(), [](const Handle<AnimationState>& h) {
    const AnimationState* state = h.Get();
    return state != nullptr && state->enabled;
  });
}

void Animation::WritePose() {
  GameObject* root = GetGameObject();
  if (root == nullptr) return;
  bool any = false;
  for (const auto& handle : m_states) {
    AnimationState* state = handle.Get();
    AnimationClip* clip = state != nullptr ? state->GetClip() : nullptr;
    if (clip == nullptr || !state->enabled || state->weight <= 0.0f) continue;
    state->m_bound.Bind(*clip, *root, m_pose);
    const float time = ClipTime(static_cast<float>(state->m_time), clip->Length(), ModeOf(*state));
    state->m_bound.Sample(time, state->weight, state->blendMode == AnimationBlendMode::Additive, m_pose);
    any = true;
  }
  // With nothing sampled the object keeps the values it has, so a stopped animation leaves its
  // last pose.
  if (!any) return;
  m_pose.FoldLayer(1.0f);
  m_pose.Apply();
}

void Animation::Sample() {
  WritePose();
}

void Animation::Step(float deltaTime) {
  GameObject* root = GetGameObject();
  if (root == nullptr) return;
  // The states to stop once the frame's pose is written: Once states that reached their end.
  AnimationState* ended[8];
  int endedCount = 0;
  for (const auto& handle : m_states) {
    AnimationState* state = handle.Get();
    if (state == nullptr || !state->enabled) continue;
    // -1e-6 puts time 0 itself inside the first interval, so an event at the very start is passed
    // too.
    const double before = state->m_justStarted ? -1e-6 : state->m_time;
    state->m_justStarted = false;
    state->m_time += static_cast<double>(deltaTime) * state->speed;
    const WrapMode mode = ModeOf(*state);
    const float length = state->Length();
    // In a 1 second clip at 0.95, a step of 0.1 gives 1.05, which is cut to 1 so that events and
    // pose end there. A state whose clip is gone has length 0 and ends here too.
    if (mode == WrapMode::Once && state->m_time >= length) {
      state->m_time = length;
      if (endedCount < 8) ended[endedCount++] = state;
    }
    if (state->m_fadeSpeed > 0.0f) {
      const float step = state->m_fadeSpeed * deltaTime;
      // min and max stop exactly on the target, which the == below relies on: 0.9 plus a step of
      // 0.2 gives 1, not 1.1.
      if (state->weight < state->m_targetWeight) {
        state->weight = std::min(state->m_targetWeight, state->weight + step);
      } else {
        state->weight = std::max(state->m_targetWeight, state->weight - step);
      }
      if (state->weight == state->m_targetWeight) state->m_fadeSpeed = 0.0f;
    }
    if (const AnimationClip* clip = state->GetClip(); clip != nullptr && state->m_time > before) {
      AnimationEvents::FireBetween(*root, *clip, before, state->m_time, mode);
    }
  }
  WritePose();
  // Stopping sets weight and time to 0, so doing it before WritePose would drop the last frame.
  for (int i = 0; i < endedCount; ++i) StopState(*ended[i]);
  for (const auto& handle : m_states) {
    AnimationState* state = handle.Get();
    if (state != nullptr && state->m_stopWhenFaded && state->weight <= 0.0f) StopState(*state);
  }
}

void Animation::OnStart() {
  if (playAutomatically) Play();
}

void Animation::OnUpdate() {
  Step(Time::deltaTime());
}

void Animation::OnDestroy() {
  // AddClip created the states for this component, so they go with it; the clips themselves are
  // left alone.
  for (const auto& handle : m_states) Object::Destroy(handle.Get());
  m_states.clear();
}

}  // namespace Engine

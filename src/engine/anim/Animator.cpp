/*
 * Runs an animator controller on a game object. Each frame Step advances every layer's playing
 * states, fires the clip events they pass and ends or starts transitions; then it samples the
 * states into the shared pose, folds each layer in before the next is sampled, and applies the
 * result. Parameters of every type are kept as floats in m_values, at the same index as in the
 * controller. Play, the cross-fades and the parameter setters first call EnsureStarted, which sets
 * up values, layers and clip bindings once.
 */
#include "engine/anim/Animator.h"

#include <algorithm>
#include <cmath>

#include "engine/GameObject.h"
#include "engine/Time.h"
#include "engine/anim/AnimationEvents.h"

namespace Engine {

// Accepts "Layer.State" as well as the bare state name, matching the two hashes that InfoOf fills
// in. Only hashes are compared, not text.
bool AnimatorStateInfo::IsName(std::string_view name) const {
  const int hash = AnimatorStringToHash(name);
  return hash == fullPathHash || hash == shortNameHash;
}

bool AnimatorStateInfo::IsTag(std::string_view tag) const {
  return AnimatorStringToHash(tag) == tagHash;
}

void Animator::SetController(AnimatorController* controller) {
  m_controller = Handle<AnimatorController>(controller);
  m_started = false;
  // The layers hold bindings made against m_pose, so both are dropped together before anything is
  // bound anew.
  m_layers.clear();
  m_values.clear();
  m_pose.Reset();
  EnsureStarted();  // the default states and parameters are there at once
}

// Does its work once per controller and is cheap afterwards. Without a controller or game object
// it returns false and leaves m_started alone, so a later call tries again.
bool Animator::EnsureStarted() {
  const AnimatorController* controller = m_controller.Get();
  if (controller == nullptr || GetGameObject() == nullptr) return false;
  if (m_started) return true;
  m_started = true;
  m_values.clear();
  // Exactly one value is pushed per parameter, which is what lets an index from FindParameter be
  // used on m_values.
  for (const AnimatorParameter& p : controller->parameters) {
    switch (p.type) {
      case AnimatorParameterType::Float:
        m_values.push_back(p.defaultFloat);
        break;
      case AnimatorParameterType::Int:
        m_values.push_back(static_cast<float>(p.defaultInt));
        break;
      case AnimatorParameterType::Bool:
      case AnimatorParameterType::Trigger:
        m_values.push_back(p.defaultBool ? 1.0f : 0.0f);
        break;
    }
  }
  // Every state's clip is bound now, so that frames later allocate nothing.
  m_layers.assign(controller->layers.size(), LayerRun{});
  for (std::size_t l = 0; l < controller->layers.size(); ++l) {
    const AnimatorLayer& layer = controller->layers[l];
    LayerRun& run = m_layers[l];
    run.weight = l == 0 ? 1.0f : layer.defaultWeight;
    // An out-of-range default is pulled to the nearest state. A layer without states gets -1,
    // which Step reads as nothing to play.
    run.current = layer.states.empty() ? -1 : std::clamp(layer.defaultState, 0, int(layer.states.size()) - 1);
    run.bound.resize(layer.states.size());
    for (std::size_t s = 0; s < layer.states.size(); ++s) {
      if (AnimationClip* clip = layer.states[s].clip.Get())
        run.bound[s].Bind(*clip, *GetGameObject(), m_pose);
    }
  }
  return true;
}

// Indexes are not checked, so callers must pass a valid layer and state while the controller is
// alive. A state without a clip has length 0, which callers have to handle before dividing.
float Animator::LengthOf(int layer, int state) const {
  const AnimationClip* clip = m_controller->layers[layer].states[state].clip.Get();
  return clip != nullptr ? clip->Length() : 0.0f;
}

// Either side can ask for looping: the state's own flag or the wrap mode of its clip.
bool Animator::Loops(int layer, int state) const {
  const AnimatorState& s = m_controller->layers[layer].states[state];
  const AnimationClip* clip = s.clip.Get();
  return s.loop ||
         (clip != nullptr && (clip->wrapMode == WrapMode::Loop || clip->wrapMode == WrapMode::PingPong));
}

// A layer of 0 or more is searched alone; a negative one means the first layer that has the state.
// Any result but -1 guarantees that FindState succeeds on that layer.
int Animator::FindLayerOf(std::string_view state, int layer) const {
  const AnimatorController* controller = m_controller.Get();
  if (controller == nullptr) return -1;
  if (layer >= 0) {
    return layer < int(controller->layers.size()) && controller->layers[layer].FindState(state) >= 0 ? layer
                                                                                                     : -1;
  }
  for (std::size_t l = 0; l < controller->layers.size(); ++l) {
    if (controller->layers[l].FindState(state) >= 0) return static_cast<int>(l);
  }
  return -1;
}

bool Animator::Play(std::string_view state, int layer, float normalizedTime) {
  if (!EnsureStarted()) return false;
  layer = FindLayerOf(state, layer);
  if (layer < 0) return false;
  LayerRun& run = m_layers[layer];
  const int index = m_controller->layers[layer].FindState(state);
  // Zero or more always restarts the state at that share of its length: 0.5 of a 4 second clip
  // starts at 2 seconds. A negative value starts a different state at 0 but lets the current one
  // run on undisturbed.
  if (normalizedTime >= 0.0f) {
    run.time = normalizedTime * LengthOf(layer, index);
    run.justEntered = true;
  } else if (index != run.current) {
    run.time = 0.0;
    run.justEntered = true;
  }
  run.current = index;
  // Drops a transition under way, so the state shows at full share at once.
  run.next = -1;
  return true;
}

bool Animator::CrossFade(std::string_view state, float normalizedDuration, int layer,
                         float normalizedOffset) {
  if (!EnsureStarted()) return false;
  layer = FindLayerOf(state, layer);
  if (layer < 0) return false;
  const LayerRun& run = m_layers[layer];
  // The duration is a share of the current state's length, not the target's: 0.25 of a 2 second
  // clip gives 0.5 seconds. With no current state it is 0, which makes BeginTransition switch at
  // once.
  const float seconds = run.current >= 0 ? normalizedDuration * LengthOf(layer, run.current) : 0.0f;
  BeginTransition(layer, m_controller->layers[layer].FindState(state), seconds, normalizedOffset);
  return true;
}

bool Animator::CrossFadeInFixedTime(std::string_view state, float seconds, int layer,
                                    float normalizedOffset) {
  if (!EnsureStarted()) return false;
  layer = FindLayerOf(state, layer);
  if (layer < 0) return false;
  BeginTransition(layer, m_controller->layers[layer].FindState(state), seconds, normalizedOffset);
  return true;
}

// Shared by the cross-fade calls and the automatic transitions. With no time to fade, or nothing
// to fade from, the target becomes current immediately.
void Animator::BeginTransition(int layer, int to, float seconds, float normalizedOffset) {
  LayerRun& run = m_layers[layer];
  const double start = normalizedOffset * LengthOf(layer, to);
  if (seconds <= 0.0f || run.current < 0) {
    run.current = to;
    run.time = start;
    run.justEntered = true;
    run.next = -1;
    return;
  }
  // Otherwise the current state keeps playing beside the target until Step sees the duration
  // elapse. A fade already under way loses its target, and the blend starts again from the current
  // state.
  run.next = to;
  run.nextTime = start;
  run.nextJustEntered = true;
  run.elapsed = 0.0f;
  run.duration = seconds;
}

// A parameter of another type counts as unknown, so setters ignore such a call and getters return
// zero or false.
int Animator::Parameter(std::string_view name, AnimatorParameterType type) const {
  const AnimatorController* controller = m_controller.Get();
  if (controller == nullptr) return -1;
  const int index = controller->FindParameter(name);
  if (index < 0 || controller->parameters[index].type != type) return -1;
  return index;
}

void Animator::SetFloat(std::string_view name, float value) {
  if (EnsureStarted()) {
    if (const int i = Parameter(name, AnimatorParameterType::Float); i >= 0) m_values[i] = value;
  }
}
void Animator::SetInteger(std::string_view name, int value) {
  if (EnsureStarted()) {
    // Stored as a float like the rest, so whole numbers are exact up to 16777216.
    if (const int i = Parameter(name, AnimatorParameterType::Int); i >= 0)
      m_values[i] = static_cast<float>(value);
  }
}
void Animator::SetBool(std::string_view name, bool value) {
  if (EnsureStarted()) {
    if (const int i = Parameter(name, AnimatorParameterType::Bool); i >= 0) m_values[i] = value ? 1.0f : 0.0f;
  }
}
void Animator::SetTrigger(std::string_view name) {
  if (EnsureStarted()) {
    if (const int i = Parameter(name, AnimatorParameterType::Trigger); i >= 0) m_values[i] = 1.0f;
  }
}
void Animator::ResetTrigger(std::string_view name) {
  if (EnsureStarted()) {
    if (const int i = Parameter(name, AnimatorParameterType::Trigger); i >= 0) m_values[i] = 0.0f;
  }
}
float Animator::GetFloat(std::string_view name) const {
  const int i = Parameter(name, AnimatorParameterType::Float);
  // Getters are const and do not start the animator; the size test covers a call made while
  // m_values is still empty.
  return i >= 0 && i < int(m_values.size()) ? m_values[i] : 0.0f;
}
int Animator::GetInteger(std::string_view name) const {
  const int i = Parameter(name, AnimatorParameterType::Int);
  return i >= 0 && i < int(m_values.size()) ? static_cast<int>(m_values[i]) : 0;
}
bool Animator::GetBool(std::string_view name) const {
  const int i = Parameter(name, AnimatorParameterType::Bool);
  return i >= 0 && i < int(m_values.size()) && m_values[i] != 0.0f;
}

// All conditions must hold. An empty list holds trivially, leaving the decision to the exit time,
// while an unknown parameter blocks the transition.
bool Animator::Conditions(const AnimatorTransition& transition) const {
  const AnimatorController& controller = *m_controller.Get();
  for (const AnimatorCondition& condition : transition.conditions) {
    const int i = controller.FindParameter(condition.parameter);
    if (i < 0) return false;
    const float value = m_values[i];
    bool holds = false;
    switch (condition.mode) {
      case AnimatorConditionMode::If:
        holds = value != 0.0f;
        break;
      case AnimatorConditionMode::IfNot:
        holds = value == 0.0f;
        break;
      case AnimatorConditionMode::Greater:
        holds = value > condition.threshold;
        break;
      case AnimatorConditionMode::Less:
        holds = value < condition.threshold;
        break;
      case AnimatorConditionMode::Equals:
        holds = value == condition.threshold;
        break;
      case AnimatorConditionMode::NotEqual:
        holds = value != condition.threshold;
        break;
    }
    if (!holds) return false;
  }
  return true;
}

// Called once a transition is certain to be taken, so a trigger stays set across frames until a
// transition uses it.
void Animator::UseTriggers(const AnimatorTransition& transition) {
  const AnimatorController& controller = *m_controller.Get();
  for (const AnimatorCondition& condition : transition.conditions) {
    const int i = controller.FindParameter(condition.parameter);
    if (i >= 0 && controller.parameters[i].type == AnimatorParameterType::Trigger) m_values[i] = 0.0f;
  }
}

// Works in lengths of the current state rather than seconds; previousTime is the state's time
// before this frame's advance.
void Animator::CheckTransitions(int layer, double previousTime) {
  LayerRun& run = m_layers[layer];
  const AnimatorLayer& definition = m_controller->layers[layer];
  const float length = LengthOf(layer, run.current);
  const double before = length > 0.0f ? previousTime / length : 0.0;
  // A state of zero length counts as having gone from 0 to 1, so an exit time of up to 1 is met
  // straight away.
  const double now = length > 0.0f ? run.time / length : 1.0;
  const bool loops = Loops(layer, run.current);
  // For loops the floor detects the crossing: with exit time 0.75, going from 1.7 to 1.8 lengths
  // raises it from 0 to 1. Without that comparison the exit would stay open for the rest of
  // playback.
  const auto exitReached = [&](const AnimatorTransition& t) {
    if (!t.hasExitTime) return true;
    // A looping state passes its exit time once per loop; a state that plays once stays past it.
    if (loops && t.exitTime < 1.0f) return std::floor(now - t.exitTime) > std::floor(before - t.exitTime);
    // `now` counts from the start of play, so a loop with exit time 2.5 becomes ready after two
    // and a half rounds and stays ready.
    return now >= t.exitTime;
  };
  // The first pass tries the transitions from any state, so they win over those of the current
  // state; within a pass the list order decides.
  for (int pass = 0; pass < 2; ++pass) {
    for (const AnimatorTransition& t : definition.transitions) {
      const bool anyState = t.from < 0;
      if ((pass == 0) != anyState) continue;
      if (!anyState && t.from != run.current) continue;
      // Without this test a condition that stays true would restart its own target state every
      // frame.
      if (anyState && t.to == run.current && !t.canTransitionToSelf) continue;
      if (t.to < 0 || t.to >= int(definition.states.size())) continue;
      // Both tests come before UseTriggers, so a trigger is not spent while the exit time is still
      // to come.
      if (!Conditions(t) || !exitReached(t)) continue;
      UseTriggers(t);
      BeginTransition(layer, t.to, t.fixedDuration ? t.duration : t.duration * length, t.offset);
      // At most one transition starts per layer and call.
      return;
    }
  }
}

void Animator::AdvanceState(int layer, int state, double& time, bool& justEntered, float deltaTime) {
  // FireBetween leaves out the start of its window, so a state just entered begins a hair before
  // 0; otherwise an event at time 0 would be missed.
  const double before = justEntered ? -1e-6 : time;
  justEntered = false;
  // The time is not wrapped here but grows past the clip's length. Events and exit times need the
  // unrolled value, and sampling wraps it later through ClipTime.
  time += static_cast<double>(deltaTime) * m_controller->layers[layer].states[state].speed * speed;
  const AnimationClip* clip = m_controller->layers[layer].states[state].clip.Get();
  // Once a state is running, a negative speed moves its time back and no events fire.
  if (clip != nullptr && time > before) {
    AnimationEvents::FireBetween(*GetGameObject(), *clip, before, time,
                                 Loops(layer, state) ? WrapMode::Loop : WrapMode::ClampForever);
  }
}

// A delta of zero still samples and applies the pose, so the object shows its animated values
// while time stands still.
void Animator::Step(float deltaTime) {
  if (!EnsureStarted()) return;
  const AnimatorController& controller = *m_controller.Get();
  if (m_layers.size() != controller.layers.size()) {
    SetController(m_controller.Get());  // the controller changed shape: start over
    if (!EnsureStarted()) return;
  }
  // Every layer is advanced before the first one is sampled, so the pose is built after this
  // frame's events and transitions.
  for (int l = 0; l < LayerCount(); ++l) {
    LayerRun& run = m_layers[l];
    if (run.current < 0) continue;
    // Kept because AdvanceState overwrites the time, and CheckTransitions needs both values to
    // notice an exit time being passed.
    const double previous = run.time;
    AdvanceState(l, run.current, run.time, run.justEntered, deltaTime);
    // During a fade both states advance and fire events. Automatic transitions are not checked
    // until it ends, though Play and the cross-fade calls can still replace it.
    if (run.next >= 0) {
      AdvanceState(l, run.next, run.nextTime, run.nextJustEntered, deltaTime);
      run.elapsed += deltaTime;
      if (run.elapsed >= run.duration) {
        run.current = run.next;
        // The target keeps the time it reached during the fade, so its motion goes on without a
        // jump.
        run.time = run.nextTime;
        run.next = -1;
      }
    } else {
      CheckTransitions(l, previous);
    }
  }
  GameObject& root = *GetGameObject();
  for (int l = 0; l < LayerCount(); ++l) {
    LayerRun& run = m_layers[l];
    const float weight = l == 0 ? 1.0f : run.weight;
    if (run.current < 0 || weight <= 0.0f) continue;
    // The target's share rises linearly: 0.1 of 0.4 seconds gives 0.25, leaving 0.75 for the
    // current state. Outside a transition it is 0.
    const float blend =
        run.next >= 0 && run.duration > 0.0f ? std::clamp(run.elapsed / run.duration, 0.0f, 1.0f) : 0.0f;
    const auto sample = [&](int state, double time, float share) {
      AnimationClip* clip = controller.layers[l].states[state].clip.Get();
      if (clip == nullptr || share <= 0.0f) return;
      BoundClip& bound = run.bound[state];
      // Asked for again on each sample, since the clip's curves may have changed after
      // EnsureStarted bound them.
      bound.Bind(*clip, root, m_pose);
      // A looping state goes back and forth only if its clip asks for PingPong; the state's own
      // flag on other clips means a plain loop. States that do not loop hold their last values.
      const WrapMode mode = Loops(l, state)
                                ? (clip->wrapMode == WrapMode::PingPong ? WrapMode::PingPong : WrapMode::Loop)
                                : WrapMode::ClampForever;
      bound.Sample(ClipTime(static_cast<float>(time), clip->Length(), mode), share, false, m_pose);
    };
    sample(run.current, run.time, 1.0f - blend);
    if (run.next >= 0) sample(run.next, run.nextTime, blend);
    m_pose.FoldLayer(weight);
  }
  m_pose.Apply(true);
}

AnimatorStateInfo Animator::InfoOf(int layer, int state, double time) const {
  AnimatorStateInfo info;
  // A negative state means none is playing, or no transition is running, and yields the default
  // info.
  if (state < 0) return info;
  const AnimatorLayer& definition = m_controller->layers[layer];
  const AnimatorState& s = definition.states[state];
  info.fullPathHash = AnimatorStringToHash(definition.name + "." + s.name);
  info.shortNameHash = AnimatorStringToHash(s.name);
  info.tagHash = AnimatorStringToHash(s.tag);
  info.length = LengthOf(layer, state);
  // Not wrapped: 3 seconds into a 2 second clip gives 1.5, where the whole part counts finished
  // rounds.
  info.normalizedTime = info.length > 0.0f ? static_cast<float>(time / info.length) : 0.0f;
  info.speed = s.speed;
  info.loop = Loops(layer, state);
  return info;
}

AnimatorStateInfo Animator::GetCurrentAnimatorStateInfo(int layer) const {
  if (m_controller.Get() == nullptr || layer < 0 || layer >= LayerCount()) return {};
  return InfoOf(layer, m_layers[layer].current, m_layers[layer].time);
}

AnimatorStateInfo Animator::GetNextAnimatorStateInfo(int layer) const {
  if (m_controller.Get() == nullptr || layer < 0 || layer >= LayerCount()) return {};
  // Outside a transition next is -1, so callers get the default info.
  return InfoOf(layer, m_layers[layer].next, m_layers[layer].nextTime);
}

bool Animator::IsInTransition(int layer) const {
  return layer >= 0 && layer < LayerCount() && m_layers[layer].next >= 0;
}

int Animator::GetLayerIndex(std::string_view name) const {
  const AnimatorController* controller = m_controller.Get();
  if (controller == nullptr) return -1;
  // Reads the controller rather than the running layers, so names resolve even before the animator
  // has started.
  for (std::size_t l = 0; l < controller->layers.size(); ++l) {
    if (controller->layers[l].name == name) return static_cast<int>(l);
  }
  return -1;
}

float Animator::GetLayerWeight(int layer) const {
  return layer >= 0 && layer < LayerCount() ? (layer == 0 ? 1.0f : m_layers[layer].weight) : 0.0f;
}

void Animator::SetLayerWeight(int layer, float weight) {
  // The base layer is left out because it always counts in full, as GetLayerWeight and Step also
  // assume.
  if (layer > 0 && layer < LayerCount()) m_layers[layer].weight = std::clamp(weight, 0.0f, 1.0f);
}

void Animator::OnUpdate() {
  Step(Time::deltaTime());
}

}  // namespace Engine

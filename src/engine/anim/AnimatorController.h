#pragma once
// An animator controller: the parameters an animator keeps, and layers of states with clips joined by
// transitions. A transition leaves its state (or any state) when all its conditions hold and, with an exit
// time, once the state's normalised time reaches it; it blends into the next state over its duration
// (seconds with fixedDuration, else a share of the state it leaves). Layer 0 is the base; each further
// layer overrides the layers below by its weight. Main thread only.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Object.h"
#include "engine/anim/AnimationClip.h"

namespace Engine {

enum class AnimatorParameterType { Float = 1, Int = 3, Bool = 4, Trigger = 9 };
enum class AnimatorConditionMode { If = 1, IfNot = 2, Greater = 3, Less = 4, Equals = 6, NotEqual = 7 };

// Our name hash (32-bit FNV-1a of the UTF-8 bytes, as a signed number) for states, tags and parameters.
int AnimatorStringToHash(std::string_view name);

struct AnimatorParameter {
  std::string name;
  AnimatorParameterType type = AnimatorParameterType::Float;
  float defaultFloat = 0.0f;
  int defaultInt = 0;
  bool defaultBool = false;
};

struct AnimatorCondition {
  std::string parameter;
  AnimatorConditionMode mode = AnimatorConditionMode::If;
  float threshold = 0.0f;
};

struct AnimatorState {
  std::string name;
  Handle<AnimationClip> clip;
  float speed = 1.0f;
  std::string tag;
  // Whether the state repeats its clip; by default a clip whose wrap mode is Loop or PingPong does.
  bool loop = false;
};

struct AnimatorTransition {
  int from = -1;  // state index in its layer; -1 leaves any state
  int to = 0;
  std::vector<AnimatorCondition> conditions;
  bool hasExitTime = false;
  float exitTime = 1.0f;  // normalised time of the state it leaves
  float duration = 0.25f;
  bool fixedDuration = true;
  float offset = 0.0f;               // normalised start time in the next state
  bool canTransitionToSelf = false;  // for any-state transitions
};

struct AnimatorLayer {
  std::string name = "Base Layer";
  float defaultWeight = 1.0f;
  std::vector<AnimatorState> states;
  int defaultState = 0;
  std::vector<AnimatorTransition> transitions;

  int FindState(std::string_view stateName) const;
};

class AnimatorController final : public Object {
 public:
  const char* TypeName() const override { return "AnimatorController"; }
  static AnimatorController* Create(std::string name = "controller");

  std::vector<AnimatorParameter> parameters;
  std::vector<AnimatorLayer> layers;

  int FindParameter(std::string_view name) const;
  int FindParameter(int hash) const;
  // Every clip of every state, once each.
  std::vector<AnimationClip*> Clips() const;

 private:
  friend class Object;
  explicit AnimatorController(std::string name) : Object(std::move(name)) {}
};

}  // namespace Engine

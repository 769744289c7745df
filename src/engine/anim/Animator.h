#pragma once
// The state-machine animation component: it plays an animator controller's states on its object and
// children, keeps the controller's parameters, follows transitions as parameters and time allow, and blends
// the layers (layer 0 at full weight, each further layer over it by its weight).
//
// One frame, per layer: the current state's time (and the next state's, while a transition runs) moves by
// delta × state speed × animator speed; a finished transition makes the next state current; without a
// running transition the layer's transitions are checked in order (any-state ones first) and the first
// that holds starts, using up the triggers of its conditions. Then every layer is sampled and the pose
// written. A state's time counts seconds since it started; normalised time is that over its clip's length
// (a looping state's keeps growing: 2.5 is half way through the third loop). Main thread only.
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Component.h"
#include "engine/anim/AnimatorController.h"
#include "engine/anim/Pose.h"

namespace Engine {

struct AnimatorStateInfo {
  int fullPathHash = 0;   // hash of "Layer.State"
  int shortNameHash = 0;  // hash of "State"
  int tagHash = 0;
  float normalizedTime = 0.0f;
  float length = 0.0f;
  float speed = 1.0f;
  bool loop = false;

  bool IsName(std::string_view name) const;
  bool IsTag(std::string_view tag) const;
};

class Animator final : public Behaviour {
 public:
  const char* TypeName() const override { return "Animator"; }

  AnimatorController* GetController() const { return m_controller.Get(); }
  // Starts over from the controller's defaults.
  void SetController(AnimatorController* controller);
  float speed = 1.0f;

  // Makes the state current at once. Layer -1 finds the first layer with the state; a normalised time
  // below 0 continues the state if it is current already, else starts it at 0. False when unknown.
  bool Play(std::string_view state, int layer = -1,
            float normalizedTime = -std::numeric_limits<float>::infinity());
  // Blends into the state over a share of the current state's length, or over seconds.
  bool CrossFade(std::string_view state, float normalizedDuration, int layer = -1,
                 float normalizedOffset = 0.0f);
  bool CrossFadeInFixedTime(std::string_view state, float seconds, int layer = -1,
                            float normalizedOffset = 0.0f);

  // Parameters by name; setting an unknown one, or one of another type, is ignored. Getting one gives 0.
  void SetFloat(std::string_view name, float value);
  void SetInteger(std::string_view name, int value);
  void SetBool(std::string_view name, bool value);
  void SetTrigger(std::string_view name);
  void ResetTrigger(std::string_view name);
  float GetFloat(std::string_view name) const;
  int GetInteger(std::string_view name) const;
  bool GetBool(std::string_view name) const;

  AnimatorStateInfo GetCurrentAnimatorStateInfo(int layer) const;
  AnimatorStateInfo GetNextAnimatorStateInfo(int layer) const;
  bool IsInTransition(int layer) const;
  int LayerCount() const { return static_cast<int>(m_layers.size()); }
  int GetLayerIndex(std::string_view name) const;
  float GetLayerWeight(int layer) const;
  void SetLayerWeight(int layer, float weight);

  // Advances by `deltaTime` and writes the pose (the frame's update calls it with the frame's delta).
  void Step(float deltaTime);

  void OnUpdate() override;

 private:
  friend class Object;
  Animator() = default;

  struct LayerRun {
    int current = -1;
    double time = 0.0;
    int next = -1;
    double nextTime = 0.0;
    float elapsed = 0.0f;
    float duration = 0.0f;
    float weight = 1.0f;
    bool justEntered = true;
    bool nextJustEntered = true;
    std::vector<BoundClip> bound;  // per state
  };

  bool EnsureStarted();
  int FindLayerOf(std::string_view state, int layer) const;
  bool Conditions(const AnimatorTransition& transition) const;
  void UseTriggers(const AnimatorTransition& transition);
  void CheckTransitions(int layer, double previousTime);
  void BeginTransition(int layer, int to, float seconds, float normalizedOffset);
  void AdvanceState(int layer, int state, double& time, bool& justEntered, float deltaTime);
  float LengthOf(int layer, int state) const;
  bool Loops(int layer, int state) const;
  AnimatorStateInfo InfoOf(int layer, int state, double time) const;
  int Parameter(std::string_view name, AnimatorParameterType type) const;

  Handle<AnimatorController> m_controller;
  bool m_started = false;
  std::vector<float> m_values;  // one per parameter: floats as they are, ints, bools and triggers as numbers
  std::vector<LayerRun> m_layers;
  Pose m_pose;
};

}  // namespace Engine

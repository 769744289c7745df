#pragma once
// The values an animation or animator writes in one frame, gathered before they are written. Each slot is
// one property of one object; clips bound to a pose add weighted values to slots, layers fold them
// (a layer's weight blends it over the layers before it), and Apply writes every slot that got a value.
// Euler-angle and quaternion components of one transform are written together, as one rotation.
// Binding allocates; a frame of adding, folding and applying does not. Main thread only.
#include <string>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/GameObject.h"
#include "engine/anim/AnimatedProperties.h"
#include "engine/anim/AnimationClip.h"

namespace Engine {

class Pose {
 public:
  // The slot of (object at `path` under root, property); -1 when either is unknown.
  int Bind(GameObject& root, const std::string& path, const std::string& property);
  void Reset();  // forgets every slot

  // Adds a value with a weight to the current layer; additive values add on top of the layer's blend.
  void Add(int slot, float value, float weight) {
    Slot& s = m_slots[static_cast<std::size_t>(slot)];
    s.sum += value * weight;
    s.weight += weight;
  }
  void AddAdditive(int slot, float delta) { m_slots[static_cast<std::size_t>(slot)].additive += delta; }
  // Ends a layer: its blended values replace what earlier layers gave, in proportion to `weight`.
  void FoldLayer(float weight);
  // Writes every slot that got a value this frame, then starts the next frame. With writeDefaults, a slot
  // that got none goes back to the value its property had when it was bound (built-in properties only).
  void Apply(bool writeDefaults = false);

  std::size_t SlotCount() const { return m_slots.size(); }

 private:
  enum class Kind : unsigned char { Position, Scale, Euler, Rotation, Active, Custom };
  struct Target {
    Handle<GameObject> object;
    glm::vec3 euler{0.0f};
    glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
    int eulerMask = 0;
    int rotationMask = 0;
  };
  struct Slot {
    int target = 0;
    Kind kind = Kind::Position;
    int component = 0;
    const AnimatedProperties::Setter* custom = nullptr;
    std::string property;
    float sum = 0.0f;
    float weight = 0.0f;
    float additive = 0.0f;
    float result = 0.0f;
    float defaultValue = 0.0f;
    bool hasDefault = false;
    bool set = false;
  };

  int TargetOf(GameObject& object);

  std::vector<Target> m_targets;
  std::vector<Slot> m_slots;
};

// A clip's curves bound to the slots of one pose.
struct BoundClip {
  Handle<AnimationClip> clip;
  unsigned revision = 0;
  std::vector<int> slots;  // one per curve; -1 for a curve with nothing to drive

  // Binds again when the clip's curves changed since the last binding.
  void Bind(AnimationClip& source, GameObject& root, Pose& pose);
  // Adds the clip's values at `time` (already wrapped into the clip) with `weight`. Additive adds the
  // change from the clip's first frame instead.
  void Sample(float time, float weight, bool additive, Pose& pose) const;
};

// A play position turned into a time inside the clip, by the wrap mode.
float ClipTime(float time, float length, WrapMode mode);

}  // namespace Engine

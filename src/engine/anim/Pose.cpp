/*
 * Gathers animated values into slots and writes them to their objects in one pass. BoundClip::Bind
 * turns a clip's curves into slot indices, Sample adds weighted values to those slots, FoldLayer
 * merges a layer's sums into each slot's result, and Apply writes the results and clears the marks
 * for the next frame. FoldLayer has to follow the last Sample of a layer, since Apply reads only
 * folded results. Rotation parts wait on their target until the slots have been visited, so that
 * they can be joined into one quaternion.
 */
#include "engine/anim/Pose.h"

#include <algorithm>
#include <cmath>

namespace Engine {

namespace {

struct BuiltIn {
  const char* name;
  int kind;  // Pose::Kind as int
  int component;
};

}  // namespace

// Slots of the same object share one target, which is what lets Apply join its separately animated
// rotation components.
int Pose::TargetOf(GameObject& object) {
  for (std::size_t i = 0; i < m_targets.size(); ++i) {
    if (m_targets[i].object.Get() == &object) return static_cast<int>(i);
  }
  m_targets.push_back(Target{Handle<GameObject>(&object)});
  return static_cast<int>(m_targets.size() - 1);
}

int Pose::Bind(GameObject& root, const std::string& path, const std::string& property) {
  GameObject* object = &root;
  if (!path.empty()) {
    Transform* found = root.GetTransform()->Find(path);
    if (found == nullptr) return -1;
    object = found->GetGameObject();
  }
  static const BuiltIn kBuiltIn[] = {
      {"localPosition.x", 0, 0},    {"localPosition.y", 0, 1},
      {"localPosition.z", 0, 2},    {"localScale.x", 1, 0},
      {"localScale.y", 1, 1},       {"localScale.z", 1, 2},
      {"localEulerAngles.x", 2, 0}, {"localEulerAngles.y", 2, 1},
      {"localEulerAngles.z", 2, 2}, {"localRotation.x", 3, 0},
      {"localRotation.y", 3, 1},    {"localRotation.z", 3, 2},
      {"localRotation.w", 3, 3},    {"active", 4, 0},
  };
  Slot slot;
  slot.property = property;
  // Built-in names are tried first, so a custom property with the same name is not reached.
  const auto builtIn = std::find_if(std::begin(kBuiltIn), std::end(kBuiltIn),
                                    [&](const BuiltIn& b) { return property == b.name; });
  if (builtIn != std::end(kBuiltIn)) {
    slot.kind = static_cast<Kind>(builtIn->kind);
    slot.component = builtIn->component;
  } else if (const AnimatedProperties::Setter* custom = AnimatedProperties::Find(property)) {
    slot.kind = Kind::Custom;
    slot.custom = custom;
  } else {
    return -1;
  }
  slot.target = TargetOf(*object);
  const Transform* transform = object->GetTransform();
  slot.hasDefault = slot.kind != Kind::Custom;
  switch (slot.kind) {
    case Kind::Position:
      slot.defaultValue = transform->localPosition[slot.component];
      break;
    case Kind::Scale:
      slot.defaultValue = transform->localScale[slot.component];
      break;
    case Kind::Euler:
      slot.defaultValue = transform->GetLocalEulerAngles()[slot.component];
      break;
    case Kind::Rotation:
      slot.defaultValue = transform->localRotation[slot.component];
      break;
    case Kind::Active:
      slot.defaultValue = object->ActiveSelf() ? 1.0f : 0.0f;
      break;
    case Kind::Custom:
      break;
  }
  // A slot that already drives this property of this object is reused, so that clips blend in the
  // same sums. The new slot is then dropped, and the default value read at the first binding
  // stands.
  for (std::size_t i = 0; i < m_slots.size(); ++i) {
    const Slot& existing = m_slots[i];
    if (existing.target == slot.target && existing.property == property) return static_cast<int>(i);
  }
  m_slots.push_back(std::move(slot));
  return static_cast<int>(m_slots.size() - 1);
}

void Pose::Reset() {
  m_targets.clear();
  m_slots.clear();
}

void Pose::FoldLayer(float weight) {
  for (Slot& slot : m_slots) {
    if (slot.weight > 0.0f || slot.additive != 0.0f) {
      // A sum of 6 with weight 2 gives 3; folded at layer weight 0.5 over an earlier result of 1
      // it becomes 2. A slot with only additive values builds on the earlier result, or on 0 if
      // there is none. The first layer to reach a slot sets it outright, whatever the layer's
      // weight.
      const float value =
          (slot.weight > 0.0f ? slot.sum / slot.weight : (slot.set ? slot.result : 0.0f)) + slot.additive;
      slot.result = slot.set ? slot.result + (value - slot.result) * weight : value;
      slot.set = true;
    }
    slot.sum = slot.weight = slot.additive = 0.0f;
  }
}

void Pose::Apply(bool writeDefaults) {
  for (Slot& slot : m_slots) {
    if (!slot.set) {
      if (!writeDefaults || !slot.hasDefault) continue;
      slot.result = slot.defaultValue;
    }
    // Cleared before the object is looked up, so a slot whose object is gone carries no mark into
    // the next frame.
    slot.set = false;
    Target& target = m_targets[static_cast<std::size_t>(slot.target)];
    GameObject* object = target.object.Get();
    if (object == nullptr) continue;
    Transform* transform = object->GetTransform();
    switch (slot.kind) {
      case Kind::Position:
        transform->localPosition[slot.component] = slot.result;
        break;
      case Kind::Scale:
        transform->localScale[slot.component] = slot.result;
        break;
      case Kind::Euler:
        target.euler[slot.component] = slot.result;
        // Bits 1, 2 and 4 stand for x, y and z, so a mask of 7 means that all three angles were
        // driven.
        target.eulerMask |= 1 << slot.component;
        break;
      case Kind::Rotation:
        target.rotation[slot.component] = slot.result;
        target.rotationMask |= 1 << slot.component;
        break;
      case Kind::Active:
        object->SetActive(slot.result > 0.5f);
        break;
      case Kind::Custom:
        (*slot.custom)(*object, slot.result);
        break;
    }
  }
  for (Target& target : m_targets) {
    if (target.eulerMask == 0 && target.rotationMask == 0) continue;
    GameObject* object = target.object.Get();
    if (object != nullptr) {
      Transform* transform = object->GetTransform();
      if (target.eulerMask != 0) {
        glm::vec3 euler = target.eulerMask == 7 ? target.euler : transform->GetLocalEulerAngles();
        for (int i = 0; i < 3; ++i) {
          if ((target.eulerMask & (1 << i)) != 0) euler[i] = target.euler[i];
        }
        transform->localRotation = glm::quat(glm::radians(euler));
      }
      // Quaternion components go over the rotation just made from Euler angles, and components
      // without a slot keep their current value.
      if (target.rotationMask != 0) {
        glm::quat rotation = transform->localRotation;
        for (int i = 0; i < 4; ++i) {
          if ((target.rotationMask & (1 << i)) != 0) rotation[i] = target.rotation[i];
        }
        // Components blended one by one seldom keep unit length. A quaternion close to zero has no
        // direction to normalise, so the rotation is left as it was.
        const float length = glm::length(rotation);
        if (length > 1e-6f) transform->localRotation = rotation / length;
      }
    }
    target.eulerMask = target.rotationMask = 0;
  }
}

void BoundClip::Bind(AnimationClip& source, GameObject& root, Pose& pose) {
  // Only the clip and its revision are compared. After Pose::Reset, or for another root, the old
  // indices would be kept, so the binding has to be replaced together with the pose.
  if (clip.Get() == &source && revision == source.Revision()) return;
  clip = Handle<AnimationClip>(&source);
  revision = source.Revision();
  slots.clear();
  for (const ClipCurve& curve : source.Curves()) slots.push_back(pose.Bind(root, curve.path, curve.property));
}

void BoundClip::Sample(float time, float weight, bool additive, Pose& pose) const {
  const AnimationClip* source = clip.Get();
  if (source == nullptr || weight <= 0.0f) return;
  const auto& curves = source->Curves();
  // The curves may have changed in number since the last Bind; the smaller count keeps both
  // indices in range.
  const std::size_t count = std::min(curves.size(), slots.size());
  for (std::size_t i = 0; i < count; ++i) {
    const int slot = slots[i];
    if (slot < 0) continue;
    const AnimationCurve& curve = curves[i].curve;
    if (additive) {
      // A curve that starts at 2 and now reads 5 adds 1.5 at weight 0.5.
      pose.AddAdditive(slot, (curve.Evaluate(time) - curve.Evaluate(curve.StartTime())) * weight);
    } else {
      pose.Add(slot, curve.Evaluate(time), weight);
    }
  }
}

float ClipTime(float time, float length, WrapMode mode) {
  if (length <= 0.0f) return 0.0f;
  return WrapTime(time, 0.0f, length, mode);
}

}  // namespace Engine

#pragma once
// The position of a scene object in its hierarchy: local position, rotation and scale relative to the
// parent, children in order. World values are derived from the parents on every read. A derived kind (the
// UI's rectangular transform) replaces an object's transform when it is added: GameObject::AddComponent.
#include <string_view>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/Component.h"

namespace Engine {

class Transform : public Component {
 public:
  const char* TypeName() const override { return "Transform"; }

  Transform* GetParent() const { return m_parent; }
  // Re-parents; with worldPositionStays the world position, rotation and scale are kept.
  void SetParent(Transform* parent, bool worldPositionStays = true);
  Transform* GetRoot();
  bool IsChildOf(const Transform* ancestor) const;

  int ChildCount() const { return static_cast<int>(m_children.size()); }
  Transform* GetChild(int index) const;  // null outside 0 .. ChildCount()-1
  const std::vector<Transform*>& Children() const { return m_children; }
  int GetSiblingIndex() const;
  void SetSiblingIndex(int index);
  // A descendant by "child/grandchild" path, inactive ones included; null if none.
  Transform* Find(std::string_view path) const;

  glm::vec3 localPosition{0.0f};
  glm::quat localRotation{1.0f, 0.0f, 0.0f, 0.0f};
  glm::vec3 localScale{1.0f};

  // Translation, rotation and scale relative to the parent.
  glm::mat4 LocalMatrix() const;
  glm::mat4 LocalToWorldMatrix() const;
  glm::vec3 GetPosition() const;
  void SetPosition(const glm::vec3& position);
  glm::quat GetRotation() const;
  void SetRotation(const glm::quat& rotation);
  glm::vec3 GetLossyScale() const;
  // Euler angles in degrees: the rotation turns about z first, then x, then y (yaw outermost); read back,
  // each lies in [0, 360) and the pitch (x) comes from its sine, so a view tilted slightly up reads 350.
  static glm::quat EulerToRotation(const glm::vec3& degrees);
  static glm::vec3 RotationToEuler(const glm::quat& rotation);
  glm::vec3 GetEulerAngles() const;  // degrees
  void SetEulerAngles(const glm::vec3& degrees);
  glm::vec3 GetLocalEulerAngles() const;  // degrees
  void SetLocalEulerAngles(const glm::vec3& degrees);

  glm::vec3 Forward() const;
  glm::vec3 Right() const;
  glm::vec3 Up() const;
  glm::vec3 TransformPoint(const glm::vec3& point) const;
  glm::vec3 InverseTransformPoint(const glm::vec3& point) const;
  glm::vec3 TransformDirection(const glm::vec3& direction) const;
  void LookAt(const glm::vec3& target, const glm::vec3& worldUp = {0.0f, 1.0f, 0.0f});
  void Translate(const glm::vec3& offset);     // in world space
  void Rotate(const glm::vec3& eulerDegrees);  // about the local axes

 protected:
  Transform() = default;
  void OnObjectDestroy() override;
  // Called after the parent changed (SetParent, or this transform took another's place).
  virtual void OnParentChanged() {}

 private:
  friend class Object;
  friend class GameObject;
  // Takes `old`'s place in the hierarchy: its local values, parent slot and children.
  void TakePlaceOf(Transform& old);

  Transform* m_parent = nullptr;
  std::vector<Transform*> m_children;
};

}  // namespace Engine

/*
 * Maintains the parent and child links of the scene graph and converts between local and world
 * space. Only the local position, rotation and scale are stored; world values are computed on each
 * call by walking up the parents, so a local change shows at once in all descendants. World
 * setters go the other way, expressing the value in the parent's space. Links run both ways and
 * must change together, and a parentless object is listed in its scene's roots instead.
 */
#include "engine/Transform.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtx/quaternion.hpp>

#include "engine/GameObject.h"
#include "engine/Scene.h"
#include "engine/SceneInternal.h"

namespace Engine {

void Transform::SetParent(Transform* parent, bool worldPositionStays) {
  // Refusing a descendant as parent keeps the graph free of cycles, which would make GetRoot and
  // the recursive world getters run forever.
  if (parent == m_parent || parent == this || (parent != nullptr && parent->IsChildOf(this))) return;
  GameObject* object = GetGameObject();
  const bool wasActive = object->ActiveInHierarchy();
  // The world pose, active state and scene are read before the links change, since afterwards they
  // could reflect the new parent.
  const glm::vec3 worldPosition = GetPosition();
  const glm::quat worldRotation = GetRotation();
  const glm::vec3 worldScale = GetLossyScale();
  Scene* scene = object->GetScene();

  if (m_parent != nullptr) {
    std::erase(m_parent->m_children, this);
  } else if (object->m_scene != nullptr) {
    SceneInternal::RemoveRoot(object->m_scene, object);
  }
  m_parent = parent;
  if (parent != nullptr) {
    parent->m_children.push_back(this);
  } else {
    // A detached object becomes a root of the scene it was in; the active scene is used only if it
    // had none.
    SceneInternal::AddRoot(scene != nullptr ? scene : SceneManager::GetActiveScene(), object);
  }

  if (worldPositionStays) {
    SetPosition(worldPosition);
    SetRotation(worldRotation);
    const glm::vec3 parentScale = parent ? parent->GetLossyScale() : glm::vec3(1.0f);
    // Divides out the new parent's scale: world scale 4 under a parent of scale 2 gives local
    // scale 2. An axis with parent scale 0 gets 0, avoiding a division by zero.
    localScale = glm::vec3(parentScale.x != 0.0f ? worldScale.x / parentScale.x : 0.0f,
                           parentScale.y != 0.0f ? worldScale.y / parentScale.y : 0.0f,
                           parentScale.z != 0.0f ? worldScale.z / parentScale.z : 0.0f);
  }
  OnParentChanged();
  const bool isActive = object->ActiveInHierarchy();
  // Compares effective state before and after, so a move between two active parents propagates
  // nothing.
  if (wasActive != isActive) object->PropagateActive(isActive);
}

// Takes over the old transform's local pose, its slot among its siblings and its children. The old
// one is left without links, so its later destruction cannot detach anything from the tree.
void Transform::TakePlaceOf(Transform& old) {
  localPosition = old.localPosition;
  localRotation = old.localRotation;
  localScale = old.localScale;
  m_parent = old.m_parent;
  if (m_parent != nullptr) std::replace(m_parent->m_children.begin(), m_parent->m_children.end(), &old, this);
  m_children = std::move(old.m_children);
  for (Transform* child : m_children) child->m_parent = this;
  old.m_parent = nullptr;
  old.m_children.clear();
  OnParentChanged();
}

Transform* Transform::GetRoot() {
  Transform* root = this;
  while (root->m_parent != nullptr) root = root->m_parent;
  return root;
}

// Counts a transform as a child of itself, because the walk starts at this.
bool Transform::IsChildOf(const Transform* ancestor) const {
  for (const Transform* t = this; t != nullptr; t = t->m_parent) {
    if (t == ancestor) return true;
  }
  return false;
}

Transform* Transform::GetChild(int index) const {
  if (index < 0 || index >= ChildCount()) return nullptr;
  return m_children[static_cast<std::size_t>(index)];
}

int Transform::GetSiblingIndex() const {
  if (m_parent == nullptr) return 0;
  const auto& siblings = m_parent->m_children;
  return static_cast<int>(std::find(siblings.begin(), siblings.end(), this) - siblings.begin());
}

void Transform::SetSiblingIndex(int index) {
  if (m_parent == nullptr) return;
  auto& siblings = m_parent->m_children;
  std::erase(siblings, this);
  // Clamped after the removal, so the index is the final position: in a list of A, B, C, moving A
  // to 1 gives B, A, C, and moving it to 9 puts it last.
  index = std::clamp(index, 0, static_cast<int>(siblings.size()));
  siblings.insert(siblings.begin() + index, this);
}

// Walks one name per level and commits to the first live match without backtracking. An empty path
// returns this transform.
Transform* Transform::Find(std::string_view path) const {
  const Transform* current = this;
  while (!path.empty()) {
    const auto slash = path.find('/');
    const auto name = path.substr(0, slash);
    const Transform* next = nullptr;
    for (const Transform* child : current->m_children) {
      if (child->GetGameObject()->GetName() == name && !child->GetGameObject()->IsDestroyPending()) {
        next = child;
        break;
      }
    }
    if (next == nullptr) return nullptr;
    current = next;
    path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
  }
  return const_cast<Transform*>(current);
}

// Applies scale, then rotation, then translation: with scale 2, no rotation and position (5, 0,
// 0), the point (1, 0, 0) becomes (7, 0, 0).
glm::mat4 Transform::LocalMatrix() const {
  return glm::translate(glm::mat4(1.0f), localPosition) * glm::toMat4(localRotation) *
         glm::scale(glm::mat4(1.0f), localScale);
}

glm::mat4 Transform::LocalToWorldMatrix() const {
  const glm::mat4 local = LocalMatrix();
  return m_parent ? m_parent->LocalToWorldMatrix() * local : local;
}

glm::vec3 Transform::GetPosition() const {
  return m_parent ? m_parent->TransformPoint(localPosition) : localPosition;
}

void Transform::SetPosition(const glm::vec3& position) {
  localPosition = m_parent ? m_parent->InverseTransformPoint(position) : position;
}

glm::quat Transform::GetRotation() const {
  return m_parent ? m_parent->GetRotation() * localRotation : localRotation;
}

void Transform::SetRotation(const glm::quat& rotation) {
  localRotation = m_parent ? glm::inverse(m_parent->GetRotation()) * rotation : rotation;
}

// Multiplies scales axis by axis and ignores rotation, so it is approximate when a rotated child
// sits under a non-uniform scale.
glm::vec3 Transform::GetLossyScale() const {
  return m_parent ? m_parent->GetLossyScale() * localScale : localScale;
}

glm::quat Transform::EulerToRotation(const glm::vec3& degrees) {
  const glm::vec3 r = glm::radians(degrees);
  // The rightmost factor acts first: roll about z, then pitch about x, then yaw about y.
  // RotationToEuler relies on this order.
  return glm::angleAxis(r.y, glm::vec3(0, 1, 0)) * glm::angleAxis(r.x, glm::vec3(1, 0, 0)) *
         glm::angleAxis(r.z, glm::vec3(0, 0, 1));
}

// Angles come back in 0 up to but not including 360, and may differ from those set: (120, 0, 0)
// reads as (60, 180, 180), the same rotation.
glm::vec3 Transform::RotationToEuler(const glm::quat& rotation) {
  // m = Ry * Rx * Rz; glm indexes m[column][row].
  const glm::mat3 m = glm::mat3_cast(glm::normalize(rotation));
  // Rounding can push the element just past 1, where asin would return NaN.
  const float sinX = std::clamp(-m[2][1], -1.0f, 1.0f);
  float x = std::asin(sinX);
  float y = 0.0f;
  float z = 0.0f;
  // Yaw and roll are both read from terms multiplied by cos x, which vanish near 90 degrees of
  // pitch; the limit is about 89.7.
  if (std::abs(sinX) < 0.99999f) {
    y = std::atan2(m[2][0], m[2][2]);
    z = std::atan2(m[0][1], m[1][1]);
  } else {
    // Looking straight up or down: yaw and roll turn about the same axis; all of it goes to yaw.
    y = std::atan2(-m[0][2], m[0][0]);
  }
  auto wrap = [](float radians) {
    float degrees = std::fmod(glm::degrees(radians), 360.0f);
    if (degrees < 0.0f) degrees += 360.0f;
    // A tiny negative angle plus 360 can round to exactly 360, which is returned as 0.
    return degrees >= 360.0f ? 0.0f : degrees;
  };
  return {wrap(x), wrap(y), wrap(z)};
}

glm::vec3 Transform::GetEulerAngles() const {
  return RotationToEuler(GetRotation());
}
void Transform::SetEulerAngles(const glm::vec3& degrees) {
  SetRotation(EulerToRotation(degrees));
}
glm::vec3 Transform::GetLocalEulerAngles() const {
  return RotationToEuler(localRotation);
}
void Transform::SetLocalEulerAngles(const glm::vec3& degrees) {
  localRotation = EulerToRotation(degrees);
}

// Left-handed, y-up axes: forward is +z.
glm::vec3 Transform::Forward() const {
  return GetRotation() * glm::vec3(0.0f, 0.0f, 1.0f);
}
glm::vec3 Transform::Right() const {
  return GetRotation() * glm::vec3(1.0f, 0.0f, 0.0f);
}
glm::vec3 Transform::Up() const {
  return GetRotation() * glm::vec3(0.0f, 1.0f, 0.0f);
}

glm::vec3 Transform::TransformPoint(const glm::vec3& point) const {
  return glm::vec3(LocalToWorldMatrix() * glm::vec4(point, 1.0f));
}

glm::vec3 Transform::InverseTransformPoint(const glm::vec3& point) const {
  return glm::vec3(glm::inverse(LocalToWorldMatrix()) * glm::vec4(point, 1.0f));
}

// Uses rotation alone, so position and scale have no effect and the length is kept.
glm::vec3 Transform::TransformDirection(const glm::vec3& direction) const {
  return GetRotation() * direction;
}

void Transform::LookAt(const glm::vec3& target, const glm::vec3& worldUp) {
  const glm::vec3 direction = target - GetPosition();
  // A target closer than about one millionth of a unit gives no usable direction, so the rotation
  // stays as it was.
  if (glm::dot(direction, direction) < 1e-12f) return;
  const glm::vec3 forward = glm::normalize(direction);
  glm::vec3 right = glm::cross(worldUp, forward);
  // Looking along worldUp makes the cross product vanish, so +x serves as right. Looking straight
  // up with a +y worldUp then gives an up vector of (0, 0, -1).
  if (glm::dot(right, right) < 1e-12f) right = glm::vec3(1.0f, 0.0f, 0.0f);
  right = glm::normalize(right);
  const glm::vec3 up = glm::cross(forward, right);
  // The columns are where the x, y and z axes end up, matching Right, Up and Forward.
  SetRotation(glm::quat_cast(glm::mat3(right, up, forward)));
}

// The offset is in world space, whatever the rotation of this transform or its parents.
void Transform::Translate(const glm::vec3& offset) {
  SetPosition(GetPosition() + offset);
}

void Transform::Rotate(const glm::vec3& eulerDegrees) {
  // Multiplying on the right turns the object about its own current axes, not the parent's.
  localRotation = localRotation * EulerToRotation(eulerDegrees);
}

void Transform::OnObjectDestroy() {
  // Leaves the parent's list first, so the parent keeps no pointer to a destroyed child.
  if (m_parent != nullptr) std::erase(m_parent->m_children, this);
  m_parent = nullptr;
  Component::OnObjectDestroy();
}

}  // namespace Engine

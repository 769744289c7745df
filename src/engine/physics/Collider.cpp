/*
 * Keeps each collider's own values and passes their changes on to PhysicsWorld. Enabling adds the
 * collider to the world and disabling removes it; m_body exists only in between, so bounds and
 * Raycast give an empty answer without it. Shape setters store a corrected value first and then
 * call ShapeChanged, which has the world rebuild the shape from it.
 */
#include "engine/physics/Collider.h"

#include <algorithm>
#include <string>

#include "engine/Errors.h"
#include "engine/Transform.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/RayTests.h"

namespace Engine {

Collider::Collider() = default;

Collider::~Collider() {
  // The derived part is already destroyed here, so virtual calls made during Remove resolve to
  // Collider's own versions.
  if (m_body) PhysicsWorld::Instance().Remove(*this);
}

void Collider::SetIsTrigger(bool trigger) {
  // The flag is no part of the shape, so nothing is rebuilt.
  m_isTrigger = trigger;
}

void Collider::OnEnable() {
  PhysicsWorld::Instance().Add(*this);
}

void Collider::OnDisable() {
  PhysicsWorld::Instance().Remove(*this);
}

void Collider::ShapeChanged() {
  // Dropped before Rebuild, so the new shape cannot reuse a mesh made from the old values.
  if (m_body) m_body->unscaledMesh.reset();
  PhysicsWorld::Instance().Rebuild(*this);
}

Bounds Collider::bounds() const {
  if (!m_body) return {};
  btVector3 min;
  btVector3 max;
  // Reads the transform stored in the body without syncing first, unlike Raycast.
  m_body->object.getCollisionShape()->getAabb(m_body->object.getWorldTransform(), min, max);
  return Bounds::FromMinMax({min.x(), min.y(), min.z()}, {max.x(), max.y(), max.z()});
}

std::optional<RaycastHit> Collider::Raycast(const Ray& ray, float maxDistance) const {
  if (!m_body) return std::nullopt;
  PhysicsWorld::Instance().SyncForQuery();
  return PhysicsInternal::RayTestOne(m_body->object, ray, maxDistance);
}

void BoxCollider::SetCenter(const glm::vec3& center) {
  m_center = center;
  ShapeChanged();
}

void BoxCollider::SetSize(const glm::vec3& size) {
  // A size of (-2, 1, 3) is stored as (2, 1, 3).
  m_size = glm::abs(size);
  ShapeChanged();
}

void SphereCollider::SetCenter(const glm::vec3& center) {
  m_center = center;
  ShapeChanged();
}

void SphereCollider::SetRadius(float radius) {
  // Negative radii become 0, and so does NaN, because std::max keeps its first argument when the
  // comparison is false.
  m_radius = std::max(0.0f, radius);
  ShapeChanged();
}

void CapsuleCollider::SetCenter(const glm::vec3& center) {
  m_center = center;
  ShapeChanged();
}

void CapsuleCollider::SetRadius(float radius) {
  m_radius = std::max(0.0f, radius);
  ShapeChanged();
}

void CapsuleCollider::SetHeight(float height) {
  m_height = std::max(0.0f, height);
  ShapeChanged();
}

void CapsuleCollider::SetDirection(int axis) {
  m_direction = std::clamp(axis, 0, 2);
  ShapeChanged();
}

void MeshCollider::SetTriangles(std::vector<glm::vec3> vertices, std::vector<std::uint32_t> indices) {
  // Both checks run before anything is stored, so a throw leaves the previous mesh in place. Empty
  // lists pass.
  if (indices.size() % 3 != 0) {
    throw ArgumentError("MeshCollider.SetTriangles: " + std::to_string(indices.size()) +
                        " indices are not whole triangles");
  }
  for (std::uint32_t index : indices) {
    // With 4 vertices, 3 is the last valid index.
    if (index >= vertices.size()) {
      throw ArgumentError("MeshCollider.SetTriangles: index " + std::to_string(index) + " names no vertex (" +
                          std::to_string(vertices.size()) + " vertices)");
    }
  }
  m_vertices = std::move(vertices);
  m_indices = std::move(indices);
  ShapeChanged();
}

}  // namespace Engine

#pragma once
// Colliders: the shapes collision queries see. A collider takes part while it is enabled and its object is
// active in the hierarchy; its layer is its object's layer. The shape is placed by the object's transform
// (position, rotation and the absolute lossy scale); transform moves reach the queries as
// PhysicsQueries::SyncTransforms says, while changes of a collider's own values (size, radius, trigger,
// mesh) take effect at once. Main thread only.
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include <glm/glm.hpp>

#include "engine/Component.h"
#include "engine/physics/PhysicsTypes.h"

namespace Engine {

namespace PhysicsInternal {
struct Body;
}

class Collider : public Behaviour {
 public:
  ~Collider() override;
  const char* TypeName() const override { return "Collider"; }

  bool isTrigger() const { return m_isTrigger; }
  void SetIsTrigger(bool trigger);

  // The world-space box around the shape as the queries see it now (empty while not taking part).
  Bounds bounds() const;
  // This collider alone, whatever its layer or trigger flag: the nearest hit within maxDistance.
  std::optional<RaycastHit> Raycast(const Ray& ray, float maxDistance) const;

 protected:
  Collider();
  // The shape's values changed: rebuild it in the world.
  void ShapeChanged();

  void OnEnable() override;
  void OnDisable() override;

 private:
  friend struct PhysicsInternal::Body;
  friend class PhysicsWorld;
  bool m_isTrigger = false;
  std::unique_ptr<PhysicsInternal::Body> m_body;  // present while taking part
};

class BoxCollider final : public Collider {
 public:
  const char* TypeName() const override { return "BoxCollider"; }
  glm::vec3 center() const { return m_center; }
  void SetCenter(const glm::vec3& center);
  glm::vec3 size() const { return m_size; }
  void SetSize(const glm::vec3& size);

 private:
  friend class Object;
  BoxCollider() = default;
  glm::vec3 m_center{0.0f};
  glm::vec3 m_size{1.0f};
};

class SphereCollider final : public Collider {
 public:
  const char* TypeName() const override { return "SphereCollider"; }
  glm::vec3 center() const { return m_center; }
  void SetCenter(const glm::vec3& center);
  float radius() const { return m_radius; }
  void SetRadius(float radius);

 private:
  friend class Object;
  SphereCollider() = default;
  glm::vec3 m_center{0.0f};
  float m_radius = 0.5f;
};

// A cylinder with half-sphere caps along one local axis (0 x, 1 y, 2 z); height counts the caps.
class CapsuleCollider final : public Collider {
 public:
  const char* TypeName() const override { return "CapsuleCollider"; }
  glm::vec3 center() const { return m_center; }
  void SetCenter(const glm::vec3& center);
  float radius() const { return m_radius; }
  void SetRadius(float radius);
  float height() const { return m_height; }
  void SetHeight(float height);
  int direction() const { return m_direction; }
  void SetDirection(int axis);  // clamped to 0..2

 private:
  friend class Object;
  CapsuleCollider() = default;
  glm::vec3 m_center{0.0f};
  float m_radius = 0.5f;
  float m_height = 2.0f;
  int m_direction = 1;
};

// Triangles in the object's local space; a hit reports the index of the triangle (indices / 3).
class MeshCollider final : public Collider {
 public:
  const char* TypeName() const override { return "MeshCollider"; }
  // Every index must name a vertex and their count must be a multiple of three (InvalidArgumentError).
  void SetTriangles(std::vector<glm::vec3> vertices, std::vector<std::uint32_t> indices);
  const std::vector<glm::vec3>& vertices() const { return m_vertices; }
  const std::vector<std::uint32_t>& indices() const { return m_indices; }

 private:
  friend class Object;
  MeshCollider() = default;
  std::vector<glm::vec3> m_vertices;
  std::vector<std::uint32_t> m_indices;
};

}  // namespace Engine

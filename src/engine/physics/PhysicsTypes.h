#pragma once
// The value types of collision queries: rays (3D and 2D), planes, axis-aligned bounds, layer masks and the
// result of a hit. Plain copies, usable on any thread.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>

#include "engine/Object.h"

namespace Engine {

class Collider;
class Transform;

// A half-line from an origin along a unit direction (a zero direction stays zero).
struct Ray {
  Ray() = default;
  Ray(const glm::vec3& origin, const glm::vec3& direction);
  glm::vec3 origin{0.0f};
  glm::vec3 direction{0.0f, 0.0f, 1.0f};
  glm::vec3 GetPoint(float distance) const { return origin + direction * distance; }
  bool operator==(const Ray&) const = default;
};

struct Ray2D {
  Ray2D() = default;
  Ray2D(const glm::vec2& origin, const glm::vec2& direction);
  glm::vec2 origin{0.0f};
  glm::vec2 direction{1.0f, 0.0f};
  glm::vec2 GetPoint(float distance) const { return origin + direction * distance; }
  bool operator==(const Ray2D&) const = default;
};

// The points p with dot(normal, p) + distance == 0; normal has unit length.
struct Plane {
  Plane() = default;
  Plane(const glm::vec3& normal, float distance);
  Plane(const glm::vec3& normal, const glm::vec3& point);
  Plane(const glm::vec3& a, const glm::vec3& b, const glm::vec3& c);  // clockwise seen from the normal's side

  glm::vec3 normal{0.0f, 1.0f, 0.0f};
  float distance = 0.0f;

  float GetDistanceToPoint(const glm::vec3& point) const { return glm::dot(normal, point) + distance; }
  bool GetSide(const glm::vec3& point) const { return GetDistanceToPoint(point) > 0.0f; }
  bool SameSide(const glm::vec3& a, const glm::vec3& b) const;
  glm::vec3 ClosestPointOnPlane(const glm::vec3& point) const;
  Plane Flipped() const { return Plane(-normal, -distance); }
  // The distance along the ray to the plane, when it meets it in front of the origin.
  std::optional<float> Raycast(const Ray& ray) const;
  bool operator==(const Plane&) const = default;
};

// An axis-aligned box by centre and half size.
struct Bounds {
  Bounds() = default;
  Bounds(const glm::vec3& middle, const glm::vec3& size) : center(middle), extents(size * 0.5f) {}
  static Bounds FromMinMax(const glm::vec3& min, const glm::vec3& max);

  glm::vec3 center{0.0f};
  glm::vec3 extents{0.0f};

  glm::vec3 Size() const { return extents * 2.0f; }
  void SetSize(const glm::vec3& size) { extents = size * 0.5f; }
  glm::vec3 Min() const { return center - extents; }
  glm::vec3 Max() const { return center + extents; }
  void SetMinMax(const glm::vec3& min, const glm::vec3& max);

  bool Contains(const glm::vec3& point) const;
  bool Intersects(const Bounds& other) const;
  void Encapsulate(const glm::vec3& point);
  void Encapsulate(const Bounds& other);
  void Expand(float amount) { extents += glm::vec3(amount * 0.5f); }
  glm::vec3 ClosestPoint(const glm::vec3& point) const;
  float SqrDistance(const glm::vec3& point) const;
  // The distance along the ray to the box's surface (0 from inside), when it meets it.
  std::optional<float> IntersectRay(const Ray& ray) const;
  bool operator==(const Bounds&) const = default;
};

// Thirty-two layers, named by the project; a mask has one bit per layer.
struct LayerMask {
  std::uint32_t value = 0;

  static constexpr int kLayerCount = 32;
  static constexpr int kIgnoreRaycastLayer = 2;
  // Every layer but "Ignore Raycast": what queries see by default.
  static constexpr std::uint32_t kDefaultRaycastLayers = ~(1u << kIgnoreRaycastLayer);
  static constexpr std::uint32_t kAllLayers = ~0u;

  // -1 for an unknown name.
  static int NameToLayer(std::string_view name);
  // Empty for an unnamed layer or one outside 0..31.
  static std::string LayerToName(int layer);
  // The mask of the named layers; unknown names add nothing.
  static std::uint32_t GetMask(const std::vector<std::string>& names);
  // Names a user layer (8..31); the built-in ones (Default, TransparentFX, Ignore Raycast, Water, UI) stay.
  static void SetLayerName(int layer, std::string name);
  // Back to the built-in names only (test isolation).
  static void ResetNames();
};

// What a query found: the collider, the point and surface normal in world space, the distance along the
// ray (or sweep) and, for a mesh collider, the index of the triangle.
struct RaycastHit {
  Handle<Collider> collider;
  glm::vec3 point{0.0f};
  glm::vec3 normal{0.0f};
  float distance = 0.0f;
  int triangleIndex = -1;
  Transform* GetTransform() const;  // the collider's transform; null once it is gone
};

// Whether a query sees trigger colliders: as Physics::queriesHitTriggers says, never, or always.
enum class QueryTriggerInteraction { UseGlobal, Ignore, Collide };

}  // namespace Engine

/*
 * Does the geometry behind the query value types and keeps the table of layer names. Directions
 * and normals are brought to unit length on construction, which is what lets the later dot
 * products be read directly as distances. The fields stay public, so code that writes a direction
 * or normal itself must keep it unit length. Bounds stores centre and half size, and its growing
 * operations all go through SetMinMax. The layer functions share one process-wide table that
 * starts with the built-in names.
 */
#include "engine/physics/PhysicsTypes.h"

#include <algorithm>
#include <array>
#include <limits>

#include "engine/physics/Collider.h"

namespace Engine {

namespace {

// Lengths under 1e-12 give the zero vector, since dividing by zero would fill the result with NaN.
// For example (3, 0, 4) has length 5 and becomes (0.6, 0, 0.8).
template <class V>
V UnitOrZero(const V& v) {
  const float length = glm::length(v);
  return length < 1e-12f ? V(0.0f) : v / length;
}

// Slots not set here, such as 3, 6 and 7, stay empty strings, which the lookups treat as unnamed.
std::array<std::string, LayerMask::kLayerCount> BuiltInNames() {
  std::array<std::string, LayerMask::kLayerCount> names;
  names[0] = "Default";
  names[1] = "TransparentFX";
  names[2] = "Ignore Raycast";
  names[4] = "Water";
  names[5] = "UI";
  return names;
}

// Built on first call, so the table is ready even when another static initialiser asks for a
// layer.
std::array<std::string, LayerMask::kLayerCount>& LayerNames() {
  static std::array<std::string, LayerMask::kLayerCount> names = BuiltInNames();
  return names;
}

}  // namespace

Ray::Ray(const glm::vec3& o, const glm::vec3& d) : origin(o), direction(UnitOrZero(d)) {}

Ray2D::Ray2D(const glm::vec2& o, const glm::vec2& d) : origin(o), direction(UnitOrZero(d)) {}

Plane::Plane(const glm::vec3& n, float d) : normal(UnitOrZero(n)), distance(d) {}

// Solves dot(normal, point) + distance == 0 for distance. Normal (0, 2, 0) through (5, 3, 1) gives
// normal (0, 1, 0) and distance -3.
Plane::Plane(const glm::vec3& n, const glm::vec3& point)
    : normal(UnitOrZero(n)), distance(-glm::dot(UnitOrZero(n), point)) {}

// With a at the origin, b = (0, 0, 1) and c = (1, 0, 0) the cross product is (0, 1, 0). Points on
// one line give a zero normal, and Raycast then finds nothing.
Plane::Plane(const glm::vec3& a, const glm::vec3& b, const glm::vec3& c)
    : Plane(glm::cross(b - a, c - a), a) {}

bool Plane::SameSide(const glm::vec3& a, const glm::vec3& b) const {
  const float da = GetDistanceToPoint(a);
  const float db = GetDistanceToPoint(b);
  // A point exactly on the plane counts with the negative side, matching GetSide.
  return (da > 0.0f && db > 0.0f) || (da <= 0.0f && db <= 0.0f);
}

glm::vec3 Plane::ClosestPointOnPlane(const glm::vec3& point) const {
  return point - normal * GetDistanceToPoint(point);
}

std::optional<float> Plane::Raycast(const Ray& ray) const {
  const float facing = glm::dot(ray.direction, normal);
  if (std::abs(facing) < 1e-12f) return std::nullopt;  // parallel: never meets it
  // Works from either side: from (0, 5, 0) straight down onto the plane y = 0, facing is -1 and
  // enter is -5 / -1 = 5. Pointing up gives -5, which is behind the origin.
  const float enter = -GetDistanceToPoint(ray.origin) / facing;
  if (enter < 0.0f) return std::nullopt;
  return enter;
}

Bounds Bounds::FromMinMax(const glm::vec3& min, const glm::vec3& max) {
  Bounds bounds;
  bounds.SetMinMax(min, max);
  return bounds;
}

void Bounds::SetMinMax(const glm::vec3& min, const glm::vec3& max) {
  // The centre is derived from the new extents, so they are set first. Corners (0, 0, 0) and (2,
  // 4, 6) give extents and centre (1, 2, 3).
  extents = (max - min) * 0.5f;
  center = min + extents;
}

bool Bounds::Contains(const glm::vec3& point) const {
  // Points on the faces count as inside.
  return glm::all(glm::lessThanEqual(Min(), point)) && glm::all(glm::lessThanEqual(point, Max()));
}

bool Bounds::Intersects(const Bounds& other) const {
  return glm::all(glm::lessThanEqual(Min(), other.Max())) && glm::all(glm::lessThanEqual(other.Min(), Max()));
}

void Bounds::Encapsulate(const glm::vec3& point) {
  // Both corners are worked out from the old box before SetMinMax writes anything. A default
  // Bounds is a point at the origin, so growing one keeps the origin inside.
  SetMinMax(glm::min(Min(), point), glm::max(Max(), point));
}

void Bounds::Encapsulate(const Bounds& other) {
  SetMinMax(glm::min(Min(), other.Min()), glm::max(Max(), other.Max()));
}

glm::vec3 Bounds::ClosestPoint(const glm::vec3& point) const {
  return glm::clamp(point, Min(), Max());
}

float Bounds::SqrDistance(const glm::vec3& point) const {
  const glm::vec3 offset = point - ClosestPoint(point);
  return glm::dot(offset, offset);
}

// Slabs: the ray is inside the box between the largest entry and the smallest exit over the three axes.
std::optional<float> Bounds::IntersectRay(const Ray& ray) const {
  // Starting at 0 cuts off the part behind the origin: a start inside returns 0, and a box wholly
  // behind ends with exit below enter.
  float enter = 0.0f;
  float exit = std::numeric_limits<float>::infinity();
  const glm::vec3 min = Min();
  const glm::vec3 max = Max();
  for (int axis = 0; axis < 3; ++axis) {
    const float d = ray.direction[axis];
    const float o = ray.origin[axis];
    // A ray parallel to this slab can't be divided by d; it either lies within the slab all along
    // or misses the box.
    if (std::abs(d) < 1e-12f) {
      if (o < min[axis] || o > max[axis]) return std::nullopt;
      continue;
    }
    float t0 = (min[axis] - o) / d;
    float t1 = (max[axis] - o) / d;
    // A negative direction meets the max face first. For a box from -1 to 1 on x and an origin at
    // x = 5 heading to -x, 6 and 4 become entry 4 and exit 6.
    if (t0 > t1) std::swap(t0, t1);
    enter = std::max(enter, t0);
    exit = std::min(exit, t1);
    if (enter > exit) return std::nullopt;
  }
  return enter;
}

int LayerMask::NameToLayer(std::string_view name) {
  const auto& names = LayerNames();
  for (int layer = 0; layer < kLayerCount; ++layer) {
    // Skipping empty slots stops an empty name from matching an unnamed layer. If two layers share
    // a name, the lowest index wins.
    if (!names[layer].empty() && names[layer] == name) return layer;
  }
  return -1;
}

std::string LayerMask::LayerToName(int layer) {
  if (layer < 0 || layer >= kLayerCount) return {};
  return LayerNames()[layer];
}

std::uint32_t LayerMask::GetMask(const std::vector<std::string>& names) {
  std::uint32_t mask = 0;
  for (const std::string& name : names) {
    const int layer = NameToLayer(name);
    // The check matters because shifting by -1 is undefined. "Default" and "Water" give 1 | 16 =
    // 17.
    if (layer >= 0) mask |= 1u << layer;
  }
  return mask;
}

void LayerMask::SetLayerName(int layer, std::string name) {
  // Out-of-range and built-in layers are ignored silently. Setting an empty name makes a user
  // layer unnamed again.
  if (layer < 8 || layer >= kLayerCount) return;
  LayerNames()[layer] = std::move(name);
}

void LayerMask::ResetNames() {
  LayerNames() = BuiltInNames();
}

Transform* RaycastHit::GetTransform() const {
  Collider* owner = collider.Get();
  return owner != nullptr ? owner->GetTransform() : nullptr;
}

}  // namespace Engine

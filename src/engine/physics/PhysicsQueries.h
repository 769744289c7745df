#pragma once
// Collision queries against every collider taking part (Collider.h). Hits are in world space; distances
// are along the ray from its origin. A ray or sweep that starts inside a shape does not report that shape.
//
// When moved colliders are seen: with Physics::autoSyncTransforms() on, every query first brings the
// colliders up to their transforms; with it off (the host's setting), that happens once per frame, before
// the behaviours' updates, and on SyncTransforms(). Main thread only.
#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

#include "engine/physics/PhysicsTypes.h"

namespace Engine {

class PhysicsQueries {
 public:
  static constexpr float kInfinity = std::numeric_limits<float>::infinity();

  // The nearest hit within maxDistance on a layer of the mask.
  static std::optional<RaycastHit> Raycast(
      const Ray& ray, float maxDistance = kInfinity,
      std::uint32_t layerMask = LayerMask::kDefaultRaycastLayers,
      QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
  // One hit per collider met (its nearest), nearest first.
  static std::vector<RaycastHit> RaycastAll(
      const Ray& ray, float maxDistance = kInfinity,
      std::uint32_t layerMask = LayerMask::kDefaultRaycastLayers,
      QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
  // A sphere of the radius swept along the ray: the first collider it touches.
  static std::optional<RaycastHit> SphereCast(
      const Ray& ray, float radius, float maxDistance = kInfinity,
      std::uint32_t layerMask = LayerMask::kDefaultRaycastLayers,
      QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
  // Every collider touching or inside the sphere, in no particular order.
  static std::vector<Handle<Collider>> OverlapSphere(
      const glm::vec3& center, float radius, std::uint32_t layerMask = LayerMask::kAllLayers,
      QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);

  // Brings every collider up to its transform now.
  static void SyncTransforms();

  // Whether queries that use the global setting see trigger colliders (default true).
  static bool queriesHitTriggers() { return s_queriesHitTriggers; }
  static void SetQueriesHitTriggers(bool value) { s_queriesHitTriggers = value; }

  // Colliders taking part (tests, benchmarks).
  static int ColliderCount();

 private:
  static inline bool s_queriesHitTriggers = true;
};

}  // namespace Engine

#pragma once
// Ray and sweep tests on the Bullet world, turned into RaycastHit values. Private to the physics folder.
#include <cstdint>
#include <optional>
#include <vector>

#include <btBulletCollisionCommon.h>

#include "engine/physics/PhysicsTypes.h"

namespace Engine::PhysicsInternal {

// Which colliders a query sees.
struct QueryFilter {
  std::uint32_t layerMask = LayerMask::kDefaultRaycastLayers;
  bool hitTriggers = true;
  bool Accepts(const btCollisionObject& object) const;
};

QueryFilter MakeFilter(std::uint32_t layerMask, QueryTriggerInteraction triggers);

// The nearest hit of every collider the filter accepts (all) or the nearest one overall.
std::vector<RaycastHit> RayTestWorld(btCollisionWorld& world, const Ray& ray, float maxDistance,
                                     const QueryFilter& filter, bool all);
std::optional<RaycastHit> RayTestOne(const btCollisionObject& object, const Ray& ray, float maxDistance);
std::optional<RaycastHit> SphereSweep(btCollisionWorld& world, const Ray& ray, float radius,
                                      float maxDistance, const QueryFilter& filter);
std::vector<Handle<Collider>> SphereOverlap(btCollisionWorld& world, const glm::vec3& center, float radius,
                                            const QueryFilter& filter);

}  // namespace Engine::PhysicsInternal

/*
 * Answers ray, sweep and overlap queries by handing them to the tests in PhysicsInternal. Each
 * query first lets the shared PhysicsWorld catch up with moved transforms, then packs the layer
 * mask and trigger choice into a filter and passes both on. The sync must come first, because the
 * tests read the poses and boxes stored in the Bullet world, not the transforms themselves.
 */
#include "engine/physics/PhysicsQueries.h"

#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/RayTests.h"

namespace Engine {

std::optional<RaycastHit> PhysicsQueries::Raycast(const Ray& ray, float maxDistance, std::uint32_t layerMask,
                                                  QueryTriggerInteraction triggers) {
  PhysicsWorld& world = PhysicsWorld::Instance();
  world.SyncForQuery();
  // The final false makes the test keep just the nearest hit overall, so the list holds at most
  // one entry and front() is the answer.
  std::vector<RaycastHit> hits = PhysicsInternal::RayTestWorld(
      world.World(), ray, maxDistance, PhysicsInternal::MakeFilter(layerMask, triggers), false);
  if (hits.empty()) return std::nullopt;
  return hits.front();
}

std::vector<RaycastHit> PhysicsQueries::RaycastAll(const Ray& ray, float maxDistance, std::uint32_t layerMask,
                                                   QueryTriggerInteraction triggers) {
  PhysicsWorld& world = PhysicsWorld::Instance();
  world.SyncForQuery();
  // The final true keeps one hit per collider, already sorted by distance; colliders at equal
  // distances come in no fixed order.
  return PhysicsInternal::RayTestWorld(world.World(), ray, maxDistance,
                                       PhysicsInternal::MakeFilter(layerMask, triggers), true);
}

std::optional<RaycastHit> PhysicsQueries::SphereCast(const Ray& ray, float radius, float maxDistance,
                                                     std::uint32_t layerMask,
                                                     QueryTriggerInteraction triggers) {
  PhysicsWorld& world = PhysicsWorld::Instance();
  world.SyncForQuery();
  return PhysicsInternal::SphereSweep(world.World(), ray, radius, maxDistance,
                                      PhysicsInternal::MakeFilter(layerMask, triggers));
}

std::vector<Handle<Collider>> PhysicsQueries::OverlapSphere(const glm::vec3& center, float radius,
                                                            std::uint32_t layerMask,
                                                            QueryTriggerInteraction triggers) {
  PhysicsWorld& world = PhysicsWorld::Instance();
  world.SyncForQuery();
  return PhysicsInternal::SphereOverlap(world.World(), center, radius,
                                        PhysicsInternal::MakeFilter(layerMask, triggers));
}

void PhysicsQueries::SyncTransforms() {
  // Goes straight to SyncAll, so it works even while automatic sync is off, when SyncForQuery
  // would do nothing.
  PhysicsWorld::Instance().SyncAll();
}

int PhysicsQueries::ColliderCount() {
  return PhysicsWorld::Instance().Count();
}

}  // namespace Engine

/*
 * Runs ray, sphere sweep and sphere overlap tests against Bullet and turns the results into engine
 * hits and handles. Bullet calls back into small collector classes: needsCollision applies the
 * QueryFilter to each candidate, and addSingleResult records what was met. Rays and sweeps become
 * segments of a finite length, and Bullet's hit fractions along the segment are multiplied by that
 * same length to give distances. Nothing here syncs transforms, so callers do that beforehand when
 * they need current poses.
 */
#include "engine/physics/RayTests.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "engine/GameObject.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsQueries.h"
#include "engine/physics/PhysicsWorld.h"

namespace Engine::PhysicsInternal {

namespace {

btVector3 ToBullet(const glm::vec3& v) {
  return {v.x, v.y, v.z};
}

glm::vec3 FromBullet(const btVector3& v) {
  return {v.x(), v.y(), v.z()};
}

// Relies on the user pointer that PhysicsWorld::Add stores; an object without one yields null.
Collider* OwnerOf(const btCollisionObject* object) {
  return static_cast<Collider*>(object->getUserPointer());
}

// Bullet works on a segment: an endless ray ends just past the farthest corner of the box around every
// collider, which keeps the hit fractions precise.
float SegmentLength(const Ray& ray, float maxDistance) {
  if (std::isfinite(maxDistance)) return maxDistance;
  btVector3 min;
  btVector3 max;
  // With no colliders a length of 0 makes the callers return early with no hit.
  if (!PhysicsWorld::Instance().WorldBounds(min, max)) return 0.0f;
  float farthest = 0.0f;
  for (int corner = 0; corner < 8; ++corner) {
    // The three low bits of corner pick min or max for x, y and z, so 0 to 7 visit all eight
    // corners.
    const glm::vec3 point((corner & 1) ? max.x() : min.x(), (corner & 2) ? max.y() : min.y(),
                          (corner & 4) ? max.z() : min.z());
    farthest = std::max(farthest, glm::distance(point, ray.origin));
  }
  // Seen from (0, 0, -10), a box from -1 to 1 on every axis has its farthest corner about 11.09
  // away, so the segment is about 12.09 long. The extra 1 keeps the end clear of the last surface.
  return farthest + 1.0f;
}

// Keeps the nearest hit of each collider, or only the nearest overall.
class RayHits final : public btCollisionWorld::RayResultCallback {
 public:
  // The length must match the segment given to Bullet, since it turns fractions back into
  // distances.
  RayHits(const QueryFilter* filter, bool all, const Ray& ray, float length)
      : m_filter(filter), m_all(all), m_ray(ray), m_length(length) {}

  bool needsCollision(btBroadphaseProxy* proxy) const override {
    // The base class checks Bullet's own filter groups first. A null filter accepts the rest;
    // RayTestOne uses that because its caller has already chosen the object.
    if (!RayResultCallback::needsCollision(proxy)) return false;
    return m_filter == nullptr || m_filter->Accepts(*static_cast<btCollisionObject*>(proxy->m_clientObject));
  }

  btScalar addSingleResult(btCollisionWorld::LocalRayResult& result, bool normalInWorldSpace) override {
    const btCollisionObject* object = result.m_collisionObject;
    const btScalar fraction = result.m_hitFraction;
    auto it = m_hits.find(object);
    // A mesh can report several triangles for one object. With length 20, a hit at fraction 0.25
    // is stored as distance 5, and a later one at 0.4, distance 8, is dropped.
    if (it != m_hits.end() && it->second.distance <= fraction * m_length) return m_closestHitFraction;
    RaycastHit hit;
    hit.collider = OwnerOf(object);
    hit.distance = fraction * m_length;
    hit.point = m_ray.GetPoint(hit.distance);
    // Bullet says which space the normal is in; a local one is turned by the object's rotation.
    const btVector3 normal = normalInWorldSpace
                                 ? result.m_hitNormalLocal
                                 : object->getWorldTransform().getBasis() * result.m_hitNormalLocal;
    hit.normal = glm::normalize(FromBullet(normal));
    // Shape info comes with triangle hits; without it the index keeps its default of -1.
    if (result.m_localShapeInfo != nullptr) hit.triangleIndex = result.m_localShapeInfo->m_triangleIndex;
    if (!m_all) {
      m_hits.clear();
      // Returning the smaller fraction lets Bullet skip anything farther. In the all mode the
      // fraction stays at its starting value, so colliders behind the first are still reported.
      m_closestHitFraction = fraction;  // nothing farther is wanted now
    }
    m_hits[object] = hit;
    // The base class's hasHit() tests this pointer, so it is kept up to date.
    m_collisionObject = object;
    return m_closestHitFraction;
  }

  std::vector<RaycastHit> Sorted() const {
    std::vector<RaycastHit> hits;
    hits.reserve(m_hits.size());
    for (const auto& [object, hit] : m_hits) hits.push_back(hit);
    // The map is ordered by object address, which says nothing about distance.
    std::sort(hits.begin(), hits.end(),
              [](const RaycastHit& a, const RaycastHit& b) { return a.distance < b.distance; });
    return hits;
  }

 private:
  const QueryFilter* m_filter;
  bool m_all;
  Ray m_ray;
  float m_length;
  std::map<const btCollisionObject*, RaycastHit> m_hits;
};

// Leaves the choice of the nearest touch to Bullet's closest-hit callback and adds the engine's
// filter and the triangle index, which the base class doesn't store.
class SweepHit final : public btCollisionWorld::ClosestConvexResultCallback {
 public:
  SweepHit(const QueryFilter& filter, const btVector3& from, const btVector3& to)
      : ClosestConvexResultCallback(from, to), m_filter(filter) {}
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    return ClosestConvexResultCallback::needsCollision(proxy) &&
           m_filter.Accepts(*static_cast<btCollisionObject*>(proxy->m_clientObject));
  }
  btScalar addSingleResult(btCollisionWorld::LocalConvexResult& result, bool normalInWorldSpace) override {
    // Overwritten on every result, also with -1, so an index from an earlier mesh hit can't stick
    // to a nearer collider of another kind. Bullet reports only closer results as the sweep goes
    // on, so the last one written belongs to the final hit.
    triangleIndex = result.m_localShapeInfo != nullptr ? result.m_localShapeInfo->m_triangleIndex : -1;
    return ClosestConvexResultCallback::addSingleResult(result, normalInWorldSpace);
  }
  int triangleIndex = -1;

 private:
  const QueryFilter& m_filter;
};

// Collects the objects that touch the probe, each one once, however many contact points Bullet
// reports for the pair.
class Overlaps final : public btCollisionWorld::ContactResultCallback {
 public:
  Overlaps(const QueryFilter& filter, const btCollisionObject* probe) : m_filter(filter), m_probe(probe) {}
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    auto* object = static_cast<btCollisionObject*>(proxy->m_clientObject);
    return object != m_probe && m_filter.Accepts(*object);
  }
  btScalar addSingleResult(btManifoldPoint& point, const btCollisionObjectWrapper* a, int, int,
                           const btCollisionObjectWrapper* b, int, int) override {
    // Bullet also reports points that are near but still apart, with a positive distance. Zero or
    // less means touching or overlapping.
    if (point.getDistance() > 0.0f) return 0.0f;
    // The probe may arrive as either side of the pair, so the other object has to be picked out.
    const btCollisionObject* other =
        a->getCollisionObject() == m_probe ? b->getCollisionObject() : a->getCollisionObject();
    if (std::find(found.begin(), found.end(), other) == found.end()) found.push_back(other);
    return 0.0f;
  }
  std::vector<const btCollisionObject*> found;

 private:
  const QueryFilter& m_filter;
  const btCollisionObject* m_probe;
};

}  // namespace

// Accepts an object when it has an owner, its trigger state is allowed and its layer bit is set.
// Layer 2 with mask 5 passes, as 5 & 4 is not zero. The range check comes before the shift because
// shifting a 32-bit value by 32 or more is undefined.
bool QueryFilter::Accepts(const btCollisionObject& object) const {
  const Collider* collider = OwnerOf(&object);
  if (collider == nullptr) return false;
  if (collider->isTrigger() && !hitTriggers) return false;
  const int layer = collider->GetGameObject()->GetLayer();
  return layer >= 0 && layer < LayerMask::kLayerCount && (layerMask & (1u << layer)) != 0;
}

QueryFilter MakeFilter(std::uint32_t layerMask, QueryTriggerInteraction triggers) {
  // The global setting is the starting value and stands for UseGlobal; the two explicit choices
  // override it.
  bool hitTriggers = PhysicsQueries::queriesHitTriggers();
  if (triggers == QueryTriggerInteraction::Ignore) hitTriggers = false;
  if (triggers == QueryTriggerInteraction::Collide) hitTriggers = true;
  return {layerMask, hitTriggers};
}

std::vector<RaycastHit> RayTestWorld(btCollisionWorld& world, const Ray& ray, float maxDistance,
                                     const QueryFilter& filter, bool all) {
  const float length = SegmentLength(ray, maxDistance);
  // A length of zero or less, or a zero direction, would leave no segment to test.
  if (!(length > 0.0f) || ray.direction == glm::vec3(0.0f)) return {};
  RayHits hits(&filter, all, ray, length);
  world.rayTest(ToBullet(ray.origin), ToBullet(ray.GetPoint(length)), hits);
  return hits.Sorted();
}

// Tests a single object without going through the broad phase or a filter, using the pose and
// shape it holds at the moment.
std::optional<RaycastHit> RayTestOne(const btCollisionObject& object, const Ray& ray, float maxDistance) {
  float length = maxDistance;
  if (!std::isfinite(length)) {
    btVector3 min;
    btVector3 max;
    object.getCollisionShape()->getAabb(object.getWorldTransform(), min, max);
    // Distance to the box's centre plus its full diagonal is bound to reach past it. A box from -1
    // to 1 seen from 10 away gives 10 + 3.46 + 1 = 14.46, while its far face is at 11.
    length = glm::distance(ray.origin, FromBullet((min + max) * 0.5f)) + (max - min).length() + 1.0f;
  }
  if (!(length > 0.0f) || ray.direction == glm::vec3(0.0f)) return std::nullopt;
  RayHits hits(nullptr, false, ray, length);
  btTransform from(btQuaternion::getIdentity(), ToBullet(ray.origin));
  btTransform to(btQuaternion::getIdentity(), ToBullet(ray.GetPoint(length)));
  btCollisionWorld::rayTestSingle(from, to, const_cast<btCollisionObject*>(&object),
                                  object.getCollisionShape(), object.getWorldTransform(), hits);
  std::vector<RaycastHit> found = hits.Sorted();
  if (found.empty()) return std::nullopt;
  return found.front();
}

std::optional<RaycastHit> SphereSweep(btCollisionWorld& world, const Ray& ray, float radius,
                                      float maxDistance, const QueryFilter& filter) {
  const float length = SegmentLength(ray, maxDistance);
  // A negative radius finds nothing, but a radius of 0 is allowed.
  if (!(length > 0.0f) || ray.direction == glm::vec3(0.0f) || radius < 0.0f) return std::nullopt;
  btSphereShape sphere(radius);
  const btVector3 from = ToBullet(ray.origin);
  const btVector3 to = ToBullet(ray.GetPoint(length));
  SweepHit hit(filter, from, to);
  // Both ends use the identity rotation, so the sphere only slides and never turns.
  world.convexSweepTest(&sphere, btTransform(btQuaternion::getIdentity(), from),
                        btTransform(btQuaternion::getIdentity(), to), hit);
  if (!hit.hasHit()) return std::nullopt;
  RaycastHit result;
  result.collider = OwnerOf(hit.m_hitCollisionObject);
  // This is how far the sphere's centre travels, not how far away the touched point is: radius 1
  // swept straight at a wall 10 away gives about 9, with the point on the wall.
  result.distance = hit.m_closestHitFraction * length;
  result.point = FromBullet(hit.m_hitPointWorld);
  result.normal = glm::normalize(FromBullet(hit.m_hitNormalWorld));
  result.triangleIndex = hit.triangleIndex;
  return result;
}

std::vector<Handle<Collider>> SphereOverlap(btCollisionWorld& world, const glm::vec3& center, float radius,
                                            const QueryFilter& filter) {
  // A negative radius is treated as 0 here, unlike in SphereSweep, which returns no hit for it.
  btSphereShape sphere(std::max(radius, 0.0f));
  btCollisionObject probe;
  probe.setCollisionShape(&sphere);
  probe.setWorldTransform(btTransform(btQuaternion::getIdentity(), ToBullet(center)));
  Overlaps overlaps(filter, &probe);
  // The probe is tested without being added to the world, so it and its shape can live on the
  // stack and nothing has to be removed afterwards.
  world.contactTest(&probe, overlaps);
  std::vector<Handle<Collider>> colliders;
  colliders.reserve(overlaps.found.size());
  // Accepts has already turned away objects without an owner, so every handle is made from a
  // non-null collider.
  for (const btCollisionObject* object : overlaps.found) colliders.emplace_back(OwnerOf(object));
  return colliders;
}

}  // namespace Engine::PhysicsInternal

/*
 * Keeps a Bullet collision world in step with the engine's colliders. Adding a collider builds a
 * Body with a shape sized by the transform's scale and a pose from its matrix, then registers it
 * with Bullet; the collider owns the Body, while the world keeps a plain pointer to it. Syncs
 * compare each transform with the matrix it was last placed with and redo only what differs.
 * Whenever shape or pose changes on a registered body, its broad phase box must be refreshed too,
 * or queries would search the old place.
 */
#include "engine/physics/PhysicsWorld.h"

#include <algorithm>

#include <BulletCollision/CollisionShapes/btScaledBvhTriangleMeshShape.h>

#include "engine/Application.h"
#include "engine/FrameLoop.h"
#include "engine/Transform.h"
#include "engine/physics/Collider.h"

namespace Engine {

namespace {

btVector3 ToBullet(const glm::vec3& v) {
  return {v.x, v.y, v.z};
}

float MaxOf(float a, float b) {
  return std::max(a, b);
}

}  // namespace

PhysicsWorld& PhysicsWorld::Instance() {
  static PhysicsWorld world;
  return world;
}

PhysicsWorld::PhysicsWorld()
    : m_world(std::make_unique<btCollisionWorld>(&m_dispatcher, &m_broadphase, &m_configuration)) {
  // Without automatic sync, moved colliders are placed once per frame, before the behaviours run.
  FrameLoop::InstallStage(FrameStage::Input, "physics transform sync", [this] { SyncAll(); });
}

void PhysicsWorld::Add(Collider& collider) {
  auto body = std::make_unique<PhysicsInternal::Body>();
  body->owner = &collider;
  body->object.setUserPointer(&collider);
  // The index is taken before push_back, so it equals the slot the body is about to get.
  body->index = m_bodies.size();
  const glm::mat4 matrix = collider.GetTransform()->LocalToWorldMatrix();
  BuildShape(*body, collider.GetTransform()->GetLossyScale());
  body->placedWith = matrix;
  Place(*body, matrix);
  // Bullet computes the broad phase box on adding, so shape and pose must be set by now.
  m_world->addCollisionObject(&body->object);
  m_bodies.push_back(body.get());
  // Moving the unique_ptr leaves the Body at the same address, so the pointers held by Bullet and
  // m_bodies stay valid.
  collider.m_body = std::move(body);
}

void PhysicsWorld::Remove(Collider& collider) {
  // Holding the body here keeps it alive until Bullet and the list have let go of it. A collider
  // without a body, such as on a second call, is left alone.
  std::unique_ptr<PhysicsInternal::Body> body = std::move(collider.m_body);
  if (!body) return;
  m_world->removeCollisionObject(&body->object);
  // Swap-remove keeps the list dense; the moved body learns its new place.
  PhysicsInternal::Body* last = m_bodies.back();
  // Removing slot 1 of four puts the body from slot 3 into slot 1 and sets its index to 1. When
  // the removed body is itself the last, this assigns it to its own slot.
  m_bodies[body->index] = last;
  last->index = body->index;
  m_bodies.pop_back();
}

void PhysicsWorld::Rebuild(Collider& collider) {
  PhysicsInternal::Body* body = collider.m_body.get();
  // A collider that isn't taking part has nothing to rebuild.
  if (body == nullptr) return;
  const glm::mat4 matrix = collider.GetTransform()->LocalToWorldMatrix();
  BuildShape(*body, collider.GetTransform()->GetLossyScale());
  body->placedWith = matrix;
  Place(*body, matrix);
  m_world->updateSingleAabb(&body->object);
}

void PhysicsWorld::SyncAll() {
  for (PhysicsInternal::Body* body : m_bodies) {
    const Transform* transform = body->owner->GetTransform();
    const glm::mat4 matrix = transform->LocalToWorldMatrix();
    // Exact comparison is enough here, as an untouched transform yields the same matrix; a resting
    // body costs one comparison.
    if (matrix == body->placedWith) continue;
    // A changed scale changes the shape's size, not just its place.
    const glm::mat3 basis(matrix);
    const glm::mat3 placedBasis(body->placedWith);
    // The upper 3x3 part mixes rotation and scale, so a pure rotation also rebuilds the shape,
    // while a pure translation doesn't.
    if (basis != placedBasis) BuildShape(*body, transform->GetLossyScale());
    body->placedWith = matrix;
    Place(*body, matrix);
    m_world->updateSingleAabb(&body->object);
  }
}

void PhysicsWorld::SyncForQuery() {
  if (Physics::autoSyncTransforms()) SyncAll();
}

bool PhysicsWorld::WorldBounds(btVector3& min, btVector3& max) const {
  // With no bodies the output corners are left untouched, so callers must check the result before
  // reading them.
  if (m_bodies.empty()) return false;
  m_broadphase.getBroadphaseAabb(min, max);
  return true;
}

void PhysicsWorld::BuildShape(PhysicsInternal::Body& body, const glm::vec3& lossyScale) {
  // Mirroring with a negative scale must not produce negative sizes.
  const glm::vec3 scale = glm::abs(lossyScale);
  Collider* collider = body.owner;
  std::unique_ptr<btCollisionShape> shape;
  if (auto* box = dynamic_cast<BoxCollider*>(collider)) {
    shape = std::make_unique<btBoxShape>(ToBullet(box->size() * 0.5f * scale));
  } else if (auto* sphere = dynamic_cast<SphereCollider*>(collider)) {
    // A sphere can't become an ellipsoid, so the largest axis decides: radius 0.5 with scale (1,
    // 3, 2) gives 1.5.
    shape = std::make_unique<btSphereShape>(sphere->radius() * MaxOf(scale.x, MaxOf(scale.y, scale.z)));
  } else if (auto* capsule = dynamic_cast<CapsuleCollider*>(collider)) {
    const int axis = capsule->direction();
    const float across = MaxOf(scale[(axis + 1) % 3], scale[(axis + 2) % 3]);
    const float radius = capsule->radius() * across;
    // Bullet's capsule height leaves out the two caps, so they are subtracted. Height 2 and radius
    // 0.5 at unit scale leave a cylinder of 1; a capsule shorter than its caps is clamped to 0 and
    // acts as a sphere.
    const float cylinder = std::max(0.0f, capsule->height() * scale[axis] - 2.0f * radius);
    if (axis == 0) {
      shape = std::make_unique<btCapsuleShapeX>(radius, cylinder);
    } else if (axis == 2) {
      shape = std::make_unique<btCapsuleShapeZ>(radius, cylinder);
    } else {
      shape = std::make_unique<btCapsuleShape>(radius, cylinder);
    }
  } else if (auto* mesh = dynamic_cast<MeshCollider*>(collider)) {
    // The tree is built once from unscaled vertices and kept while unscaledMesh is set, so a
    // change of scale costs only a new wrapper shape.
    if (!body.unscaledMesh && !mesh->indices().empty()) {
      body.triangles = std::make_unique<btTriangleMesh>(true, false);
      const auto& v = mesh->vertices();
      const auto& i = mesh->indices();
      // Indices left over after the last full triple are ignored: seven indices make two
      // triangles.
      for (std::size_t t = 0; t + 2 < i.size(); t += 3) {
        body.triangles->addTriangle(ToBullet(v[i[t]]), ToBullet(v[i[t + 1]]), ToBullet(v[i[t + 2]]));
      }
      // The tree reads the triangles through this pointer, so body.triangles must outlive it.
      body.unscaledMesh = std::make_unique<btBvhTriangleMeshShape>(body.triangles.get(), true);
    }
    if (body.unscaledMesh) {
      shape = std::make_unique<btScaledBvhTriangleMeshShape>(body.unscaledMesh.get(), ToBullet(scale));
    } else {
      shape = std::make_unique<btEmptyShape>();  // no triangles yet: nothing to hit
    }
  } else {
    shape = std::make_unique<btEmptyShape>();
  }
  // The object is switched to the new shape before the old one is freed by the next line, so it
  // never points at a deleted shape.
  body.object.setCollisionShape(shape.get());
  body.shape = std::move(shape);
}

void PhysicsWorld::Place(PhysicsInternal::Body& body, const glm::mat4& matrix) {
  glm::vec3 center(0.0f);
  if (auto* box = dynamic_cast<BoxCollider*>(body.owner)) center = box->center();
  if (auto* sphere = dynamic_cast<SphereCollider*>(body.owner)) center = sphere->center();
  if (auto* capsule = dynamic_cast<CapsuleCollider*>(body.owner)) center = capsule->center();
  // The local centre goes through the whole matrix, scale included: centre (1, 0, 0) at scale 2
  // and position (10, 0, 0) lands at (12, 0, 0) when unrotated. Mesh colliders keep a zero centre.
  const glm::vec3 origin = glm::vec3(matrix * glm::vec4(center, 1.0f));
  const glm::quat rotation = body.owner->GetTransform()->GetRotation();
  // The pose carries only rotation and position, because the size is already in the shape.
  body.object.setWorldTransform(
      btTransform(btQuaternion(rotation.x, rotation.y, rotation.z, rotation.w), ToBullet(origin)));
}

}  // namespace Engine

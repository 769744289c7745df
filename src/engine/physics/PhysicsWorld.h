#pragma once
// The collision world behind the colliders: one Bullet collision world (no dynamics) with a dynamic AABB
// tree as broad phase. Each collider taking part owns a Body: its Bullet object and shapes, and the world
// matrix and scale it was last placed with. The world keeps the set of bodies so that a sync can walk them.
// Private to the physics folder. Main thread only.
#include <memory>
#include <vector>

#include <btBulletCollisionCommon.h>
#include <glm/glm.hpp>

namespace Engine {

class Collider;

namespace PhysicsInternal {

struct Body {
  Collider* owner = nullptr;
  btCollisionObject object;
  std::unique_ptr<btCollisionShape> shape;
  std::unique_ptr<btTriangleMesh> triangles;             // mesh colliders: the triangle data
  std::unique_ptr<btBvhTriangleMeshShape> unscaledMesh;  // mesh colliders: the tree on unscaled triangles
  glm::mat4 placedWith{0.0f};                            // the transform's matrix at the last placement
  std::size_t index = 0;                                 // position in PhysicsWorld::m_bodies
};

}  // namespace PhysicsInternal

class PhysicsWorld {
 public:
  static PhysicsWorld& Instance();

  void Add(Collider& collider);
  void Remove(Collider& collider);
  // Rebuilds the shape of a collider taking part (its values changed) and places it again.
  void Rebuild(Collider& collider);
  // Places every body whose transform moved since its last placement.
  void SyncAll();
  // SyncAll when automatic sync is on; queries call it first.
  void SyncForQuery();

  btCollisionWorld& World() { return *m_world; }
  int Count() const { return static_cast<int>(m_bodies.size()); }
  // The box around every body, for limiting endless rays; false when there is none.
  bool WorldBounds(btVector3& min, btVector3& max) const;

 private:
  PhysicsWorld();
  void BuildShape(PhysicsInternal::Body& body, const glm::vec3& scale);
  void Place(PhysicsInternal::Body& body, const glm::mat4& matrix);

  btDefaultCollisionConfiguration m_configuration;
  btCollisionDispatcher m_dispatcher{&m_configuration};
  btDbvtBroadphase m_broadphase;
  std::unique_ptr<btCollisionWorld> m_world;
  std::vector<PhysicsInternal::Body*> m_bodies;
};

}  // namespace Engine

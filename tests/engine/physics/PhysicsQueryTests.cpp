// Queries against real colliders in the Bullet world: each collider kind, layer masks and triggers, the
// order of RaycastAll, sweeps and overlaps, and when moved colliders are seen under both sync settings.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "engine/Application.h"
#include "engine/Errors.h"
#include "engine/GameObject.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsQueries.h"
#include "support/EngineFixture.h"

namespace {

using Engine::BoxCollider;
using Engine::CapsuleCollider;
using Engine::MeshCollider;
using Engine::PhysicsQueries;
using Engine::Ray;
using Engine::SphereCollider;

// Make returns the raw component pointer of a new object, and Down sends rays straight down from y
// = 10, so a surface at height y is expected at distance 10 - y. Whatever a test wants hit has to
// lie below that start.
class PhysicsQueryTest : public TestSupport::EngineTest {
 protected:
  // Position and layer are set before the collider is added, so the component joins an object that
  // is already in its place. Changes a test makes afterwards are moves of an existing collider,
  // which is what the sync tests rely on.
  template <class C>
  C* Make(const std::string& name, const glm::vec3& position, int layer = 0) {
    Engine::GameObject* object = Engine::GameObject::Create(name);
    object->GetTransform()->SetPosition(position);
    object->SetLayer(layer);
    return object->AddComponent<C>();
  }
  static Ray Down(float x, float z) { return Ray({x, 10.0f, z}, {0.0f, -1.0f, 0.0f}); }
};

TEST_F(PhysicsQueryTest, EachColliderKindIsHitOnItsSurface) {
  auto* box = Make<BoxCollider>("box", {0, 0, 0});
  box->SetSize({2, 4, 2});  // top at y = 2
  auto* sphere = Make<SphereCollider>("sphere", {10, 0, 0});
  sphere->SetRadius(1.5f);
  auto* capsule = Make<CapsuleCollider>("capsule", {20, 0, 0});
  capsule->SetRadius(0.5f);
  capsule->SetHeight(3.0f);  // top of the upper cap at y = 1.5
  // The vertices lie at local y = 0, so the object's own height puts the surface at y = 1.
  auto* mesh = Make<MeshCollider>("mesh", {30, 1, 0});
  // The index order decides which way a triangle faces. For 0, 2, 1 the edges (2, 0, 2) and (2, 0,
  // 0) have the cross product (0, 4, 0), which points up at the ray; 0, 3, 2 gives the same.
  // Swapping two indices would turn the expected normal over.
  mesh->SetTriangles({{-1, 0, -1}, {1, 0, -1}, {1, 0, 1}, {-1, 0, 1}}, {0, 2, 1, 0, 3, 2});

  struct Case {
    Engine::Collider* collider;
    float x;
    float z;
    float surfaceY;
    int triangle;
  };
  // The two mesh rays land on either side of the diagonal from (-1, -1) to (1, 1): local (0.5,
  // -0.5) is in triangle 0 and (-0.5, 0.5) in triangle 1. Shapes without triangles report -1.
  for (const Case& c : {Case{box, 0.5f, 0.5f, 2.0f, -1}, Case{sphere, 10.0f, 0.0f, 1.5f, -1},
                        Case{capsule, 20.0f, 0.0f, 1.5f, -1}, Case{mesh, 30.5f, -0.5f, 1.0f, 0},
                        Case{mesh, 29.5f, 0.5f, 1.0f, 1}}) {
    SCOPED_TRACE(c.collider->GetGameObject()->GetName());
    const auto hit = PhysicsQueries::Raycast(Down(c.x, c.z));
    // Fatal on purpose: the checks below dereference the hit, which must not happen on an empty
    // optional.
    ASSERT_TRUE(hit.has_value());
    EXPECT_EQ(hit->collider.Get(), c.collider);
    EXPECT_NEAR(hit->point.y, c.surfaceY, 1e-3f);
    EXPECT_NEAR(hit->distance, 10.0f - c.surfaceY, 1e-3f);
    EXPECT_NEAR(hit->normal.y, 1.0f, 1e-3f);
    EXPECT_EQ(hit->triangleIndex, c.triangle);
    EXPECT_EQ(hit->GetTransform(), c.collider->GetTransform());
  }
  // x = 5 is in the gap between the box, which ends at x = 1, and the sphere, which begins at x =
  // 8.5.
  EXPECT_FALSE(PhysicsQueries::Raycast(Down(5.0f, 0.0f)).has_value());
}

TEST_F(PhysicsQueryTest, ScaleRotationAndCenterPlaceTheShape) {
  auto* box = Make<BoxCollider>("box", {0, 0, 0});
  box->SetCenter({0, 1, 0});
  box->GetTransform()->localScale = {1, 2, 1};  // centre at y = 2, half height 1 -> top at y = 3
  auto* tilted = Make<BoxCollider>("tilted", {10, 0, 0});
  tilted->GetTransform()->SetEulerAngles({0, 0, 45});  // a corner points up: top at sqrt(2)/2
  // Both transforms were changed after their colliders were added, so they are pushed into the
  // physics world before the rays read them.
  PhysicsQueries::SyncTransforms();
  EXPECT_NEAR(PhysicsQueries::Raycast(Down(0, 0))->point.y, 3.0f, 1e-3f);
  EXPECT_NEAR(PhysicsQueries::Raycast(Down(10, 0))->point.y, 0.7071f, 1e-3f);
}

TEST_F(PhysicsQueryTest, MaxDistanceLayerMaskAndTriggersFilterHits) {
  // Three unit boxes stacked under one ray: the tops are at y = 5.5, 3.0 and 0.5, so the hits come
  // at distances 4.5, 7 and 9.5. Each query below removes some of them, and the name returned is
  // the nearest one left.
  Make<BoxCollider>("near", {0, 5, 0}, 8)->SetIsTrigger(true);
  Make<BoxCollider>("far", {0, 0, 0}, 9);
  Make<BoxCollider>("ignored", {0, 2.5f, 0}, Engine::LayerMask::kIgnoreRaycastLayer);

  const auto name = [](const std::optional<Engine::RaycastHit>& hit) {
    return hit ? hit->collider->GetGameObject()->GetName() : std::string("none");
  };
  using Q = Engine::QueryTriggerInteraction;
  EXPECT_EQ(name(PhysicsQueries::Raycast(Down(0, 0))), "near");  // default mask skips "Ignore Raycast"
  EXPECT_EQ(name(PhysicsQueries::Raycast(Down(0, 0), 100, ~0u)), "near");
  // An explicit mask can still reach the layer the default mask leaves out.
  EXPECT_EQ(name(PhysicsQueries::Raycast(Down(0, 0), 100, 1u << 2)), "ignored");
  EXPECT_EQ(name(PhysicsQueries::Raycast(Down(0, 0), 100, 1u << 9)), "far");
  EXPECT_EQ(name(PhysicsQueries::Raycast(Down(0, 0), 4.0f)),
            "none");  // "near" starts at 5.5 below the origin
  // Without triggers "near" drops out, and the all-ones mask includes the ignored layer, so the
  // box at distance 7 is next.
  EXPECT_EQ(name(PhysicsQueries::Raycast(Down(0, 0), 100, ~0u, Q::Ignore)), "ignored");
  // The switch decides for queries that pass no trigger argument. The next call also uses the
  // default mask, so both upper boxes are skipped; the one after it passes Collide, which
  // overrides the switch.
  PhysicsQueries::SetQueriesHitTriggers(false);
  EXPECT_EQ(name(PhysicsQueries::Raycast(Down(0, 0))), "far");
  EXPECT_EQ(name(PhysicsQueries::Raycast(Down(0, 0), 100, ~0u, Q::Collide)), "near");
  // The switch is static and outlives this test body, so it is turned on again.
  PhysicsQueries::SetQueriesHitTriggers(true);
}

// The ray meets "high" at 4.5, the mesh at 7.4 and "low" at 9.5. The limit of 8 in the last check
// therefore cuts off "low" alone.
TEST_F(PhysicsQueryTest, RaycastAllGivesEveryColliderOnceNearestFirst) {
  Make<BoxCollider>("low", {0, 0, 0});
  Make<BoxCollider>("high", {0, 5, 0});
  auto* mesh = Make<MeshCollider>("two-sided", {0, 2.5f, 0});
  // Two triangles over the same spot: still one hit for the collider.
  mesh->SetTriangles({{-1, 0, -1}, {1, 0, -1}, {0, 0, 1}, {-1, 0.1f, -1}, {1, 0.1f, -1}, {0, 0.1f, 1}},
                     {0, 2, 1, 3, 5, 4});
  const auto hits = PhysicsQueries::RaycastAll(Down(0, 0));
  ASSERT_EQ(hits.size(), 3u);
  EXPECT_EQ(hits[0].collider->GetGameObject()->GetName(), "high");
  EXPECT_EQ(hits[1].collider->GetGameObject()->GetName(), "two-sided");
  // The hit kept for the mesh is the upper of its two sheets, 2.5 + 0.1.
  EXPECT_NEAR(hits[1].point.y, 2.6f, 1e-3f);
  EXPECT_EQ(hits[2].collider->GetGameObject()->GetName(), "low");
  EXPECT_EQ(PhysicsQueries::RaycastAll(Down(0, 0), 8.0f).size(), 2u);
}

TEST_F(PhysicsQueryTest, SphereCastTouchesWhatTheRayMisses) {
  // The ball spans x from 0.7 to 1.7. A ray at x = 0 misses it, a sphere of radius 1 reaches it,
  // and one of radius 0.1 does not, since 0.1 + 0.5 is less than 1.2.
  Make<SphereCollider>("ball", {1.2f, 0, 0})->SetRadius(0.5f);
  EXPECT_FALSE(PhysicsQueries::Raycast(Down(0, 0)).has_value());
  const auto hit = PhysicsQueries::SphereCast(Down(0, 0), 1.0f);
  ASSERT_TRUE(hit.has_value());
  EXPECT_EQ(hit->collider->GetGameObject()->GetName(), "ball");
  // The centres are 1.5 apart when they touch: 1.2 across, so sqrt(1.5^2 - 1.2^2) = 0.9 above.
  EXPECT_NEAR(hit->distance, 10.0f - 0.9f, 1e-2f);
  // The point is the place of contact on the ball's surface, one ball radius from its centre,
  // while the distance above is how far the cast sphere's centre travelled.
  EXPECT_NEAR(glm::length(hit->point - glm::vec3(1.2f, 0, 0)), 0.5f, 1e-2f);
  EXPECT_FALSE(PhysicsQueries::SphereCast(Down(0, 0), 0.1f).has_value());
}

TEST_F(PhysicsQueryTest, OverlapSphereFindsTouchingShapesOfTheMask) {
  Make<BoxCollider>("inside", {0, 0, 0});
  Make<SphereCollider>("touching", {2.2f, 0, 0});  // radius 0.5: nearest point 1.7 away
  Make<SphereCollider>("apart", {3.0f, 0, 0});
  Make<CapsuleCollider>("other layer", {0, 0, 1.5f}, 8);
  // Sorting by name keeps the comparison independent of the order in which the overlaps are
  // returned.
  auto names = [](const std::vector<Engine::Handle<Engine::Collider>>& found) {
    std::vector<std::string> result;
    for (const auto& collider : found) result.push_back(collider->GetGameObject()->GetName());
    std::sort(result.begin(), result.end());
    return result;
  };
  EXPECT_EQ(names(PhysicsQueries::OverlapSphere({0, 0, 0}, 1.8f)),
            (std::vector<std::string>{"inside", "other layer", "touching"}));
  // Mask 1 holds layer 0 only, the default of Make, so the capsule on layer 8 falls out although
  // it still touches.
  EXPECT_EQ(names(PhysicsQueries::OverlapSphere({0, 0, 0}, 1.8f, 1u)),
            (std::vector<std::string>{"inside", "touching"}));
}

// The box moves in steps of 5 and is 1 wide, so a ray at the old place and one at the new place
// can never both hit it. Each check thus tells exactly which position the physics world holds.
TEST_F(PhysicsQueryTest, MovedCollidersAreSeenAsTheSyncSwitchSays) {
  auto* box = Make<BoxCollider>("box", {0, 0, 0});
  box->GetTransform()->SetPosition({5, 0, 0});
  EXPECT_TRUE(PhysicsQueries::Raycast(Down(5, 0)).has_value());  // automatic: the query syncs

  // From here on a query answers from the last synced placement until SyncTransforms or a frame
  // brings it up to date.
  Engine::Physics::SetAutoSyncTransforms(false);
  box->GetTransform()->SetPosition({10, 0, 0});
  EXPECT_TRUE(PhysicsQueries::Raycast(Down(5, 0)).has_value());  // still where it was placed
  EXPECT_FALSE(PhysicsQueries::Raycast(Down(10, 0)).has_value());
  PhysicsQueries::SyncTransforms();
  EXPECT_TRUE(PhysicsQueries::Raycast(Down(10, 0)).has_value());

  box->GetTransform()->SetPosition({15, 0, 0});
  Frame();  // a frame places moved colliders before the behaviours run
  EXPECT_TRUE(PhysicsQueries::Raycast(Down(15, 0)).has_value());

  box->SetSize({1, 10, 1});  // a collider's own values apply at once
  // No sync or frame comes between the resize and this ray: the height of 10 puts the top at 10 /
  // 2 = 5.
  EXPECT_NEAR(PhysicsQueries::Raycast(Down(15, 0))->point.y, 5.0f, 1e-3f);
}

TEST_F(PhysicsQueryTest, DisabledInactiveAndDestroyedCollidersTakeNoPart) {
  auto* box = Make<BoxCollider>("box", {0, 0, 0});
  auto* other = Make<SphereCollider>("other", {3, 0, 0});
  EXPECT_EQ(PhysicsQueries::ColliderCount(), 2);
  // Each way of switching the box off is undone before the next is tried, so every miss has a
  // single cause, and the hit at the end shows that the box comes back.
  box->SetEnabled(false);
  EXPECT_FALSE(PhysicsQueries::Raycast(Down(0, 0)).has_value());
  box->SetEnabled(true);
  box->GetGameObject()->SetActive(false);
  EXPECT_FALSE(PhysicsQueries::Raycast(Down(0, 0)).has_value());
  box->GetGameObject()->SetActive(true);
  EXPECT_TRUE(PhysicsQueries::Raycast(Down(0, 0)).has_value());
  EXPECT_EQ(box->bounds().Max().y, 0.5f);

  // The hit is kept beyond the life of its collider. Its handle and GetTransform must then give
  // null, not a pointer to the destroyed object.
  auto hit = PhysicsQueries::Raycast(Down(3, 0));
  Engine::Object::DestroyImmediate(other->GetGameObject());
  EXPECT_FALSE(hit->collider);  // a kept hit names a destroyed collider as null
  EXPECT_EQ(hit->GetTransform(), nullptr);
  EXPECT_FALSE(PhysicsQueries::Raycast(Down(3, 0)).has_value());
  EXPECT_EQ(PhysicsQueries::ColliderCount(), 1);
  EXPECT_EQ(box->bounds().Max().y, 0.5f);  // the swap-remove kept the remaining body intact
}

// "high" is in front, with its top at 5.5, so a query of the whole world would stop there. Asking
// "low" directly passes through it to 0.5, at distance 9.5, which is also why a limit of 5 finds
// nothing.
TEST_F(PhysicsQueryTest, ColliderRaycastTestsOnlyThatCollider) {
  auto* low = Make<BoxCollider>("low", {0, 0, 0});
  Make<BoxCollider>("high", {0, 5, 0});
  const auto hit = low->Raycast(Down(0, 0), 100.0f);
  ASSERT_TRUE(hit.has_value());
  EXPECT_NEAR(hit->point.y, 0.5f, 1e-3f);
  EXPECT_FALSE(low->Raycast(Down(0, 0), 5.0f).has_value());
}

TEST_F(PhysicsQueryTest, MeshTrianglesAreChecked) {
  auto* mesh = Make<MeshCollider>("mesh", {0, 0, 0});
  // Two indices do not make a whole triangle; in the next call the count is right, but index 1 is
  // outside a list of one vertex.
  EXPECT_THROW(mesh->SetTriangles({{0, 0, 0}}, {0, 0}), Engine::ArgumentError);
  EXPECT_THROW(mesh->SetTriangles({{0, 0, 0}}, {0, 0, 1}), Engine::ArgumentError);
  EXPECT_FALSE(PhysicsQueries::Raycast(Down(0, 0)).has_value());  // no triangles: nothing to hit
}

}  // namespace

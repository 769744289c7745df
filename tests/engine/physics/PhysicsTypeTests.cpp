// The query value types worked out by hand: planes, bounds with their ray test, rays and layer names.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/physics/PhysicsTypes.h"

namespace {

using Engine::Bounds;
using Engine::LayerMask;
using Engine::Plane;
using Engine::Ray;

// The constructor normalises the direction, so the argument of GetPoint is a world distance: 3 + 2
// = 5 along z. (3, 4) has length 5 and becomes (0.6, 0.8). A zero direction stays zero instead of
// turning into NaN.
TEST(PhysicsTypes, RaysHaveUnitDirections) {
  const Ray ray({1, 2, 3}, {0, 0, 5});
  EXPECT_EQ(ray.direction, glm::vec3(0, 0, 1));
  EXPECT_EQ(ray.GetPoint(2), glm::vec3(1, 2, 5));
  EXPECT_EQ(Engine::Ray2D({0, 0}, {3, 4}).direction, glm::vec2(0.6f, 0.8f));
  EXPECT_EQ(Ray({0, 0, 0}, {0, 0, 0}).direction, glm::vec3(0.0f));
}

TEST(PhysicsTypes, PlaneDistancesSidesAndRaycasts) {
  // The normal comes first and need not be of unit length; the second argument is a point on the
  // plane. The stored distance is -dot(normal, point), here -1.
  const Plane ground({0, 2, 0}, glm::vec3(0, 1, 0));  // y = 1
  EXPECT_FLOAT_EQ(ground.distance, -1.0f);
  EXPECT_FLOAT_EQ(ground.GetDistanceToPoint({5, 4, 5}), 3.0f);
  EXPECT_TRUE(ground.GetSide({0, 2, 0}));
  EXPECT_FALSE(ground.SameSide({0, 2, 0}, {0, 0, 0}));
  EXPECT_EQ(ground.ClosestPointOnPlane({3, 7, 3}), glm::vec3(3, 1, 3));
  EXPECT_FLOAT_EQ(*ground.Raycast(Ray({0, 5, 0}, {0, -1, 0})), 4.0f);
  EXPECT_FALSE(ground.Raycast(Ray({0, 5, 0}, {0, 1, 0})).has_value());  // behind the origin
  EXPECT_FALSE(ground.Raycast(Ray({0, 5, 0}, {1, 0, 0})).has_value());  // parallel
  // Three points give the normal cross(b - a, c - a), so their order decides which side is the
  // front.
  EXPECT_EQ(Plane({0, 0, 0}, {1, 0, 0}, {0, 0, 1}).normal, glm::vec3(0, -1, 0));
  EXPECT_FLOAT_EQ(ground.Flipped().GetDistanceToPoint({0, 4, 0}), -3.0f);
}

TEST(PhysicsTypes, BoundsContainEncapsulateAndMeetRays) {
  // The arguments are centre and full size, so this box runs from -1 to 1 on each axis. Its
  // surface counts as inside, and boxes that merely share a face intersect.
  Bounds box({0, 0, 0}, {2, 2, 2});
  EXPECT_TRUE(box.Contains({1, 1, 1}));
  EXPECT_FALSE(box.Contains({1.01f, 0, 0}));
  EXPECT_TRUE(box.Intersects(Bounds({2, 0, 0}, {2, 2, 2})));
  EXPECT_FALSE(box.Intersects(Bounds({2.1f, 0, 0}, {2, 2, 2})));
  // Only the excess on each axis counts: 2 * 2 + 2 * 2 + 0 = 8.
  EXPECT_FLOAT_EQ(box.SqrDistance({3, 3, 0}), 8.0f);
  EXPECT_EQ(box.ClosestPoint({3, 0.5f, -9}), glm::vec3(1, 0.5f, -1));
  EXPECT_FLOAT_EQ(*box.IntersectRay(Ray({-5, 0, 0}, {1, 0, 0})), 4.0f);
  // A ray that starts inside meets the box at distance 0.
  EXPECT_FLOAT_EQ(*box.IntersectRay(Ray({0, 0, 0}, {1, 0, 0})), 0.0f);
  EXPECT_FALSE(box.IntersectRay(Ray({-5, 2, 0}, {1, 0, 0})).has_value());
  EXPECT_FALSE(box.IntersectRay(Ray({5, 0, 0}, {1, 0, 0})).has_value());
  box.Encapsulate(glm::vec3(3, 0, 0));
  EXPECT_EQ(box.Min(), glm::vec3(-1, -1, -1));
  EXPECT_EQ(box.Max(), glm::vec3(3, 1, 1));
  // The amount is added to the full size, half on each side: (4, 2, 2) becomes (6, 4, 4).
  box.Expand(2);
  EXPECT_EQ(box.Size(), glm::vec3(6, 4, 4));
}

TEST(PhysicsTypes, LayerNamesAndMasks) {
  // The names are static, so the test resets them both before it relies on the built-in ones and
  // after adding its own.
  LayerMask::ResetNames();
  EXPECT_EQ(LayerMask::NameToLayer("Ignore Raycast"), 2);
  EXPECT_EQ(LayerMask::NameToLayer("Nowhere"), -1);
  EXPECT_EQ(LayerMask::LayerToName(3), "");
  EXPECT_EQ(LayerMask::LayerToName(40), "");
  LayerMask::SetLayerName(9, "Units");
  LayerMask::SetLayerName(0, "Renamed");  // built-in: stays
  // An unknown name adds no bit to the mask instead of failing the call.
  EXPECT_EQ(LayerMask::GetMask({"Default", "Units", "Nowhere"}), (1u << 0) | (1u << 9));
  EXPECT_EQ(LayerMask::LayerToName(0), "Default");
  LayerMask::ResetNames();
  EXPECT_EQ(LayerMask::NameToLayer("Units"), -1);
}

}  // namespace

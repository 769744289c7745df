/*
 * Follows a navigation mesh from baking to walking. A small level is baked once into bytes, loaded
 * for each fixture test, and then asked for nearest points, paths and rays before an agent moves
 * along a path. The loaded mesh is static state of NavMesh, so the fixture clears it after the
 * test. The last test covers geometry and bytes that must be refused.
 */
#include <gtest/gtest.h>

#include <glm/geometric.hpp>

#include "engine/Errors.h"
#include "engine/GameObject.h"
#include "engine/Transform.h"
#include "engine/nav/NavMesh.h"
#include "engine/nav/NavMeshAgent.h"
#include "engine/nav/NavMeshBuilder.h"
#include "support/EngineFixture.h"

namespace {

using namespace Engine::Nav;

// A flat rectangle at height 0, its triangles facing up.
WalkableMesh Rect(float x0, float z0, float x1, float z1) {
  // The vertex order makes both triangles face up only for x0 < x1 and z0 < z1; swapping one pair
  // would turn them face down.
  return {{{x0, 0, z0}, {x0, 0, z1}, {x1, 0, z1}, {x1, 0, z0}}, {0, 1, 2, 0, 2, 3}};
}

// A "U": two 3-wide columns joined at the bottom (z < 3), and an island nobody can walk to.
std::vector<WalkableMesh> Level() {
  // The pieces touch along x = 3 and x = 7 but share no vertices, so it is the bake that has to
  // join them.
  return {Rect(0, 0, 3, 10), Rect(7, 0, 10, 10), Rect(3, 0, 7, 3), Rect(20, 0, 23, 3)};
}

// Sums the segments between corners; an empty path or a single point gives 0.
float Length(const std::vector<glm::vec3>& path) {
  float length = 0.0f;
  for (std::size_t i = 1; i < path.size(); ++i) length += glm::distance(path[i - 1], path[i]);
  return length;
}

class NavMeshTest : public TestSupport::EngineTest {
 protected:
  // Baked once for the suite. Loading the bytes anew for each test lets a test clear the mesh
  // without affecting the next.
  static void SetUpTestSuite() { s_baked = BakeNavMesh(Level(), NavBuildSettings{}); }
  NavMeshTest() { NavMesh::Load(s_baked); }
  ~NavMeshTest() override { NavMesh::Clear(); }
  static inline std::vector<std::uint8_t> s_baked;
};

TEST_F(NavMeshTest, ClosestPointsLieOnTheMesh) {
  // The point floats 0.8 above the floor, within the radius of 1.0, and is brought down to it.
  const auto onFloor = NavMesh::SamplePosition({1.5f, 0.8f, 5.0f}, 1.0f);
  ASSERT_TRUE(onFloor);
  EXPECT_NEAR(onFloor->x, 1.5f, 0.05f);
  EXPECT_NEAR(onFloor->y, 0.0f, 0.2f);
  EXPECT_NEAR(onFloor->z, 5.0f, 0.05f);
  // The hole of the U is not walkable: its nearest point is on an edge, 1.5 units or more away.
  EXPECT_FALSE(NavMesh::SamplePosition({5.0f, 0.0f, 7.0f}, 1.0f));
  // The columns' sides at x = 3 and x = 7 are 2 units away, so a radius of 3 finds one where 1 did
  // not.
  const auto edge = NavMesh::SamplePosition({5.0f, 0.0f, 7.0f}, 3.0f);
  ASSERT_TRUE(edge);
  EXPECT_GE(glm::distance(*edge, glm::vec3(5, 0, 7)), 1.5f);
}

TEST_F(NavMeshTest, PathsGoRoundTheHoleAndNeverToTheIsland) {
  const glm::vec3 from(1.5f, 0, 9), to(8.5f, 0, 9);
  const auto path = NavMesh::CalculatePath(from, to);
  ASSERT_TRUE(path);
  // Start, one turn at each inner corner of the U, and end.
  ASSERT_GE(path->size(), 4u);
  EXPECT_NEAR(glm::distance(path->front(), from), 0.0f, 0.2f);
  EXPECT_NEAR(glm::distance(path->back(), to), 0.0f, 0.2f);
  // Hugging the drawn corners would take about 6.2 + 4 + 6.2 = 16.4, so the limit of 17 also
  // expects the path to keep clear of them.
  EXPECT_GT(Length(*path), 17.0f);  // down to the bar and up again, not the 7 straight across
  for (const glm::vec3& corner : *path) {
    // A corner must lie in the bar or in one of the columns, with half a unit of slack.
    EXPECT_TRUE(corner.z < 3.5f || corner.x < 3.5f || corner.x > 6.5f) << corner.x << "," << corner.z;
  }
  const auto straight = NavMesh::CalculatePath({1, 0, 1}, {1, 0, 9});
  ASSERT_TRUE(straight);
  // Nothing lies in the way, so the path is just its two ends.
  EXPECT_EQ(straight->size(), 2u);

  EXPECT_FALSE(NavMesh::CalculatePath(from, {21.5f, 0, 1.5f}));  // the island
  EXPECT_FALSE(NavMesh::CalculatePath(from, {5, 0, 7}));         // the hole
  // With no mesh loaded, the request that succeeded above finds no path.
  NavMesh::Clear();
  EXPECT_FALSE(NavMesh::CalculatePath(from, to));
}

TEST_F(NavMeshTest, ARayStopsAtTheMeshsEdge) {
  const NavMeshHit blocked = NavMesh::Raycast({1.5f, 0, 5}, {8.5f, 0, 5});
  EXPECT_TRUE(blocked.hit);
  EXPECT_NEAR(blocked.position.x, 3.0f, 0.6f);  // the column's inner edge, less the agent radius
  const NavMeshHit free = NavMesh::Raycast({1.5f, 0, 1}, {1.5f, 0, 9});
  EXPECT_FALSE(free.hit);
}

TEST_F(NavMeshTest, AnAgentWalksItsPathAtItsSpeedAndStopsShort) {
  auto* unit = Engine::GameObject::Create("unit");
  unit->GetTransform()->SetPosition({1.5f, 0, 9});
  auto* agent = unit->AddComponent<NavMeshAgent>();
  agent->speed = 4.0f;
  agent->stoppingDistance = 0.5f;
  // A target that cannot be reached is refused and leaves the agent without a path.
  EXPECT_FALSE(agent->SetDestination({21.5f, 0, 1.5f}));
  EXPECT_FALSE(agent->hasPath());
  ASSERT_TRUE(agent->SetDestination({8.5f, 0, 9}));
  const float total = agent->remainingDistance();
  agent->Advance(1.0f);
  // One second at speed 4 uses up 4 units of the path.
  EXPECT_NEAR(agent->remainingDistance(), total - 4.0f, 1e-3f);
  EXPECT_NEAR(glm::length(agent->velocity()), 4.0f, 1e-3f);
  agent->isStopped = true;
  agent->Advance(1.0f);
  // A stopped agent keeps its path but does not move along it.
  EXPECT_NEAR(agent->remainingDistance(), total - 4.0f, 1e-3f);
  agent->isStopped = false;
  // The limit of ten steps, up to 40 units at this speed, ends the loop even if the agent never
  // arrives.
  for (int i = 0; i < 10 && agent->hasPath(); ++i) agent->Advance(1.0f);
  EXPECT_FALSE(agent->hasPath());
  // The path ends at the stopping distance, so the agent rests about 0.5 short of the target.
  EXPECT_NEAR(glm::distance(unit->GetTransform()->GetPosition(), glm::vec3(8.5f, 0, 9)), 0.5f, 0.25f);
}

TEST(NavMeshBuildTest, NothingWalkableAndForeignBytesAreRefused) {
  EXPECT_THROW(BakeNavMesh({}, NavBuildSettings{}), Engine::ArgumentError);
  // The triangle refers to vertices 1 and 2, but there is only vertex 0.
  EXPECT_THROW(BakeNavMesh({{{{0, 0, 0}}, {0, 1, 2}}}, NavBuildSettings{}), Engine::ArgumentError);
  const std::vector<std::uint8_t> foreign = {'H', 'N', 'A', 'X', 1, 0, 0, 0, 9, 9};
  EXPECT_THROW(NavMesh::Load(foreign), Engine::ArgumentError);
  std::vector<std::uint8_t> damaged = BakeNavMesh({Rect(0, 0, 4, 4)}, NavBuildSettings{});
  damaged.resize(40);
  EXPECT_THROW(NavMesh::Load(damaged), Engine::ArgumentError);
  // Neither refused load may leave a mesh behind.
  EXPECT_FALSE(NavMesh::IsLoaded());
}

}  // namespace

// Navigation and quality levels as the scripts reach them (LuaHelper, Engine.NavMesh, Engine.NavMeshAgent,
// Engine.QualitySettings), in the application's Lua environment.
#include <gtest/gtest.h>

#include "engine/nav/NavMesh.h"
#include "engine/nav/NavMeshBuilder.h"
#include "engine/quality/QualitySettings.h"
#include "lua/AppSurface.h"
#include "lua/LuaApp.h"
#include "support/CoreFixture.h"

namespace {

using Engine::Nav::WalkableMesh;
using HarlGame::LuaApp;

// The corners run (x0, z0), (x0, z1), (x1, z1), (x1, z0), and the two triangles share the diagonal
// from the first to the third. With x0 < x1 and z0 < z1 the cross product of each triangle's edges
// points up, +y, so keep the order of corners and indices together.
WalkableMesh Rect(float x0, float z0, float x1, float z1) {
  return {{{x0, 0, z0}, {x0, 0, z1}, {x1, 0, z1}, {x1, 0, z0}}, {0, 1, 2, 0, 2, 3}};
}

class NavigationScriptTest : public TestSupport::CoreTest {
 protected:
  // The frame loop, the navigation mesh and the quality level are static state that outlives a
  // test. Without these resets the next test would start with this one's mesh loaded or its level
  // chosen.
  ~NavigationScriptTest() override {
    Engine::FrameLoop::Reset();
    Engine::Nav::NavMesh::Clear();
    Engine::QualitySettings::Reset();
  }
  static Binding::LuaState& Lua() { return LuaTest::AppLua(); }
};

// The columns meet only at z 0 to 3, so the way from (1.5, 9) to (8.5, 9) leads down and round the
// hole. Hugging the inner corners (3, 3) and (7, 3) would take about 16.4 units, so a remaining
// distance above 17 also expects the path to keep some way off them.
TEST_F(NavigationScriptTest, ClosestPointsAgentsAndABakedMeshFromTheScripts) {
  // A "U" of two columns joined at the bottom: the hole between them is not walkable.
  const auto baked = Engine::Nav::BakeNavMesh({Rect(0, 0, 3, 10), Rect(7, 0, 10, 10), Rect(3, 0, 7, 3)}, {});
  Lua().SetGlobal("baked", std::span<const std::uint8_t>(baked));
  Lua().Run(R"lua(
    local V = Engine.Vector3
    Engine.NavMesh.Load(baked)
    assert(Engine.NavMesh.isLoaded)
    local unit = Engine.GameObject.New("unit")
    unit.transform.position = V.New(1.5, 0, 9)
    local agent = Engine.NavMeshAgent.AddTo(unit)
    local H = HarlGame.LuaHelper

    -- Reachable: the target itself.
    local reachable = H.GetNavClosestPoint(agent, V.New(8.5, 0, 9))
    assert(reachable.x == 8.5 and reachable.z == 9, tostring(reachable.x))
    -- In the hole: where a straight walk meets the column's edge.
    local edge = H.GetNavClosestPoint(agent, V.New(5, 0, 9))
    assert(edge.x > 2.0 and edge.x < 3.1 and math.abs(edge.z - 9) < 0.01, edge.x .. "," .. edge.z)
    -- Standing on the edge and looking out: nowhere to go, the zero vector.
    unit.transform.position = edge
    local none = H.GetNavClosestPoint(agent, V.New(5, 0, 9))
    assert(none.x == 0 and none.y == 0 and none.z == 0)

    unit.transform.position = V.New(1.5, 0, 9)
    agent.speed = 1000  -- a frame is 1/30 s
    assert(agent:SetDestination(V.New(8.5, 0, 9)) and agent.hasPath and agent.remainingDistance > 17)
  )lua",
            "=test");
  // At speed 1000 a frame of 1/30 s allows about 33 units, more than the whole detour, so one
  // measured frame is enough to arrive.
  Frames(2);  // the first frame measures no time; the second walks the whole way
  // The locals of the first chunk ended with it, so the unit is found again by name.
  Lua().Run(R"lua(
    local unit = Engine.GameObject.Find("unit")
    local p = unit.transform.position
    assert(math.abs(p.x - 8.5) < 0.2 and math.abs(p.z - 9) < 0.2, p.x .. "," .. p.z)
  )lua",
            "=test");
}

// Levels count from 0 while the Lua list of names counts from 1: six names mean levels 0 to 5, and
// 6 raises an error that names it. Passing false to SetQualityLevel still changes the texture
// limit but leaves anti-aliasing at the 8 that level 5 had set.
TEST_F(NavigationScriptTest, QualityLevelsByIndex) {
  Lua().Run(R"lua(
    local Q = Engine.QualitySettings
    assert(#Q.names == 6 and Q.names[1] == "Very Low" and Q.GetQualityLevel() == 3 and Q.antiAliasing == 2)
    HarlGame.LuaHelper.SetQualityLevel(5)
    assert(Q.GetQualityLevel() == 5 and Q.antiAliasing == 8 and Q.shadowDistance == 150)
    Q.SetQualityLevel(0, false)  -- the expensive anti-aliasing stays as it was
    assert(Q.GetQualityLevel() == 0 and Q.antiAliasing == 8 and Q.masterTextureLimit == 1)
    local ok, message = pcall(HarlGame.LuaHelper.SetQualityLevel, 6)
    assert(not ok and message:find("quality level 6 does not exist"), message)
  )lua",
            "=test");
}

}  // namespace

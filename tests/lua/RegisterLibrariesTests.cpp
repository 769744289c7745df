// The engine libraries through real Lua: each script builds a small world and asserts what it sees.
#include <gtest/gtest.h>

#include "engine/GameObject.h"
#include "engine/Scene.h"
#include "lua/ScriptFixture.h"

namespace {

class RegisterLibrariesTest : public LuaTest::ScriptTest {
 protected:
  // The libraries are registered before the chunk runs, since it reads Engine.Vector3 at once. V3
  // and near are globals because locals would end with this chunk and the test bodies could not
  // see them. near allows a difference below 1e-3 and puts its label in front of both numbers on
  // failure.
  RegisterLibrariesTest() {
    HarlGame::RegisterLibraries(lua);
    Run(R"lua(
      V3 = Engine.Vector3
      function near(a, b, what) assert(math.abs(a - b) < 1e-3, (what or "") .. ": " .. a .. " ~= " .. b) end
    )lua");
  }
};

// The ball, of default size at height 5, has its top at 5.5, so a ray from height 10 meets it
// after 4.5. The crate is 2 units high around the origin, which puts its top at 1 and the ray's
// distance to it at 9. The ray is given the direction (0, -3, 0) and normalizes it, so distances
// come out in world units.
TEST_F(RegisterLibrariesTest, PhysicsQueriesAndTheirTypes) {
  // The unknown layer name adds nothing to the mask, the trigger is ignored and the crate sits on
  // layer 8, so that query finds nothing. The sphere cast at x 1.4 hits because its radius of 0.5
  // reaches in to 0.9, past the crate's side at 1. With automatic syncing off, the moved ball is
  // still hit at its old place until SyncTransforms runs. The mesh indices 0, 2, 1 make the
  // triangle face up, towards the ray.
  Run(R"lua(
    local go = Engine.GameObject.New("crate")
    go.layer = 8
    local box = Engine.BoxCollider.Create(go)
    assert(Engine.BoxCollider.Create(go) == box)
    box.size = V3.New(2, 2, 2)
    local ball = Engine.SphereCollider.Create(Engine.GameObject.New("ball"))
    ball.transform.position = V3.New(0, 5, 0)
    ball.isTrigger = true

    local down = Engine.Ray.New(V3.New(0, 10, 0), V3.New(0, -3, 0))
    assert(down.direction == V3.New(0, -1, 0))
    local hit = Engine.Physics.Raycast(down)
    assert(hit.collider == ball and hit.transform == ball.transform)
    near(hit.distance, 4.5, "ball distance")
    hit = Engine.Physics.Raycast(down, 100, Engine.LayerMask.GetMask("Default", "Nowhere"),
                                 Engine.QueryTriggerInteraction.Ignore)
    assert(hit == nil)
    hit = Engine.Physics.Raycast(down, 100, 1 << 8)
    assert(hit.collider == box and hit.point == V3.New(0, 1, 0) and hit.normal == V3.up)
    assert(Engine.Physics.Raycast(down, 3) == nil)

    local all = Engine.Physics.RaycastAll(down)
    assert(all.Count == 2 and all:Get(0).collider == ball and all:Get(1).collider == box)
    assert(not pcall(all.Get, all, 2))
    assert(Engine.Physics.OverlapSphere(V3.zero, 0.1).Count == 1)
    assert(Engine.Physics.SphereCast(Engine.Ray.New(V3.New(1.4, 10, 0), V3.down), 0.5, 20, 1 << 8) ~= nil)

    Engine.Physics.autoSyncTransforms = false
    ball.transform.position = V3.New(50, 0, 0)
    assert(Engine.Physics.Raycast(down).collider == ball)
    Engine.Physics.SyncTransforms()
    assert(Engine.Physics.Raycast(down).collider == box)

    local verts, tris = Engine.Collections.Vector3List.New(), Engine.Collections.IntList.New()
    verts:Add(V3.New(-1, 0, -1)); verts:Add(V3.New(1, 0, -1)); verts:Add(V3.New(0, 0, 1))
    for _, i in ipairs({0, 2, 1}) do tris:Add(i) end
    local mesh = Engine.MeshCollider.Create(Engine.GameObject.New("floor"))
    mesh:SetTriangles(verts, tris)
    near(mesh:Raycast(Engine.Ray.New(V3.New(0, 3, 0), V3.down), 10).distance, 3, "mesh")

    local plane = Engine.Plane.New(V3.up, V3.New(0, 1, 0))
    near(plane:Raycast(down), 9, "plane")
    local bounds = Engine.Bounds.New(V3.zero, V3.New(2, 2, 2))
    assert(bounds:Contains(V3.New(1, 1, 1)) and bounds.max == V3.one)
    near(bounds:IntersectRay(down), 9, "bounds")
    assert(box.bounds == bounds)
    assert(Engine.LayerMask.NameToLayer("Water") == 4 and Engine.LayerMask.LayerToName(5) == "UI")
  )lua");
}

// Playing a source without a clip is no error and leaves it stopped at time 0. The listener volume
// belongs to the type and not to one listener, so the script puts it back to 1 at the end.
TEST_F(RegisterLibrariesTest, AudioSourcesListenersAndSettings) {
  Run(R"lua(
    local go = Engine.GameObject.New("speaker")
    local source = Engine.AudioSource.Create(go)
    source.volume, source.spatialBlend = 0.5, 1
    source.rolloffMode = Engine.AudioRolloffMode.Linear
    source.minDistance, source.maxDistance = 1, 11
    source:Play()  -- no clip: nothing plays
    assert(not source.isPlaying and source.clip == nil and source.time == 0)
    assert(Engine.AudioListener.Create(Engine.GameObject.New("ears")) ~= nil)
    Engine.AudioListener.volume = 0.25
    assert(Engine.AudioListener.volume == 0.25)
    local config = Engine.AudioSettings.GetConfiguration()
    assert(config.sampleRate == 44100 and config.speakerMode == Engine.AudioSpeakerMode.Stereo)
    assert(Engine.AudioSettings.outputSampleRate == 44100)
    Engine.AudioListener.volume = 1
  )lua");
}

TEST_F(RegisterLibrariesTest, ScenesLoadWithEventsAndResourcesLoad) {
  // The builder stands in for a scene file: loading "level" runs it, and the object it creates
  // becomes the single root that the script later finds.
  Engine::SceneManager::RegisterSceneBuilder("level",
                                             [](Engine::Scene&) { Engine::GameObject::Create("ground"); });
  // SM, seen, op and request are globals, because the test is split into chunks with frames
  // between them and each chunk needs the earlier values.
  Run(R"lua(
    SM = Engine.SceneManagement.SceneManager
    Mode = Engine.SceneManagement.LoadSceneMode
    seen = {}
    SM.sceneLoaded:AddListener(function(scene, mode) seen[#seen + 1] = scene.name .. ":" .. mode end)
    op = SM.LoadSceneAsync("level", Mode.Additive)
    op.allowSceneActivation = false
  )lua");
  // With activation forbidden, the load must stop at 0.9, not done and without having raised
  // sceneLoaded.
  Frame();
  Run(R"lua(
    near(op.progress, 0.9, "held"); assert(not op.isDone and #seen == 0)
    op.allowSceneActivation = true
  )lua");
  // Once activation is allowed, one frame finishes the load. The listener then records "level:1",
  // since the additive mode reaches Lua as the number 1.
  Frame();
  Run(R"lua(
    assert(op.isDone and op.scene.name == "level" and seen[1] == "level:1")
    local roots = SM.GetSceneByName("level"):GetRootGameObjects()
    assert(roots.Count == 1 and roots:Get(0).name == "ground")
    assert(SM.sceneCount == 1 and SM.GetActiveScene() == op.scene)
    SM.UnloadSceneAsync("level")
    assert(Engine.Resources.Load("nothing/here") == nil)
    request = Engine.Resources.LoadAsync("nothing/here", Engine.ResourceKind.TextAsset)
  )lua");
  // Unloading and the asynchronous resource load both need this frame. A resource that does not
  // exist still completes, with a nil asset rather than an error.
  Frame();
  Run(R"lua(assert(SM.sceneCount == 0 and not op.scene:IsValid() and request.isDone and request.asset == nil))lua");
}

// Halves round to the even neighbour, so 2.5 gives 2 and 3.5 gives 4. Repeat(-1, 3) wraps up to 2,
// PingPong(4, 3) turns back at 3 and gives 2, and DeltaAngle(350, 10) takes the short way of 20.
TEST_F(RegisterLibrariesTest, SystemInfoValueTypesMathDictionaryGcAndEnumerators) {
  // Adding a key twice raises an error, while removing it twice just returns false. The junk table
  // sits in its own block so that nothing refers to it when Collect runs; the allowance of 100000
  // absorbs other allocations. The enumerator calls its function three times for four MoveNext
  // calls: after the first empty result it stays finished and does not ask again.
  Run(R"lua(
    assert(Engine.SystemInfo.processorCount >= 1 and Engine.SystemInfo.systemMemorySize > 0)
    assert(Engine.SystemInfo.operatingSystem:find("Linux") == 1)
    assert(Engine.Screen.NeverSleep == -1)

    local V2I = Engine.Vector2Int
    local v = V2I.New(3, 4) + V2I.one
    assert(v == V2I.New(4, 5) and tostring(v) == "(4, 5)" and V2I.New(3, 4).magnitude == 5)
    assert(V2I.RoundToInt(Engine.Vector2.New(1.6, -1.6)) == V2I.New(2, -2))

    local M = Engine.Mathf
    near(M.Lerp(0, 10, 2), 10, "lerp clamps"); near(M.InverseLerp(10, 20, 15), 0.5, "inverse")
    near(M.Repeat(-1, 3), 2, "repeat"); near(M.PingPong(4, 3), 2, "ping-pong"); near(M.DeltaAngle(350, 10), 20, "delta")
    assert(M.RoundToInt(2.5) == 2 and M.RoundToInt(3.5) == 4 and M.Approximately(0.1 + 0.2, 0.3))
    near(M.MoveTowards(0, 10, 3), 3, "towards"); near(M.SmoothStep(0, 1, 0.5), 0.5, "smooth")

    local d = Engine.Collections.GameObjectDictionary.New()
    local go = Engine.GameObject.New("hero")
    d:Add("hero", go)
    assert(not pcall(d.Add, d, "hero", go))
    assert(d:Get("hero") == go and d:Get("villain") == nil and d:ContainsKey("hero") and d.Count == 1)
    assert(d.Keys:Get(0) == "hero")
    assert(d:Remove("hero") and not d:Remove("hero") and d.Count == 0)

    local before = Engine.GC.GetTotalMemory()
    do local junk = {} for i = 1, 10000 do junk[i] = {i} end end
    Engine.GC.Collect()
    assert(Engine.GC.GetTotalMemory() < before + 100000)

    local n = 0
    local e = Engine.LuaEnumerator.New(function() n = n + 1; if n <= 2 then return n * 10 end end)
    assert(e:MoveNext() and e.Current == 10 and e:MoveNext() and e.Current == 20)
    assert(not e:MoveNext() and e.Current == nil and not e:MoveNext() and n == 3)
  )lua");
}

}  // namespace

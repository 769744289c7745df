/*
 * Drives the render bindings from Lua on a headless 64 x 48 device and checks what scripts get
 * back: pixels, components, shader globals, pooled textures and particles. The fixture starts the
 * device and registers the bindings, after which the scripts assert for themselves. Error cases go
 * through ErrorOf, which hands the message back to C++ to be searched for a telling phrase.
 */
#include <gtest/gtest.h>

#include "engine/render/GraphicsDevice.h"
#include "engine/render/ScreenCapture.h"
#include "lua/ScriptFixture.h"

namespace {

class RegisterRenderTest : public LuaTest::ScriptTest {
 protected:
  // gtest builds a fixture for each test, so each one begins with its own Start, also after the
  // test that calls Stop. The size matters: the expected screen centre (32, 24) is half of 64 x
  // 48.
  RegisterRenderTest() {
    Engine::GraphicsDevice::Start({Engine::RenderMode::Headless, 64, 48});
    HarlGame::RegisterRender(lua);
  }
};

// A scene built by a script as a team writes one: a camera, a textured mesh, a screenshot read back.
TEST_F(RegisterRenderTest, AScriptBuildsASceneAndReadsItsPixels) {
  // The quad lies around the origin, straight ahead of the camera, so it covers the centre pixel
  // (32, 24), while (2, 2) in the corner shows the background. Pure red on pure blue lets one
  // channel tell them apart. The depth of 10 is the distance from z = -10 to 0. Lua tables count
  // from 1 but vertex indices from 0, so triangles[3] is the third index, 2.
  Run(R"lua(
    local eye = Engine.GameObject.New("Eye")
    eye.transform.position = Engine.Vector3.New(0, 0, -10)
    local camera = eye:AddComponent(Engine.Camera)
    assert(eye:GetComponent(Engine.Camera) == camera and Engine.Camera.main == camera)
    camera.clearFlags = Engine.CameraClearFlags.SolidColor
    camera.backgroundColor = Engine.Color.New(0, 0, 1, 1)
    camera.orthographic = true
    camera.orthographicSize = 4

    local mesh = Engine.Mesh.New()
    mesh.vertices = {Engine.Vector3.New(-1, -1, 0), Engine.Vector3.New(1, -1, 0), Engine.Vector3.New(1, 1, 0),
                     Engine.Vector3.New(-1, 1, 0)}
    mesh.uv = {Engine.Vector2.New(0, 0), Engine.Vector2.New(1, 0), Engine.Vector2.New(1, 1), Engine.Vector2.New(0, 1)}
    mesh.triangles = {0, 1, 2, 0, 2, 3}
    assert(mesh.vertexCount == 4 and #mesh.triangles == 6 and mesh.triangles[3] == 2)

    local texture = Engine.Texture2D.New(1, 1)
    texture:SetPixel(0, 0, Engine.Color.New(1, 0, 0, 1))
    texture:Apply()
    assert(texture.uploadCount == 1)
    local material = Engine.Material.New(Engine.Shader.Find("Unlit/Texture"))
    material.mainTexture = texture
    assert(material.mainTexture == texture and material.passCount == 1)

    local quad = Engine.GameObject.New("Quad")
    quad:AddComponent(Engine.MeshFilter).sharedMesh = mesh
    local renderer = quad:AddComponent(Engine.MeshRenderer)
    renderer.sharedMaterial = material
    assert(quad:GetComponent(Engine.Renderer) == renderer)

    local centre = camera:WorldToScreenPoint(Engine.Vector3.zero)
    assert(centre.x == 32 and centre.y == 24 and centre.z == 10)
    local shot = Engine.ScreenCapture.CaptureScreenshotAsTexture()
    local inside, outside = shot:GetPixel(32, 24), shot:GetPixel(2, 2)
    assert(inside.r == 1 and inside.b == 0, tostring(inside))
    assert(outside.b == 1 and outside.r == 0, tostring(outside))
  )lua");
}

// A query for the base type Renderer finds two on the child: the SpriteRenderer and the one that
// comes with the ParticleSystem. Inactive objects count only when `true` is passed. The second
// GetTemporary takes `a` out of the pool again, so Blit draws into a texture that is in use. With
// a rate of 0, the 12 particles can come only from the burst at time 0, which Play emits without
// waiting for a frame.
TEST_F(RegisterRenderTest, ComponentQueriesGlobalsTexturesAndParticles) {
  Run(R"lua(
    local root = Engine.GameObject.New("Root")
    local child = Engine.GameObject.New("Child")
    child.transform.parent = root.transform
    child:AddComponent(Engine.SpriteRenderer)
    child:AddComponent(Engine.ParticleSystem)
    local found = root:GetComponentsInChildren(Engine.Renderer)
    assert(#found == 2, #found)
    assert(root:GetComponentInChildren(Engine.ParticleSystem) ~= nil and root:GetComponent(Engine.Renderer) == nil)
    child:SetActive(false)
    assert(#root:GetComponentsInChildren(Engine.Renderer) == 0 and #root:GetComponentsInChildren(Engine.Renderer, true) == 2)

    Engine.Shader.SetGlobalFloat("AGW_WindSpeed", 4)
    Engine.Shader.SetGlobalVector("AGW_WindDirection", Engine.Vector4.New(0, 0, 1, 0))
    assert(Engine.Shader.GetGlobalFloat("AGW_WindSpeed") == 4)
    assert(Engine.Shader.GetGlobalVector("AGW_WindDirection").z == 1)

    local a = Engine.RenderTexture.GetTemporary(32, 16)
    Engine.RenderTexture.ReleaseTemporary(a)
    assert(Engine.RenderTexture.GetTemporary(32, 16) == a, "a released texture of that size is reused")
    local source = Engine.Texture2D.New(2, 2, Engine.TextureFormat.RGB24)
    source.filterMode = Engine.FilterMode.Point
    Engine.Graphics.Blit(source, a, Engine.Material.New(Engine.Shader.Find("Hidden/Blur")), 1)

    local ps = Engine.GameObject.New("Sparks"):AddComponent(Engine.ParticleSystem)
    ps.rateOverTime = 0
    ps:AddBurst(0, 12)
    ps:Play()
    assert(ps.isPlaying and ps.particleCount == 12)
    ps:Clear(); ps:Stop()
    assert(ps.isStopped)
  )lua");
  // Two different refusals: Vector3 is no component at all, whereas Renderer is one that serves in
  // queries, as above, but cannot be added itself.
  EXPECT_NE(ErrorOf("Engine.GameObject.New():AddComponent(Engine.Vector3)").find("not a component type"),
            std::string::npos);
  EXPECT_NE(ErrorOf("Engine.GameObject.New():AddComponent(Engine.Renderer)").find("only looked up"),
            std::string::npos);
}

TEST_F(RegisterRenderTest, PixelOperationsWithRenderingOffRaiseAScriptError) {
  // The fixture has already started the device, so it is stopped here to reach the state in which
  // reading pixels must raise a Lua error.
  Engine::GraphicsDevice::Stop();
  EXPECT_NE(ErrorOf("Engine.ScreenCapture.CaptureScreenshotAsTexture()").find("rendering is off"),
            std::string::npos);
  EXPECT_NE(ErrorOf("Engine.Texture2D.New(1, 1):ReadPixels(Engine.Rect.New(0, 0, 1, 1), 0, 0)")
                .find("rendering is off"),
            std::string::npos);
}

}  // namespace

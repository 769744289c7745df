#include <glm/gtc/quaternion.hpp>

#include "RenderFixture.h"

namespace {

using namespace Engine;
using RenderTest::MatchesGolden;

class CameraTest : public RenderTest::RenderFixture {};

void ExpectNear(const glm::vec3& actual, const glm::vec3& expected) {
  EXPECT_NEAR(actual.x, expected.x, 1e-3f);
  EXPECT_NEAR(actual.y, expected.y, 1e-3f);
  EXPECT_NEAR(actual.z, expected.z, 1e-3f);
}

// A 64x48 screen: aspect 4/3; with a vertical field of view of 90 degrees the view's half height at
// distance d is d and its half width 4d/3.
TEST_F(CameraTest, PerspectiveProjectionMatchesHandWorkedPoints) {
  Camera* camera = MakeCamera({0, 0, -10});
  camera->fieldOfView = 90.0f;
  struct Case {
    glm::vec3 world;
    glm::vec3 screen;
  };
  const Case cases[] = {
      {{0, 0, 0}, {32, 24, 10}},             // straight ahead: the centre
      {{0, 10, 0}, {32, 48, 10}},            // top edge
      {{-40.0f / 3.0f, 0, 0}, {0, 24, 10}},  // left edge
      {{5, -5, 10}, {38, 18, 20}},           // 20 in front: half width 80/3, half height 20
  };
  for (const Case& c : cases) {
    ExpectNear(camera->WorldToScreenPoint(c.world), c.screen);
    ExpectNear(camera->ScreenToWorldPoint(c.screen), c.world);
  }
  ExpectNear(camera->WorldToViewportPoint({0, 10, 0}), {0.5f, 1.0f, 10.0f});
  ExpectNear(camera->ViewportToWorldPoint({1.0f, 0.5f, 10.0f}), {40.0f / 3.0f, 0, 0});
}

TEST_F(CameraTest, OrthographicAndTurnedCameras) {
  Camera* camera = MakeCamera({0, 0, -10});
  camera->orthographic = true;
  camera->orthographicSize = 5.0f;
  // Half height 5, half width 20/3, whatever the distance.
  ExpectNear(camera->WorldToScreenPoint({5, 2.5f, 30}), {32 + 32 * 0.75f, 36, 40});
  const Ray ray = camera->ScreenPointToRay({48, 12, 0});
  ExpectNear(ray.direction, {0, 0, 1});
  ExpectNear(ray.origin, {10.0f / 3.0f, -2.5f, -10 + camera->nearClipPlane});

  // Yaw 90: the camera looks along +x and its right is -z.
  Camera* turned = MakeCamera({0, 0, 0});
  turned->fieldOfView = 90.0f;
  turned->GetTransform()->SetRotation(glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 1, 0)));
  ExpectNear(turned->WorldToScreenPoint({10, 0, 0}), {32, 24, 10});
  ExpectNear(turned->WorldToScreenPoint({10, 0, -10}), {56, 24, 10});
  const Ray centre = turned->ScreenPointToRay({32, 24, 0});
  ExpectNear(centre.direction, {1, 0, 0});
}

TEST_F(CameraTest, ViewportRectangleAndTargetTextureSetThePixels) {
  Camera* camera = MakeCamera();
  camera->rect = Rect{0.5f, 0.0f, 0.5f, 0.5f};
  EXPECT_EQ(camera->pixelRect(), (RectInt{32, 0, 32, 24}));
  ExpectNear(camera->WorldToScreenPoint({0, 0, 0}), {48, 12, 10});
  RenderTexture* target = RenderTexture::Create(20, 10);
  camera->SetTargetTexture(target);
  EXPECT_EQ(camera->pixelRect(), (RectInt{10, 0, 10, 5}));
}

TEST_F(CameraTest, MainIsTheCameraTaggedMainCameraElseTheFirstEnabled) {
  EXPECT_EQ(Camera::main(), nullptr);
  Camera* first = MakeCamera({0, 0, 0}, "First");
  Camera* second = MakeCamera({0, 0, 0}, "Second");
  EXPECT_EQ(Camera::main(), first);
  second->GetGameObject()->SetTag("MainCamera");
  EXPECT_EQ(Camera::main(), second);
  second->SetEnabled(false);
  EXPECT_EQ(Camera::main(), first);
}

// Two cameras share the screen: the deeper one draws later, over the other's right half. Solid colour
// clears its rectangle; depth-only keeps the colour and the nearer quad of the first camera shows through;
// nothing keeps both.
TEST_F(CameraTest, ClearFlagsAndDepthOrderGolden) {
  Material* red = Unlit(Color{1, 0, 0, 1});
  Material* blue = Unlit(Color{0, 0, 1, 1});
  GameObject* near = MakeMeshObject(Quad(4.0f), red, {0, 0, 0});
  GameObject* far = MakeMeshObject(Quad(12.0f), blue, {0, 0, 5});
  near->SetLayer(1);
  far->SetLayer(2);

  Camera* back = MakeCamera({0, 0, -10}, "Back");
  back->depth = 0;
  back->backgroundColor = Color{0, 0.5f, 0, 1};
  back->cullingMask = 1 << 1;  // the red quad only
  Camera* front = MakeCamera({0, 0, -10}, "Front");
  front->depth = 1;
  front->rect = Rect{0.5f, 0, 0.5f, 1};
  front->clearFlags = CameraClearFlags::Depth;
  front->cullingMask = 1 << 2;  // the blue quad only; it is further than the red one but depth was cleared
  Frame();
  EXPECT_TRUE(MatchesGolden(*Screen(), "camera_depth_order"));

  front->clearFlags = CameraClearFlags::SolidColor;
  front->backgroundColor = Color{1, 1, 0, 1};
  front->depth = -1;  // now the back camera draws last, over all of the screen
  EXPECT_TRUE(MatchesGolden(*Screen(), "camera_clear_solid_then_back"));
}

// Letting go of a target gives back the camera's use of it and nothing more: the pixels stay.
TEST_F(CameraTest, ARenderedTargetKeepsItsPixelsOnceTheCameraLetsGoOfIt) {
  RenderTexture* target = RenderTexture::Create(16, 8, 24);
  Camera* camera = MakeCamera();
  camera->backgroundColor = Color{1, 0, 0, 1};
  camera->SetTargetTexture(target);
  camera->Render();
  camera->SetTargetTexture(nullptr);
  EXPECT_TRUE(target->IsCreated());
  auto* read = Object::Create<Texture2D>("read", 16, 8);
  RenderTexture::SetActive(target);
  read->ReadPixels(RectInt{0, 0, 16, 8}, 0, 0);
  RenderTexture::SetActive(nullptr);
  EXPECT_EQ(read->GetPixel(3, 3), (Color32{255, 0, 0, 255}));
}

TEST_F(CameraTest, CameraWithTargetTextureRendersIntoItAndReadsBack) {
  RenderTexture* target = RenderTexture::Create(16, 8, 24);
  MakeMeshObject(Quad(10.0f), Unlit(Color{0, 1, 0, 1}), {0, 0, 0});
  Camera* camera = MakeCamera();
  camera->orthographic = true;
  camera->orthographicSize = 4.0f;  // the view is 16 x 8 world units: the quad covers x -5..5 of -8..8
  camera->backgroundColor = Color{0.2f, 0.2f, 0.2f, 1};
  camera->SetTargetTexture(target);
  Frame();  // target cameras render every frame, headless too

  auto* read = Object::Create<Texture2D>("read", 16, 8);
  RenderTexture::SetActive(target);
  read->ReadPixels(RectInt{0, 0, 16, 8}, 0, 0);
  RenderTexture::SetActive(nullptr);
  EXPECT_EQ(read->GetPixel(0, 4), (Color32{51, 51, 51, 255}));  // background
  EXPECT_EQ(read->GetPixel(8, 4), (Color32{0, 255, 0, 255}));   // quad
  EXPECT_EQ(read->GetPixel(15, 0), (Color32{51, 51, 51, 255}));
  EXPECT_TRUE(MatchesGolden(*read, "render_texture_readback"));
}

}  // namespace

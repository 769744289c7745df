// The UI drawn through the renderer, compared with golden images (tests/engine/ui/golden).
#include <gtest/gtest.h>

#include "engine/render/RenderFixture.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/GraphicRaycaster.h"
#include "engine/ui/Image.h"
#include "engine/ui/Masks.h"
#include "engine/ui/Text.h"

namespace {

using Engine::RectTransform;

class UiRenderTest : public RenderTest::RenderFixture {
 protected:
  static constexpr int kW = 256;
  static constexpr int kH = 96;
  UiRenderTest() {
    Engine::GraphicsDevice::Start({Engine::RenderMode::Headless, kW, kH});
    auto* object = Engine::GameObject::Create("Canvas");
    canvasRect = object->AddComponent<RectTransform>();
    canvas = object->AddComponent<Engine::Canvas>();
    MakeCamera();  // clears the screen to black before the overlay
  }
  RectTransform* Element(const std::string& name, glm::vec2 lowerLeft, glm::vec2 size,
                         RectTransform* parent = nullptr) {
    auto* rect = Engine::GameObject::Create(name)->AddComponent<RectTransform>();
    rect->SetParent(parent != nullptr ? parent : canvasRect, false);
    rect->SetAnchorMin({0, 0});
    rect->SetAnchorMax({0, 0});
    rect->SetPivot({0, 0});
    rect->SetSizeDelta(size);
    rect->SetAnchoredPosition(lowerLeft);
    return rect;
  }
  Engine::Texture2D* Shot() {
    Engine::RenderPipeline::RequestScreenFrame();
    Frame();
    return Screen();
  }
  RectTransform* canvasRect = nullptr;
  Engine::Canvas* canvas = nullptr;
};

TEST_F(UiRenderTest, AMixedScriptTextMatchesItsGoldenImage) {
  auto* text = Element("Title", {4, 8}, {248, 80})->GetGameObject()->AddComponent<Engine::UI::Text>();
  text->SetFontSize(22);
  text->SetAlignment(Engine::TextAnchor::MiddleCenter);
  text->SetText("登录 <color=#ffcc00>Login</color>\n<b>中文</b> and <i>English</i>");
  EXPECT_TRUE(RenderTest::MatchesGolden(*Shot(), "ui_mixed_text", 8));
}

TEST_F(UiRenderTest, ImagesSlicedFilledAndClippedMatchTheirGoldenImage) {
  // An 8x8 sprite: a white frame two pixels wide around red.
  auto* texture = Engine::Object::Create<Engine::Texture2D>("frame", 8, 8);
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) {
      const bool edge = x < 2 || y < 2 || x > 5 || y > 5;
      texture->SetPixel(x, y, edge ? Engine::Color32{255, 255, 255, 255} : Engine::Color32{255, 0, 0, 255});
    }
  }
  texture->SetFilterMode(Engine::FilterMode::Point);
  texture->Apply();
  Engine::Sprite* sprite = Engine::Sprite::Create(texture, {0, 0, 8, 8}, {0.5f, 0.5f});
  sprite->SetBorder({2, 2, 2, 2});

  auto* sliced = Element("sliced", {8, 8}, {80, 40})->GetGameObject()->AddComponent<Engine::UI::Image>();
  sliced->SetSprite(sprite);
  sliced->SetType(Engine::UI::Image::Type::Sliced);

  auto* radial = Element("radial", {100, 8}, {60, 60})->GetGameObject()->AddComponent<Engine::UI::Image>();
  radial->SetType(Engine::UI::Image::Type::Filled);
  radial->SetFillAmount(0.25f);
  radial->SetColor({0, 1, 0, 1});

  RectTransform* viewport = Element("viewport", {180, 8}, {40, 40});
  viewport->GetGameObject()->AddComponent<Engine::UI::RectMask2D>();
  auto* inside =
      Element("inside", {20, 20}, {60, 60}, viewport)->GetGameObject()->AddComponent<Engine::UI::Image>();
  inside->SetColor({0, 0.5f, 1, 1});

  Engine::Texture2D* shot = Shot();
  // The sliced frame keeps two-pixel white borders however wide it is stretched.
  EXPECT_EQ(shot->GetPixel(9, 30), (Engine::Color32{255, 255, 255, 255}));
  EXPECT_EQ(shot->GetPixel(11, 30), (Engine::Color32{255, 0, 0, 255}));
  EXPECT_EQ(shot->GetPixel(86, 30), (Engine::Color32{255, 255, 255, 255}));
  // A quarter turn from the top, clockwise: the upper right quadrant only.
  EXPECT_EQ(shot->GetPixel(140, 60).g, 255);
  EXPECT_EQ(shot->GetPixel(120, 60).g, 0);
  EXPECT_EQ(shot->GetPixel(140, 20).g, 0);
  // Clipped to the viewport.
  EXPECT_EQ(shot->GetPixel(210, 40).b, 255);
  EXPECT_EQ(shot->GetPixel(230, 40).b, 0);
  EXPECT_TRUE(RenderTest::MatchesGolden(*shot, "ui_images"));
}

TEST_F(UiRenderTest, ACameraCanvasIsDrawnByItsCameraInFrontOfTheScene) {
  Engine::Camera* camera = Engine::Camera::main();
  ASSERT_NE(camera, nullptr);
  canvas->SetRenderMode(Engine::CanvasRenderMode::ScreenSpaceCamera);
  canvas->SetWorldCamera(camera);
  canvas->SetPlaneDistance(5);
  auto* image = Element("half", {0, 0}, {128, 96})->GetGameObject()->AddComponent<Engine::UI::Image>();
  image->SetColor({1, 0, 1, 1});
  Engine::Texture2D* shot = Shot();
  EXPECT_EQ(shot->GetPixel(60, 50), (Engine::Color32{255, 0, 255, 255}));
  EXPECT_EQ(shot->GetPixel(200, 50), (Engine::Color32{0, 0, 0, 255}));
  EXPECT_NEAR(canvasRect->GetPosition().z, camera->GetTransform()->GetPosition().z + 5, 1e-4f);

  // Pointer events find it through the same camera.
  canvas->GetGameObject()->AddComponent<Engine::UI::GraphicRaycaster>();
  auto* system = Engine::GameObject::Create("EventSystem")->AddComponent<Engine::EventSystems::EventSystem>();
  Engine::EventSystems::PointerEventData pointer(system);
  std::vector<Engine::EventSystems::RaycastResult> hits;
  pointer.position = {60, 50};
  system->RaycastAll(pointer, hits);
  ASSERT_EQ(hits.size(), 1u);
  EXPECT_EQ(hits[0].gameObject.Get(), image->GetGameObject());
  pointer.position = {200, 50};
  system->RaycastAll(pointer, hits);
  EXPECT_TRUE(hits.empty());
}

}  // namespace

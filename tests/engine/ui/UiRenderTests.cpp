// The UI drawn through the renderer, compared with golden images (tests/engine/ui/golden).
#include <gtest/gtest.h>

#include <string>

#include "engine/input/InputRecording.h"
#include "engine/input/InputReplay.h"

#include "engine/render/RenderFixture.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/GraphicRaycaster.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputCaret.h"
#include "engine/ui/InputField.h"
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

// Replays `lines` (each a JSON object without its "frame" member) on the frames after the current one.
void ReplayFromNextFrame(const std::vector<std::string>& lines) {
  std::string recording;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const int frame = Engine::Time::frameCount() + 1 + static_cast<int>(i);
    recording += "{\"frame\": " + std::to_string(frame) + (lines[i].empty() ? "" : ", ") + lines[i] + "}\n";
  }
  Engine::InputReplay::Start(Engine::ParseInputRecording(recording));
}

TEST_F(UiRenderTest, AnInputFieldDrawsItsBlinkingCaretAndItsSelection) {
  canvas->GetGameObject()->AddComponent<Engine::UI::GraphicRaycaster>();
  Engine::GameObject::Create("EventSystem")->AddComponent<Engine::EventSystems::EventSystem>();
  RectTransform* box = Element("Name", {8, 28}, {240, 40});
  box->GetGameObject()->AddComponent<Engine::UI::Image>();
  auto* field = box->GetGameObject()->AddComponent<Engine::UI::InputField>();
  RectTransform* label = Element("Text", {6, 0}, {228, 40}, box);
  auto* text = label->GetGameObject()->AddComponent<Engine::UI::Text>();
  text->SetFontSize(20);
  text->SetAlignment(Engine::TextAnchor::MiddleLeft);
  text->SetColor({0, 0, 0, 1});
  field->textComponent = Engine::Handle<Engine::UI::Text>(text);
  field->caretWidth = 2;
  field->caretColor = {1, 0, 0, 1};
  field->selectionColor = {0.4f, 0.6f, 1, 1};
  Frame();  // laid out, so the pointer finds the field

  ReplayFromNextFrame({R"("mouse": {"x": 128, "y": 48, "buttons": [true]})",
                       R"("mouse": {"buttons": [false]})", R"("text": "Ada 李雷")"});
  Frames(3);
  ASSERT_TRUE(field->isFocused());
  Engine::Texture2D* shot = Shot();
  EXPECT_TRUE(RenderTest::MatchesGolden(*shot, "ui_input_caret"));
  // The caret stands after the last character: red there, on the text's line.
  const Engine::UI::InputCaret* caret = field->caret();
  ASSERT_NE(caret, nullptr);
  EXPECT_EQ(caret->GetTransform()->GetSiblingIndex(), label->GetSiblingIndex() - 1);  // under the text
  const auto& characters = text->cachedTextGenerator().characters();
  ASSERT_EQ(characters.size(), 7u);  // six units and the end
  // The text's rectangle starts 14 pixels from the left of the screen and its pivot is its corner.
  const int caretX = 14 + static_cast<int>(characters.back().cursorPos.x) + 1;
  const Engine::Color32 red{255, 0, 0, 255};
  EXPECT_EQ(shot->GetPixel(caretX, 48), red);
  const auto background = [&] { return Screen()->GetPixel(240, 48); };

  // Half a blink period (0.59 s) later the caret is off; after the other half it is on again. Frames of
  // 0.3 s stay under the longest frame the clock counts.
  Frame(0.3);
  Engine::RenderPipeline::RequestScreenFrame();
  Frame(0.3);
  EXPECT_EQ(Screen()->GetPixel(caretX, 48), background());
  Frame(0.3);
  Engine::RenderPipeline::RequestScreenFrame();
  Frame(0.3);
  EXPECT_EQ(Screen()->GetPixel(caretX, 48), red);

  // Shift+Left twice selects the two Chinese characters: the highlight is under them, no caret is drawn.
  ReplayFromNextFrame({R"("keys": ["LeftShift", "LeftArrow"])", R"("keys": ["LeftShift"])",
                       R"("keys": ["LeftShift", "LeftArrow"])"});
  Frames(3);
  EXPECT_EQ(field->selectionAnchorPosition(), 6);
  EXPECT_EQ(field->selectionFocusPosition(), 4);
  shot = Shot();
  EXPECT_TRUE(RenderTest::MatchesGolden(*shot, "ui_input_selection"));
  EXPECT_EQ(shot->GetPixel(caretX, 48), background());
  const auto& highlight = field->caret()->mesh();
  ASSERT_EQ(highlight.QuadCount(), 1);
  EXPECT_EQ(highlight.vertices[0].position.x, characters[4].cursorPos.x);
  EXPECT_EQ(highlight.vertices[2].position.x, characters[6].cursorPos.x);
  const int lineTop = 28 + static_cast<int>(text->cachedTextGenerator().lines()[0].topY);
  EXPECT_EQ(shot->GetPixel(14 + static_cast<int>(characters[5].cursorPos.x), lineTop - 1),
            (Engine::Color32{102, 153, 255, 255}));

  // Typing replaces the selection; leaving the field hides the caret.
  ReplayFromNextFrame({R"("text": "!")", R"("keys": ["Return"])"});
  Frames(2);
  EXPECT_EQ(field->text(), "Ada !");
  EXPECT_FALSE(field->isFocused());
  EXPECT_EQ(field->caret()->mesh().QuadCount(), 0);
}

// A white disc on transparent texels, as a sprite.
Engine::Sprite* Disc(int size) {
  auto* texture = Engine::Object::Create<Engine::Texture2D>("disc", size, size);
  const float r = size / 2.0f;
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      const float dx = x + 0.5f - r, dy = y + 0.5f - r;
      const bool inside = dx * dx + dy * dy <= r * r;
      texture->SetPixel(x, y, inside ? Engine::Color32{255, 255, 255, 255} : Engine::Color32{0, 0, 0, 0});
    }
  }
  texture->SetFilterMode(Engine::FilterMode::Point);
  texture->Apply();
  return Engine::Sprite::Create(texture, {0, 0, float(size), float(size)}, {0.5f, 0.5f});
}

TEST_F(UiRenderTest, StencilMasksShowTheirContentsInTheirShapeAndNest) {
  using Engine::UI::Image;
  using Engine::UI::Mask;
  Engine::Sprite* disc = Disc(64);
  const auto image = [&](const std::string& name, glm::vec2 at, glm::vec2 size, Engine::Color color,
                         RectTransform* parent) {
    auto* made = Element(name, at, size, parent)->GetGameObject()->AddComponent<Image>();
    made->SetColor(color);
    return made;
  };
  // A round mask with a square in it, and inside that a rectangular mask over its right part with a
  // larger square of its own: magenta only where both masks are.
  Image* round = image("round", {16, 16}, {64, 64}, {1, 1, 1, 1}, nullptr);
  round->SetSprite(disc);
  round->GetGameObject()->AddComponent<Mask>()->showMaskGraphic = false;
  image("square", {-8, -8}, {80, 80}, {1, 0.8f, 0, 1}, round->rectTransform());
  Image* inner = image("inner", {40, -10}, {40, 50}, {1, 1, 1, 1}, round->rectTransform());
  inner->GetGameObject()->AddComponent<Mask>()->showMaskGraphic = false;
  image("magenta", {-60, -10}, {120, 120}, {1, 0, 1, 1}, inner->rectTransform());
  // A second round mask beside it, drawn in blue, whose green content reaches left across the first one:
  // it shows only in its own disc.
  Image* second = image("second", {120, 16}, {64, 64}, {0, 0, 1, 1}, nullptr);
  second->SetSprite(disc);
  second->GetGameObject()->AddComponent<Mask>();
  image("green", {-110, 20}, {150, 24}, {0, 1, 0, 0.8f}, second->rectTransform());
  // Unmasked, over everything.
  image("bar", {0, 4}, {256, 6}, {1, 0, 0, 1}, nullptr);

  Engine::Texture2D* shot = Shot();
  const Engine::Color32 black{0, 0, 0, 255};
  EXPECT_EQ(shot->GetPixel(48, 48), (Engine::Color32{255, 204, 0, 255}));  // the square, inside the disc
  EXPECT_EQ(shot->GetPixel(18, 18), black);  // the square's corner, outside the disc
  EXPECT_EQ(shot->GetPixel(66, 40), (Engine::Color32{255, 0, 255, 255}));  // both masks
  EXPECT_EQ(shot->GetPixel(90, 40), black);  // inside the inner mask's rectangle, outside the disc
  EXPECT_EQ(shot->GetPixel(30, 50), (Engine::Color32{255, 204, 0, 255}));  // the green does not reach here
  EXPECT_EQ(shot->GetPixel(152, 48).b, 51);                                // green over the blue disc
  EXPECT_EQ(shot->GetPixel(152, 48).g, 204);
  EXPECT_EQ(shot->GetPixel(100, 48), black);  // between the discs
  EXPECT_EQ(shot->GetPixel(48, 6), (Engine::Color32{255, 0, 0, 255}));
  EXPECT_TRUE(RenderTest::MatchesGolden(*shot, "ui_stencil_masks"));
}

}  // namespace

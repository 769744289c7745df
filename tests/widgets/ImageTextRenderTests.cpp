// The rich text drawn through the renderer: the chat line of the example with an image placed in its gap
// (as a script places it) and the link's underline, compared with a golden image (tests/widgets/golden).
#include <gtest/gtest.h>

#include "engine/render/RenderFixture.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "widgets/ImageText.h"

namespace {

using Engine::RectTransform;

class ImageTextRenderTest : public RenderTest::RenderFixture {
 protected:
  static constexpr int kW = 256;
  static constexpr int kH = 64;
  ImageTextRenderTest() {
    Engine::GraphicsDevice::Start({Engine::RenderMode::Headless, kW, kH});
    auto* object = Engine::GameObject::Create("Canvas");
    canvasRect = object->AddComponent<RectTransform>();
    object->AddComponent<Engine::Canvas>();
    MakeCamera();
  }
  RectTransform* Element(const std::string& name, glm::vec2 lowerLeft, glm::vec2 size,
                         RectTransform* parent) {
    auto* rect = Engine::GameObject::Create(name)->AddComponent<RectTransform>();
    rect->SetParent(parent, false);
    rect->SetAnchorMin({0, 0});
    rect->SetAnchorMax({0, 0});
    rect->SetPivot({0, 0});
    rect->SetSizeDelta(size);
    rect->SetAnchoredPosition(lowerLeft);
    return rect;
  }
  RectTransform* canvasRect = nullptr;
};

TEST_F(ImageTextRenderTest, TheChatLineWithItsImageAndUnderlineMatchesItsGoldenImage) {
  RectTransform* rect = Element("Chat", {8, 8}, {240, 48}, canvasRect);
  auto* rich = rect->GetGameObject()->AddComponent<HarlGame::ImageText>();
  rich->SetFontSize(20);
  rich->SetAlignment(Engine::TextAnchor::MiddleLeft);
  rich->SetText("Hi {3|7|Click|#ff0000|#00ff00|1|x}! {2|5|40|20|0|-4|a}");
  Frame();
  // The image goes where the gap's record says, as large as the gap (20 high, twice as wide).
  const auto& gap = *rich->imageParseInfoList()[0];
  auto* image = Element("Icon", {gap.position.x, gap.position.y}, {40, 20}, rect)
                    ->GetGameObject()
                    ->AddComponent<Engine::UI::Image>();
  image->SetColor({0.2f, 0.6f, 1.0f, 1.0f});
  Engine::RenderPipeline::RequestScreenFrame();
  Frame();
  Engine::Texture2D* shot = Screen();
  EXPECT_TRUE(RenderTest::MatchesGolden(*shot, "image_text_chat_line", 8));
  // The underline is green, under the red link.
  const auto& box = rich->underlineParseInfoList()[0]->boxes[0];
  const int x = static_cast<int>(8 + box.x + box.width / 2);
  const int y = static_cast<int>(8 + box.y) - 1;
  EXPECT_EQ(shot->GetPixel(x, y).g, 255) << x << "," << y;
  EXPECT_EQ(shot->GetPixel(x, y).r, 0);
}

}  // namespace

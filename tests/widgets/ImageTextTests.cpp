// The rich text component on the real text generator and event system: image gaps, link boxes, underlines,
// the quads it drops, and clicks.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/Errors.h"
#include "engine/input/Input.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/GraphicRaycaster.h"
#include "engine/ui/UiFixture.h"
#include "widgets/ImageText.h"

namespace {

using Engine::RectTransform;
using Engine::UI::UIMesh;
using Engine::UI::UIVertex;
using HarlGame::ImageText;
namespace Events = Engine::EventSystems;

class ImageTextTest : public UiTest::UiTest {
 protected:
  // A text of `size` whose centre is at screen point `center`.
  template <class T = ImageText>
  T* Make(glm::vec2 center, glm::vec2 size, const std::string& text, int fontSize = 20) {
    RectTransform* rect = Element("text");
    rect->SetSizeDelta(size);
    rect->SetAnchoredPosition(center - glm::vec2(640, 360));
    auto* component = rect->GetGameObject()->AddComponent<T>();
    component->SetFontSize(fontSize);
    component->SetText(text);
    return component;
  }
  // The plain text's mesh of what the rich text shows, with the same settings: the reference geometry.
  std::vector<UIVertex> Reference(const ImageText& rich) {
    auto* plain = Make<Engine::UI::Text>({0, 0}, rich.rectTransform()->rect().size(), rich.outputText(),
                                         rich.fontSize());
    plain->SetColor(rich.color());
    Frame();
    return plain->mesh().vertices;
  }
  static Engine::Rect Bounds(const std::vector<UIVertex>& verts, int first, int last) {
    glm::vec2 lo(verts[first].position), hi = lo;
    for (int i = first; i <= last; ++i) {
      lo = glm::min(lo, glm::vec2(verts[i].position));
      hi = glm::max(hi, glm::vec2(verts[i].position));
    }
    return Engine::Rect::MinMax(lo, hi);
  }
};

TEST_F(ImageTextTest, TheImageGapIsLiftedAndBlankedAndTheLinkBoxedAndUnderlined) {
  ImageText* rich = Make({640, 360}, {600, 100}, "Hi {3|7|Click|#ff0000|#00ff00|1|x}! {2|5|40|20|0|-4|a}");
  Frame();
  const std::vector<UIVertex> plain = Reference(*rich);
  ASSERT_EQ(plain.size(), 11u * 4);

  // The gap: the quad's lower left corner, a tenth of the font size lower.
  const auto& image = *rich->imageParseInfoList()[0];
  EXPECT_EQ(image.position, plain[40].position - glm::vec3(0, 2, 0));
  // One box round the link's glyphs.
  const auto& link = *rich->underlineParseInfoList()[0];
  ASSERT_EQ(link.boxes.size(), 1u);
  EXPECT_EQ(link.boxes[0], Bounds(plain, 12, 31));

  // Two spaces fewer, one underline more; the gap's quad keeps its place among the glyphs.
  const auto& verts = rich->mesh().vertices;
  ASSERT_EQ(verts.size(), (11u - 2 + 1) * 4);
  EXPECT_EQ(rich->mesh().indices.size(), 10u * 6);
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(verts[32 + k].position, plain[40 + k].position - glm::vec3(0, 2, 0));
    EXPECT_EQ(verts[32 + k].uv0, glm::vec2(0.0f));
  }
  // The underline: as thick as the em dash, 5 % of its width beyond the box, in the link's green.
  Engine::TextGenerator dashGenerator;
  dashGenerator.Populate("\u2014", rich->GetGenerationSettings(rich->rectTransform()->rect().size()));
  const auto& dash = dashGenerator.verts();
  const float thickness = dash[1].position.y - dash[0].position.y;
  const float overhang = (dash[2].position.x - dash[1].position.x) * 0.05f;
  ASSERT_GT(thickness, 0.0f);
  const Engine::Rect box = link.boxes[0];
  const UIVertex* line = &verts[36];
  EXPECT_EQ(line[0].position, glm::vec3(box.x - overhang, box.y - thickness, 0));
  EXPECT_EQ(line[1].position, glm::vec3(box.x - overhang, box.y, 0));
  EXPECT_EQ(line[2].position, glm::vec3(box.x + box.width + overhang, box.y, 0));
  EXPECT_EQ(line[3].position, glm::vec3(box.x + box.width + overhang, box.y - thickness, 0));
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(line[k].uv0, dash[k].uv0);
    EXPECT_EQ(line[k].color, 0xff00ff00u);
  }
}

TEST_F(ImageTextTest, AWrappedLinkHasABoxAndAnUnderlinePerLine) {
  // Eight CJK characters wrap between any two of them in a text 100 wide.
  ImageText* rich = Make({640, 360}, {100, 100}, "链接{3|9|点击这里查看详情|#ffcc00|0|1|x}");
  Frame();
  const auto& link = *rich->underlineParseInfoList()[0];
  ASSERT_EQ(link.boxes.size(), 2u);
  EXPECT_GT(link.boxes[0].y, link.boxes[1].y);  // the second line is lower
  EXPECT_LT(link.boxes[1].x, link.boxes[0].x);
  // Ten glyphs, two underlines in the text's own colour (white).
  ASSERT_EQ(rich->mesh().vertices.size(), 12u * 4);
  EXPECT_EQ(rich->mesh().vertices.back().color, 0xffffffffu);
  EXPECT_EQ(rich->mesh().vertices[10 * 4 + 1].position.y, link.boxes[0].y);
  EXPECT_EQ(rich->mesh().vertices[11 * 4 + 1].position.y, link.boxes[1].y);
}

TEST_F(ImageTextTest, NoLineIsDrawnForALinkWithoutOneNorWithoutLinks) {
  ImageText* rich = Make({640, 360}, {400, 100}, "{3|1|ab|#ff0000|#00ff00|0|x}");
  Frame();
  EXPECT_EQ(rich->mesh().vertices.size(), 2u * 4);
  EXPECT_EQ(rich->underlineParseInfoList()[0]->boxes.size(), 1u);
  rich->SetText("plain");
  Frame();
  EXPECT_EQ(rich->mesh().vertices.size(), 5u * 4);
}

// Only whole quads of one point go: two glyphs that touch keep every corner.
TEST_F(ImageTextTest, RemovingEmptyQuadsKeepsGlyphsThatTouch) {
  ImageText* rich = Make({640, 360}, {400, 100}, "");
  UIMesh mesh;
  const auto quad = [&](glm::vec2 lo, glm::vec2 hi) { mesh.AddRect(lo, hi, 0xffffffffu); };
  quad({0, 0}, {10, 10});
  quad({10, 0}, {20, 10});  // its lower left is the first one's lower right
  quad({20, 0}, {20, 0});   // a space
  quad({30, 0}, {40, 10});
  mesh.vertices.push_back(mesh.vertices[0]);  // a stray vertex
  rich->removeRepeatVert(mesh);
  ASSERT_EQ(mesh.vertices.size(), 12u);
  EXPECT_EQ(mesh.vertices[4].position, glm::vec3(10, 0, 0));
  EXPECT_EQ(mesh.vertices[8].position, glm::vec3(30, 0, 0));
  EXPECT_EQ(mesh.indices.size(), 18u);
  EXPECT_EQ(mesh.indices[12], 8u);
}

TEST_F(ImageTextTest, UnderlineChannelsRoundHalvesToEven) {
  // A channel whose value times 255 is exactly an even number and a half.
  float value = 0.0f;
  int even = -1;
  for (int k = 2; k < 254 && even < 0; k += 2) {
    value = (static_cast<float>(k) + 0.5f) / 255.0f;
    if (value * 255.0f == static_cast<float>(k) + 0.5f) even = k;
  }
  ASSERT_GE(even, 0);
  ImageText* rich = Make({640, 360}, {400, 100}, "{3|1|ab|c|0|1|x}");
  rich->SetColor({value, 1, 1, 1});
  Frame();
  EXPECT_EQ(rich->mesh().vertices.back().color & 0xffu, static_cast<std::uint32_t>(even));
}

class ImageTextClickTest : public ImageTextTest {
 protected:
  ImageTextClickTest() {
    canvas->GetGameObject()->AddComponent<Engine::UI::GraphicRaycaster>();
    Engine::GameObject::Create("EventSystem")->AddComponent<Events::EventSystem>();
  }
  void Listen(ImageText* rich) {
    rich->AddListener(
        [this](const std::any& cd, Events::PointerEventData& data, int id) {
          clicks.push_back(std::any_cast<std::string>(cd) + ":" + std::to_string(id) + "@" +
                           std::to_string(static_cast<int>(data.position.x)));
        },
        std::string("chat"));
  }
  void Click(glm::vec2 screen) {
    Engine::InputFeed::SetMousePosition(screen);
    Engine::InputFeed::SetMouseButton(0, false);
    Frame();
    Engine::InputFeed::SetMouseButton(0, true);
    Frame();
    Engine::InputFeed::SetMouseButton(0, false);
    Frame();
  }
  // A screen point inside `box` of the text centred at (640, 360) (its pivot is its centre).
  static glm::vec2 Inside(const Engine::Rect& box) { return box.center() + glm::vec2(640, 360); }
  std::vector<std::string> clicks;
};

TEST_F(ImageTextClickTest, AClickOnEitherLineOfAWrappedLinkReportsItsId) {
  ImageText* rich = Make({640, 360}, {100, 100}, "链接{3|9|点击这里查看详情|#ffcc00|0|0|x}");
  Listen(rich);
  Frame();
  const auto boxes = rich->underlineParseInfoList()[0]->boxes;
  ASSERT_EQ(boxes.size(), 2u);
  Click(Inside(boxes[0]));
  Click(Inside(boxes[1]));
  Click({640 - 49, 360 + 49});  // the text, but no link
  const auto x = [](const Engine::Rect& box) { return std::to_string(static_cast<int>(Inside(box).x)); };
  EXPECT_EQ(clicks, (std::vector<std::string>{"chat:9@" + x(boxes[0]), "chat:9@" + x(boxes[1])}));

  // The lower and left edges are inside, the upper and right ones outside.
  clicks.clear();
  const Engine::Rect box = boxes[1];
  Click(glm::vec2(box.x, box.y) + glm::vec2(640, 360));
  Click(glm::vec2(box.x + box.width, box.y) + glm::vec2(640, 360));
  Click(glm::vec2(box.x, box.y + box.height) + glm::vec2(640, 360));
  EXPECT_EQ(clicks.size(), 1u);
}

TEST_F(ImageTextClickTest, OfTwoOverlappingLinksTheFirstInTheTextWins) {
  // Without line spacing the second line lies on the first.
  ImageText* rich = Make({640, 360}, {300, 100}, "{3|1|上面|c|0|1|x}\n{3|2|下面|c|0|1|x}");
  rich->SetLineSpacing(0.0f);
  Listen(rich);
  Frame();
  const auto& links = rich->underlineParseInfoList();
  ASSERT_TRUE(links[0]->boxes[0].Overlaps(links[1]->boxes[0]));
  Click(Inside(links[1]->boxes[0].Intersect(links[0]->boxes[0])));
  ASSERT_EQ(clicks.size(), 1u);
  EXPECT_EQ(clicks[0].substr(0, 7), "chat:1@");

  // Without a callback a hit does nothing.
  rich->AddListener(nullptr, {});
  Click(Inside(links[0]->boxes[0]));
  EXPECT_EQ(clicks.size(), 1u);
}

TEST_F(ImageTextTest, EveryRebuildRequestParsesAgainAndAFailedParseKeepsTheShownText) {
  ImageText* rich = Make({640, 360}, {400, 100}, "{3|1|ab|c|0|1|x}");
  Frame();
  EXPECT_EQ(rich->outputText(), "ab");
  EXPECT_THROW(rich->SetText("{2|1|x|1|0|0|s}"), Engine::ArgumentError);
  EXPECT_EQ(rich->GetText(), "{2|1|x|1|0|0|s}");
  EXPECT_EQ(rich->outputText(), "ab");
  EXPECT_TRUE(rich->underlineParseInfoList().empty());
  rich->SetText("{2|1|20|10|0|0|s}");
  EXPECT_EQ(rich->imageParseInfoList().size(), 1u);
  rich->SetFontSize(30);  // any change parses again: the records are new
  EXPECT_EQ(rich->imageParseInfoList()[0]->position, glm::vec3(0.0f));
}

TEST_F(ImageTextTest, LogTagStrWritesEveryCharacterWithAComma) {
  ImageText::logTagStr("a<中");
  EXPECT_EQ(console.Texts(Engine::LogType::Error), std::vector<std::string>{"打印带标签的字符串:a,<,中,"});
}

}  // namespace

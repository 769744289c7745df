/*
 * Tweens UI rectangles, graphics, materials, paths and text, and checks them part way and at the
 * end. Each test makes its objects, starts linear tweens on them and steps frames, so the expected
 * values are plain fractions of the distance. It also covers two tweens writing one property,
 * materials destroyed while tweened, and text that is cut between characters rather than bytes.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>

#include "engine/GameObject.h"
#include "engine/tween/MaterialTweens.h"
#include "engine/tween/PathTweens.h"
#include "engine/tween/TextTween.h"
#include "engine/tween/TweenFixture.h"
#include "engine/tween/UITweens.h"

namespace {

using namespace Engine::Tweening;
using Engine::GameObject;
using TweenTesting::TweenTest;

// Adds nothing to Graphic and only provides a component whose colour can be tweened.
class Panel final : public Engine::UI::Graphic {};

class UIPathTextTweenTest : public TweenTest {
 protected:
  // Starts the runner before a test makes its tweens, so that they move from the first frame of
  // RunFor.
  UIPathTextTweenTest() { Frame(); }
};

TEST_F(UIPathTextTweenTest, RectanglesAndGraphics) {
  auto* object = GameObject::Create("panel");
  auto* rect = object->AddComponent<Engine::RectTransform>();
  rect->SetSizeDelta({100, 100});
  auto* panel = object->AddComponent<Panel>();
  rect->SetAnchoredPosition({10, 20});
  // Axis 0 is x: it goes from 10 to 30, and y has to stay at 20.
  AnchorPosAxis(rect, 0, 30, 1)->SetEase(Ease::Linear);
  SizeDelta(rect, {200, 100}, 1)->SetEase(Ease::Linear);
  Fade(panel, 0.0f, 1)->SetEase(Ease::Linear);
  RunFor(0.5);
  EXPECT_NEAR(rect->anchoredPosition().x, 20.0f, 1e-3);
  EXPECT_NEAR(rect->anchoredPosition().y, 20.0f, 1e-3);
  const glm::vec2 size = rect->sizeDelta();
  EXPECT_NEAR(size.x, 100.0f + (200.0f - 100.0f) / 2, 1e-3);  // from the default 100 x 100
  EXPECT_NEAR(size.y, 100.0f, 1e-3);
  EXPECT_NEAR(panel->color().a, 0.5f, 1e-3);
  // This starts while the fade is still running, and both end at the same time. Both write the
  // colour each frame; the fade alone would end at alpha 0, so the final alpha of 1 shows that the
  // later one writes last.
  ColorOf(panel, Engine::Color{1, 0, 0, 1}, 0.5f);
  RunFor(0.6);
  EXPECT_EQ(panel->color(), (Engine::Color{1, 0, 0, 1}));  // the later tween won
  EXPECT_EQ(Tweens::KillTarget(rect), 0);                  // all done
}

TEST_F(UIPathTextTweenTest, MaterialColoursAndFloats) {
  // The cast gives the null argument a definite pointer type.
  Engine::Material* material = Engine::Material::Create(static_cast<Engine::Shader*>(nullptr));
  material->SetColor(Engine::Color{0, 0, 0, 1});
  MaterialColor(material, Engine::Color{1, 1, 0, 1}, 1)->SetEase(Ease::Linear);
  MaterialFloat(material, "_Gloss", 2.0f, 1)->SetEase(Ease::Linear);
  // Fades a colour property of its own, so it doesn't compete with the main colour tween above.
  MaterialFade(material, 0.0f, 1, "_Tint")->SetEase(Ease::Linear);
  RunFor(0.5);
  EXPECT_NEAR(material->color().g, 0.5f, 1e-3);
  EXPECT_NEAR(material->GetFloat("_Gloss"), 1.0f, 1e-3);
  EXPECT_EQ(Tweens::TweensByTarget(material).size(), 3u);
  Engine::Object::DestroyImmediate(material);
  Frame();
  EXPECT_EQ(Tweens::TotalActiveTweens(), 0);  // gone with their material, quietly
  EXPECT_TRUE(console.Lines().empty());
}

TEST_F(UIPathTextTweenTest, PathsAtConstantSpeedWithLookAhead) {
  Engine::Transform* t = GameObject::Create("walker")->GetTransform();
  PathOptions options;
  options.lookAhead = 0.01f;
  // The path starts from the walker's own position at the origin, so two waypoints make two legs
  // of 10 units. Covering 20 units in 2 seconds means 10 units per second.
  MovePath(t, {{10, 0, 0}, {10, 0, 10}}, 2, options)->SetEase(Ease::Linear);
  RunFor(0.5);  // a quarter of the 20 units
  EXPECT_NEAR(t->GetPosition().x, 5.0f, 1e-3);
  EXPECT_NEAR(t->Forward().x, 1.0f, 1e-3);
  RunFor(1.0);  // three quarters: half way along the second leg, facing +z
  EXPECT_NEAR(t->GetPosition().x, 10.0f, 1e-3);
  EXPECT_NEAR(t->GetPosition().z, 5.0f, 1e-3);
  EXPECT_NEAR(t->Forward().z, 1.0f, 1e-3);

  // A Catmull-Rom spline passes through every waypoint.
  const Path curve({{0, 0, 0}, {5, 5, 0}, {10, 0, 0}}, PathType::CatmullRom, false, 20);
  // The curve is symmetric about its middle waypoint, so half its length falls there. The
  // tolerance is loose because length is measured along a limited number of samples.
  EXPECT_NEAR(glm::distance(curve.At(0.5f), glm::vec3(5, 5, 0)), 0.0f, 0.05f);
  EXPECT_GT(curve.Length(), 2 * std::sqrt(50.0f));  // longer than the straight legs
  EXPECT_NEAR(glm::distance(curve.At(1.0f), glm::vec3(10, 0, 0)), 0.0f, 1e-4);
}

TEST_F(UIPathTextTweenTest, TextIsWrittenInWithScrambledRestAndWholeTags) {
  auto* label = GameObject::Create("label")->AddComponent<Engine::UI::Text>();
  label->SetText("xxxxxxxx");
  TweenText(label, "<b>Hello</b>", 1)->SetEase(Ease::Linear);
  RunFor(0.4);
  // Tags don't count as letters. At 0.4, two of the five letters are written, and the visible
  // length is 8 - 0.4 * 3 = 6.8, shown as 7, which leaves five of the old characters.
  EXPECT_EQ(label->GetText(), "<b>Hexxxxx");  // two of five letters; the start text shrinks from 8 towards 5
  RunFor(0.7);
  EXPECT_EQ(label->GetText(), "<b>Hello</b>");

  auto* code = GameObject::Create("code")->AddComponent<Engine::UI::Text>();
  // Half of the four digits are written by half time, and capital letters fill the rest. The
  // target has only digits, so a capital can only come from the scrambling.
  TweenText(code, "2026", 1, false, ScrambleMode::Uppercase)->SetEase(Ease::Linear);
  RunFor(0.5);
  const std::string half = code->GetText();
  // Stops the test here if the length is wrong, since the checks below index into the string.
  ASSERT_EQ(half.size(), 4u);
  EXPECT_EQ(half.substr(0, 2), "20");
  EXPECT_TRUE(std::isupper(static_cast<unsigned char>(half[2])) &&
              std::isupper(static_cast<unsigned char>(half[3])));

  auto* chinese = GameObject::Create("cn")->AddComponent<Engine::UI::Text>();
  // Each of these four characters takes three bytes in UTF-8. Half of the text is therefore two
  // characters, or six bytes.
  TweenText(chinese, "登录成功", 1)->SetEase(Ease::Linear);
  RunFor(0.5);
  EXPECT_EQ(chinese->GetText(), "登录");  // whole characters, never half a UTF-8 sequence
}

}  // namespace

// UI templates end to end: a .ui source built into a bundle by the real builder, loaded from the bundle,
// instantiated into live UI that lays out, links its field to its texts, and answers replayed input.
#include <gtest/gtest.h>

#include "BundleFixture.h"
#include "engine/Application.h"
#include "engine/GameObject.h"
#include "engine/assets/AssetBundle.h"
#include "engine/assets/GameObjectTemplate.h"
#include "engine/input/InputRecording.h"
#include "engine/input/InputReplay.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasScaler.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Text.h"
#include "engine/ui/UIComponentTypes.h"
#include "support/EngineFixture.h"

namespace AssetTests {
namespace {

// The field names its text and placeholder by child name, Text and Hint, which can only be
// resolved once the children exist. Both texts turn raycastTarget off, so a pointer over them hits
// the field's own image. The matchWidthOrHeight of 1 makes the scale follow the height alone.
constexpr const char* kLogin = R"({
  "name": "LoginCanvas",
  "components": [
    {"type": "Canvas", "sortingOrder": 10},
    {"type": "CanvasScaler", "uiScaleMode": "ScaleWithScreenSize", "referenceResolution": [640, 360],
     "matchWidthOrHeight": 1},
    {"type": "GraphicRaycaster"}],
  "children": [
    {"name": "NameField", "rect": {"sizeDelta": [300, 40], "anchoredPosition": [0, 20]},
     "components": [
       {"type": "Image", "color": [0.9, 0.9, 0.9, 1]},
       {"type": "InputField", "characterLimit": 8, "textComponent": "Text", "placeholder": "Hint",
        "colors": {"highlightedColor": [1, 1, 0, 1], "fadeDuration": 0}}],
     "children": [
       {"name": "Text", "rect": {"anchorMin": [0, 0], "anchorMax": [1, 1]},
        "components": [{"type": "Text", "fontSize": 20, "alignment": "MiddleLeft", "color": [0, 0, 0, 1],
                        "raycastTarget": false}]},
       {"name": "Hint", "rect": {"anchorMin": [0, 0], "anchorMax": [1, 1]},
        "components": [{"type": "Text", "text": "名字 · name", "fontStyle": "Italic", "raycastTarget": false}]}]},
    {"name": "Login", "rect": {"anchorMin": [0.5, 0], "anchorMax": [0.5, 0], "pivot": [0.5, 0],
                               "sizeDelta": [200, 50], "anchoredPosition": [0, 30]},
     "components": [{"type": "Image"}, {"type": "Button", "interactable": true}]},
    {"name": "Hidden", "active": false, "layer": 3}]})";

class UiTemplateTest : public TestSupport::EngineTest {
 protected:
  UiTemplateTest() {
    // The pixel positions in the tests rest on this size: 720 against the reference height of 360
    // gives a scale of 2.
    Engine::Screen::SetResolution(1280, 720);
    // Templates name their components by type string, so the types have to be registered before
    // anything is instantiated.
    Engine::UI::RegisterComponentTypes();
  }
  BuiltFolder folder;
};

TEST_F(UiTemplateTest, ABuiltTemplateInstantiatesUiThatLaysOutAndAnswersInput) {
  WriteText(folder.src / "UI/LoginScreen.ui", kLogin);
  // With these flags the bundle keeps its plain name and opens without a leading offset, as the
  // next line does.
  Build(folder, false, false);
  auto* bundle = Engine::AssetBundle::LoadFromFile((folder.out / "ui.loginscreen.abd").string());
  ASSERT_NE(bundle, nullptr);
  auto* asset = bundle->LoadAsset<Engine::GameObjectTemplate>("LoginScreen");
  ASSERT_NE(asset, nullptr);

  Engine::GameObject* root = asset->Instantiate();
  // The template holds no event system, and the replayed mouse and text input need one to reach
  // the UI.
  Engine::GameObject::Create("EventSystem")->AddComponent<Engine::EventSystems::EventSystem>();
  EXPECT_EQ(root->GetName(), "LoginCanvas");
  EXPECT_EQ(root->GetLayer(), 5);  // the UI layer unless a node says otherwise
  ASSERT_NE(root->GetComponent<Engine::Canvas>(), nullptr);
  EXPECT_EQ(root->GetComponent<Engine::Canvas>()->sortingOrder(), 10);
  // Find also returns inactive children, which is what lets the test look at Hidden.
  Engine::Transform* hidden = root->GetTransform()->Find("Hidden");
  ASSERT_NE(hidden, nullptr);
  EXPECT_FALSE(hidden->GetGameObject()->ActiveSelf());
  EXPECT_EQ(hidden->GetGameObject()->GetLayer(), 3);

  auto* field =
      root->GetTransform()->Find("NameField")->GetGameObject()->GetComponent<Engine::UI::InputField>();
  ASSERT_NE(field, nullptr);
  auto* text = field->textComponent.Get();
  ASSERT_NE(text, nullptr);  // linked to its child once the tree was built
  EXPECT_EQ(text->GetGameObject()->GetName(), "Text");
  EXPECT_EQ(text->alignment(), Engine::TextAnchor::MiddleLeft);
  ASSERT_NE(field->placeholder.Get(), nullptr);
  EXPECT_EQ(field->characterLimit, 8);
  EXPECT_EQ(field->colors().highlightedColor, (Engine::Color{1, 1, 0, 1}));
  auto* hint = dynamic_cast<Engine::UI::Text*>(field->placeholder.Get());
  ASSERT_NE(hint, nullptr);
  EXPECT_EQ(hint->fontStyle(), Engine::FontStyle::Italic);

  // Layout and scaling are applied in a frame, so the corners are read only after one has run.
  Frame();
  // The scaler doubles the 640x360 reference: the field is 600x80 pixels, 40 pixels above the centre; the
  // button's 100-pixel high rectangle stands 60 pixels above the bottom edge.
  auto* fieldRect = dynamic_cast<Engine::RectTransform*>(field->GetTransform());
  // Corner 0 is the bottom left, 1 the top left and 2 the top right. The field's centre is at y
  // 360 + 20 * 2 = 400 and half its height is 40, so its bottom edge is at 360.
  const auto corners = fieldRect->GetWorldCorners();
  EXPECT_NEAR(corners[0].x, 640 - 300, 1e-3f);
  EXPECT_NEAR(corners[0].y, 360 + 40 - 40, 1e-3f);
  EXPECT_NEAR(corners[2].x, 640 + 300, 1e-3f);
  auto* button = root->GetTransform()->Find("Login")->GetGameObject()->GetComponent<Engine::UI::Button>();
  ASSERT_NE(button, nullptr);
  // The pivot is on the button's bottom edge: 30 * 2 puts that edge at 60, and the height of 50 *
  // 2 puts the top at 160.
  const auto buttonCorners = dynamic_cast<Engine::RectTransform*>(button->GetTransform())->GetWorldCorners();
  EXPECT_NEAR(buttonCorners[0].y, 60, 1e-3f);
  EXPECT_NEAR(buttonCorners[1].y, 160, 1e-3f);

  int clicks = 0;
  button->onClick.AddListener(Engine::Delegate<void()>::Unique([&clicks] { ++clicks; }));
  // Recorded frames are absolute numbers, so each offset is added to the current frame; offset 1
  // is the next frame to run.
  const int at = Engine::Time::frameCount();
  std::string recording;
  const auto line = [&](int offset, const std::string& body) {
    recording += "{\"frame\": " + std::to_string(at + offset) + ", " + body + "}\n";
  };
  // The point lies inside the field, which spans 340 to 940 across and 360 to 440 up. Pressing
  // there gives the field the focus, without which the text two frames later would have nowhere to
  // go.
  line(1, R"("mouse": {"x": 640, "y": 400, "buttons": [true]})");
  // No position is given, so the pointer stays where it was and the release falls on the object
  // that was pressed.
  line(2, R"("mouse": {"buttons": [false]})");
  line(3, R"("text": "Ada Lovelace")");
  // At y 100 the pointer is between the button's edges at 60 and 160; the release in the next
  // frame completes the click.
  line(4, R"("mouse": {"x": 640, "y": 100, "buttons": [true]})");
  line(5, R"("mouse": {"buttons": [false]})");
  Engine::InputReplay::Start(Engine::ParseInputRecording(recording));
  // One frame for each recorded line; with fewer, the final release would not be played and the
  // click would not count.
  Frames(5);
  // Twelve characters are typed, and the limit of 8 counts the space: Ada, a space and Love.
  EXPECT_EQ(field->text(), "Ada Love");  // cut at the limit
  EXPECT_EQ(text->GetText(), "Ada Love");
  EXPECT_FALSE(field->placeholder->IsEnabled());
  // Exactly one also shows that the first press, on the field, did not reach the button.
  EXPECT_EQ(clicks, 1);
}

// The two kinds of fault end differently. A property value of the wrong type costs the whole
// component, so the canvas is missing, while a link to an unknown name leaves the input field in
// place with a null textComponent. Neither stops the other nodes from being built.
TEST_F(UiTemplateTest, ABadPropertyOrAMissingLinkIsReportedAndTheRestStillBuilds) {
  WriteText(folder.src / "UI/Broken.ui", R"({"components": [{"type": "Canvas", "sortingOrder": "high"}],
    "children": [{"name": "Field", "components": [{"type": "InputField", "textComponent": "Nowhere"}]},
                 {"name": "Label", "components": [{"type": "Text", "colour": [1, 0, 0, 1]}]}]})");
  Build(folder, false, false);
  auto* bundle = Engine::AssetBundle::LoadFromFile((folder.out / "ui.broken.abd").string());
  ASSERT_NE(bundle, nullptr);
  Engine::GameObject* root = bundle->LoadAsset<Engine::GameObjectTemplate>("Broken")->Instantiate();
  EXPECT_EQ(root->GetComponent<Engine::Canvas>(), nullptr);
  // The three messages come from three different nodes, so the first fault must not hide the later
  // ones.
  EXPECT_TRUE(console.Contains("the property 'sortingOrder' must be an integer, not 'high'"));
  EXPECT_TRUE(console.Contains("no object 'Nowhere'"));
  EXPECT_TRUE(console.Contains("there is no property 'colour'"));
  auto* field = root->GetTransform()->Find("Field")->GetGameObject()->GetComponent<Engine::UI::InputField>();
  ASSERT_NE(field, nullptr);
  EXPECT_EQ(field->textComponent.Get(), nullptr);
}

}  // namespace
}  // namespace AssetTests

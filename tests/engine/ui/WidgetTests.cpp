/*
 * Drives input fields, scroll views, layout groups and event triggers as a player would, and
 * checks the state they end in. Input is either set directly in the feed or replayed from a
 * recording; it takes effect when a frame runs, so the helpers set state first and then advance.
 * Layout is checked after a frame too. Pointer input reaches a widget through the event system and
 * the canvas's raycaster, which the fixture adds, while some tests select an object directly
 * through the event system. Button and key states last until they are changed, so each press needs
 * its own release.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/input/Input.h"
#include "engine/input/InputRecording.h"
#include "engine/input/InputReplay.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/EventTrigger.h"
#include "engine/ui/GraphicRaycaster.h"
#include "engine/ui/InputField.h"
#include "engine/ui/LayoutGroups.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Scrollbar.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiFixture.h"

namespace {

namespace Events = Engine::EventSystems;
using Engine::InputFeed;
using Engine::KeyCode;
using Engine::RectTransform;
using Engine::UI::Graphic;

using UiTest::Panel;

// Adds to the base fixture what pointer and key events need: a raycaster on its canvas and an
// event system. The base constructor has already made the canvas when this one runs.
class WidgetTest : public UiTest::UiTest {
 protected:
  WidgetTest() {
    canvas->GetGameObject()->AddComponent<Engine::UI::GraphicRaycaster>();
    system = Engine::GameObject::Create("EventSystem")->AddComponent<Events::EventSystem>();
  }
  // Without a parent the centre is in screen pixels, and subtracting half of 1280x720 makes it an
  // offset from the canvas's middle: {900, 360} becomes {260, 0}. With a parent it is passed on as
  // an offset from the element's anchor. Both count on the default centred anchors and pivot.
  RectTransform* Box(const std::string& name, glm::vec2 center, glm::vec2 size,
                     RectTransform* parent = nullptr) {
    RectTransform* rect = Element(name, parent);
    rect->SetSizeDelta(size);
    rect->SetAnchoredPosition(parent ? center : center - glm::vec2(640, 360));
    return rect;
  }
  // Position and button change in the same frame, so a click takes two calls, and a drag takes one
  // call for each step.
  void Mouse(glm::vec2 position, bool left) {
    InputFeed::SetMousePosition(position);
    InputFeed::SetMouseButton(0, left);
    Frame();
  }
  // Uses two frames, one with the key down and one with it up, so that the same key can be pressed
  // again by the next call. KeyCode::None with a text only types. Modifiers that a test holds down
  // itself stay down through both frames.
  void Key(KeyCode key, const char* text = "") {
    InputFeed::SetKey(key, true);
    InputFeed::AddText(text);
    Frame();
    InputFeed::SetKey(key, false);
    Frame();
  }
  Events::EventSystem* system = nullptr;
};

TEST_F(WidgetTest, TypingIntoAnInputFieldFromARecording) {
  RectTransform* rect = Box("name", {640, 360}, {300, 40});
  rect->GetGameObject()->AddComponent<Panel>();
  auto* field = rect->GetGameObject()->AddComponent<Engine::UI::InputField>();
  RectTransform* label = Box("Text", {0, 0}, {280, 30}, rect);
  auto* text = label->GetGameObject()->AddComponent<Engine::UI::Text>();
  auto* hint = Box("Placeholder", {0, 0}, {280, 30}, rect)->GetGameObject()->AddComponent<Engine::UI::Text>();
  field->textComponent = Engine::Handle<Engine::UI::Text>(text);
  field->placeholder = Engine::Handle<Graphic>(hint);
  field->characterLimit = 8;
  std::vector<std::string> ends;
  // Collects every call, so the comparison at the end also fails if the edit ends twice.
  field->onEndEdit.AddListener(
      Engine::Delegate<void(std::string)>::Unique([&ends](std::string t) { ends.push_back(std::move(t)); }));
  // Each record applies on the frame it names, and the Frames calls below stop in between: after
  // the click on 2 and 3, after the typing on 4 and 5, and after the Return on 8.
  Engine::InputReplay::Start(
      Engine::ParseInputRecording("{\"frame\": 2, \"mouse\": {\"x\": 640, \"y\": 360, \"buttons\": [true]}}\n"
                                  "{\"frame\": 3, \"mouse\": {\"buttons\": [false]}}\n"
                                  "{\"frame\": 4, \"text\": \"Li\"}\n"
                                  "{\"frame\": 5, \"keys\": [\"LeftShift\"], \"text\": \"小\"}\n"
                                  "{\"frame\": 6, \"keys\": [\"Backspace\"]}\n"
                                  "{\"frame\": 7, \"text\": \"龙 the great\"}\n"
                                  "{\"frame\": 8, \"keys\": [\"Return\"]}\n"));
  Frames(3);
  EXPECT_TRUE(field->isFocused());
  // Focus alone leaves the placeholder visible; it goes once there is text.
  EXPECT_TRUE(hint->IsEnabled());
  Frames(2);
  EXPECT_EQ(field->text(), "Li小");
  EXPECT_FALSE(hint->IsEnabled());
  // Backspace takes the last character and leaves "Li". The next text then has room for six more:
  // the Chinese character, a space, "the" and a space.
  Frames(3);
  EXPECT_EQ(field->text(), "Li龙 the ");  // cut at the limit of eight characters
  EXPECT_EQ(text->GetText(), "Li龙 the ");
  EXPECT_FALSE(field->isFocused());
  EXPECT_EQ(ends, std::vector<std::string>{"Li龙 the "});
}

TEST_F(WidgetTest, InputFieldKeysAndContentTypes) {
  auto* field = Box("field", {640, 360}, {300, 40})->GetGameObject()->AddComponent<Engine::UI::InputField>();
  field->SetText("hello");
  // Selecting the object gives the field the focus without a click, with the caret after the last
  // character.
  system->SetSelectedGameObject(field->GetGameObject());
  EXPECT_EQ(field->caretPosition(), 5);
  Key(KeyCode::LeftArrow);
  Key(KeyCode::LeftArrow);
  // The caret went from 5 to 3, and Delete removes the character after it, the second l.
  Key(KeyCode::Delete);
  EXPECT_EQ(field->text(), "helo");
  Key(KeyCode::Home);
  Key(KeyCode::None, "<");
  EXPECT_EQ(field->text(), "<helo");
  // Control is held outside Key, which lifts only its own key. With Control+A everything is
  // selected, so the x typed next replaces the whole text.
  InputFeed::SetKey(KeyCode::LeftControl, true);
  Key(KeyCode::A);
  InputFeed::SetKey(KeyCode::LeftControl, false);
  Key(KeyCode::None, "x");
  EXPECT_EQ(field->text(), "x");
  Key(KeyCode::None, "yz");
  Key(KeyCode::Escape);  // back to the text it had when it took the focus
  EXPECT_EQ(field->text(), "hello");
  EXPECT_FALSE(field->isFocused());

  struct Case {
    Engine::UI::InputField::ContentType type;
    const char* typed;
    const char* kept;
  };
  // Characters that don't fit are dropped one by one and the rest is kept. A minus counts only at
  // the start, so "-12-3a4" gives "-1234", and a second decimal point goes, so "3.1.4x" gives
  // "3.14".
  const Case cases[] = {
      {Engine::UI::InputField::ContentType::IntegerNumber, "-12-3a4", "-1234"},
      {Engine::UI::InputField::ContentType::DecimalNumber, "3.1.4x", "3.14"},
      {Engine::UI::InputField::ContentType::Alphanumeric, "ab_1 中", "ab1"},
      {Engine::UI::InputField::ContentType::Pin, "12a34", "1234"},
      {Engine::UI::InputField::ContentType::EmailAddress, "a b@c.d", "ab@c.d"},
      {Engine::UI::InputField::ContentType::Standard, "a\tb", "ab"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    // The type is set before the text, since the filter applies as the text is set.
    field->contentType = c.type;
    field->SetText(c.typed);
    EXPECT_EQ(field->text(), c.kept);
  }
  auto* shown = Box("shown", {0, 0}, {10, 10}, field->rectTransform())
                    ->GetGameObject()
                    ->AddComponent<Engine::UI::Text>();
  field->textComponent = Engine::Handle<Engine::UI::Text>(shown);
  field->contentType = Engine::UI::InputField::ContentType::Password;
  // The label gets one asterisk per character, so the password itself is not shown.
  field->SetText("secret");
  EXPECT_EQ(shown->GetText(), "******");
}

TEST_F(WidgetTest, AScrollViewClampsElasticallyAndCoasts) {
  RectTransform* viewport = Box("viewport", {640, 360}, {200, 200});
  viewport->GetGameObject()->AddComponent<Panel>();
  auto* scroll = viewport->GetGameObject()->AddComponent<Engine::UI::ScrollRect>();
  RectTransform* content = Box("content", {0, 0}, {200, 600}, viewport);
  // Anchored and pivoted at the viewport's top edge, the content has y = 0 at the top of the
  // scroll range and 600 - 200 = 400 at its bottom. Every position checked below is on that scale.
  // A width delta of 0 between the stretched anchors means the viewport's width.
  content->SetAnchorMin({0, 1});
  content->SetAnchorMax({1, 1});
  content->SetPivot({0.5f, 1});
  content->SetSizeDelta({0, 600});
  content->SetAnchoredPosition({0, 0});
  scroll->content = Engine::Handle<RectTransform>(content);
  scroll->horizontal = false;
  std::vector<glm::vec2> positions;
  scroll->onValueChanged.AddListener(
      Engine::Delegate<void(glm::vec2)>::Unique([&positions](glm::vec2 p) { positions.push_back(p); }));
  Frame();
  EXPECT_FLOAT_EQ(scroll->verticalNormalizedPosition(), 1.0f);  // at the top

  // Pulled down past the top: elastic, it follows less than the pointer, then springs back.
  Mouse({640, 400}, true);
  // The pointer goes down 100 pixels in all. The content has to move with it, but by less than
  // 100.
  Mouse({640, 350}, true);
  Mouse({640, 300}, true);
  EXPECT_LT(content->anchoredPosition().y, 0.0f);
  EXPECT_GT(content->anchoredPosition().y, -100.0f);
  Mouse({640, 300}, false);
  Frames(30);
  EXPECT_NEAR(content->anchoredPosition().y, 0.0f, 0.5f);

  // Dragged up and let go: it coasts further, slowing, and stops inside the bounds.
  Mouse({640, 300}, true);
  Mouse({640, 330}, true);
  Mouse({640, 360}, true);
  // Let go while still moving at 30 pixels a frame, which leaves the view a speed to coast with.
  // The release in the first drag came without movement.
  Mouse({640, 390}, false);
  const float released = content->anchoredPosition().y;
  Frames(5);
  EXPECT_GT(content->anchoredPosition().y, released);
  Frames(120);
  // The speed has to reach exactly zero; a view that only slows down would creep on.
  EXPECT_EQ(scroll->velocity, glm::vec2(0.0f));
  EXPECT_GE(content->anchoredPosition().y, 0.0f);
  EXPECT_LE(content->anchoredPosition().y, 400.5f);
  EXPECT_FALSE(positions.empty());

  // Clamped never leaves the bounds, whatever the drag or the wheel.
  scroll->movementType = Engine::UI::ScrollRect::MovementType::Clamped;
  // 0 is the bottom and 1 the top, so y becomes 400.
  scroll->SetVerticalNormalizedPosition(0.0f);
  Frame();
  EXPECT_NEAR(content->anchoredPosition().y, 400.0f, 0.01f);
  Mouse({640, 300}, true);
  Mouse({640, 500}, true);
  Mouse({640, 700}, false);
  Frames(10);
  EXPECT_NEAR(content->anchoredPosition().y, 400.0f, 0.01f);
  // The wheel goes to what is under the pointer, and the drag left it at y = 700, outside the
  // viewport's 260 to 460.
  InputFeed::SetMousePosition({640, 360});
  InputFeed::AddScroll(50.0f);
  Frame();
  // A positive scroll moves towards the top, one pixel a unit: 400 - 50 = 350. The -500 that
  // follows would lead to 850 and is held at 400.
  EXPECT_NEAR(content->anchoredPosition().y, 350.0f, 0.01f);
  InputFeed::AddScroll(-500.0f);
  Frame();
  EXPECT_NEAR(content->anchoredPosition().y, 400.0f, 0.01f);

  // A scrollbar follows and drives the view.
  RectTransform* bar = Box("bar", {900, 360}, {20, 200});
  auto* scrollbar = bar->GetGameObject()->AddComponent<Engine::UI::Scrollbar>();
  scrollbar->direction = Engine::UI::Scrollbar::Direction::BottomToTop;
  RectTransform* handle = Box("handle", {0, 0}, {0, 0}, bar);
  handle->SetAnchorMin({0, 0});
  handle->SetAnchorMax({1, 0});
  scrollbar->handleRect = Engine::Handle<RectTransform>(handle);
  scroll->SetVerticalScrollbar(scrollbar);
  // The handle takes the visible share, 200 of 600. The value is 0 because the view stands at the
  // bottom, and with this direction 1 is the top.
  EXPECT_NEAR(scrollbar->size(), 1.0f / 3.0f, 1e-4f);
  EXPECT_NEAR(scrollbar->value(), 0.0f, 1e-4f);
  scrollbar->SetValue(1.0f);
  EXPECT_NEAR(content->anchoredPosition().y, 0.0f, 0.01f);
}

TEST_F(WidgetTest, AGridPlacesItsCellsAndAFitterSizesToIt) {
  RectTransform* rect = Box("grid", {640, 360}, {230, 10});
  auto* grid = rect->GetGameObject()->AddComponent<Engine::UI::GridLayoutGroup>();
  grid->cellSize = {50, 40};
  grid->spacing = {10, 5};
  // Left, right, top, bottom. Of the 230 pixels 220 remain; three columns with their gaps take
  // 170, and a fourth would need 230.
  grid->padding = {5, 5, 10, 10};
  auto* fitter = rect->GetGameObject()->AddComponent<Engine::UI::ContentSizeFitter>();
  // Only the height is fitted, so the width of 230 that decides the columns stays, and the height
  // of 10 is replaced.
  fitter->verticalFit = Engine::UI::ContentSizeFitter::FitMode::PreferredSize;
  std::vector<RectTransform*> cells;
  // The size of 1x1 doesn't last: the grid gives each cell its cellSize.
  for (int i = 0; i < 7; ++i) cells.push_back(Box("cell" + std::to_string(i), {0, 0}, {1, 1}, rect));
  Frame();
  // 230 wide with padding 5+5: three columns of 50 with 10 between; seven cells: three rows.
  EXPECT_FLOAT_EQ(rect->rect().height, 10 + 3 * 40 + 2 * 5 + 10);
  // Corner 1 is the upper left one. It is measured from the grid's own upper left corner, so x
  // grows to the right and y is negative going down.
  const auto topLeft = [&](int i) {
    const glm::vec3 corner =
        rect->InverseTransformPoint(cells[static_cast<std::size_t>(i)]->GetWorldCorners()[1]);
    return glm::vec2(corner) - glm::vec2(rect->rect().x, rect->rect().y + rect->rect().height);
  };
  EXPECT_EQ(topLeft(0), glm::vec2(5, -10));
  EXPECT_EQ(topLeft(1), glm::vec2(65, -10));
  // Cell 3 opens the second row at -(10 + 40 + 5) = -55, and cell 6 the third at -(10 + 2 * 45) =
  // -100.
  EXPECT_EQ(topLeft(3), glm::vec2(5, -55));
  EXPECT_EQ(topLeft(6), glm::vec2(5, -100));
  EXPECT_EQ(cells[4]->rect().size(), glm::vec2(50, 40));

  grid->constraint = Engine::UI::GridLayoutGroup::Constraint::FixedColumnCount;
  // Seven cells in two columns make four rows, so the height grows to 10 + 160 + 15 + 10 = 195.
  grid->constraintCount = 2;
  grid->startCorner = Engine::UI::GridLayoutGroup::Corner::UpperRight;
  Frame();
  EXPECT_FLOAT_EQ(rect->rect().height, 10 + 4 * 40 + 3 * 5 + 10);
  EXPECT_EQ(topLeft(0).y, -10);
  // Filling starts at the upper right, so the first cell lies to the right of the second.
  EXPECT_GT(topLeft(0).x, topLeft(1).x);

  // A text sized to its content.
  RectTransform* labelRect = Box("label", {640, 100}, {10, 10});
  auto* label = labelRect->GetGameObject()->AddComponent<Engine::UI::Text>();
  label->SetText("Fit me");
  label->SetFontSize(20);
  auto* labelFitter = labelRect->GetGameObject()->AddComponent<Engine::UI::ContentSizeFitter>();
  labelFitter->horizontalFit = Engine::UI::ContentSizeFitter::FitMode::PreferredSize;
  Frame();
  // The rectangle started 10 wide, so the lower bound shows that it grew. The range leaves room
  // for the font's advances.
  EXPECT_GT(labelRect->rect().width, 40.0f);
  EXPECT_LT(labelRect->rect().width, 80.0f);
}

TEST_F(WidgetTest, AnEventTriggerCallsTheEntriesOfEachEvent) {
  RectTransform* rect = Box("target", {100, 100}, {50, 50});
  rect->GetGameObject()->AddComponent<Panel>();
  auto* trigger = rect->GetGameObject()->AddComponent<Events::EventTrigger>();
  std::vector<std::string> seen;
  // The name is captured by value because the parameter is gone when the event comes; the list is
  // captured by reference so that all entries write to the same one, in the order of the calls.
  const auto add = [&](Events::EventTriggerType type, std::string name) {
    Events::EventTrigger::Entry entry;
    entry.eventID = type;
    entry.callback.AddListener(Engine::Delegate<void(Events::BaseEventData*)>::Unique(
        [&seen, name](Events::BaseEventData*) { seen.push_back(name); }));
    trigger->triggers.push_back(std::move(entry));
  };
  add(Events::EventTriggerType::PointerClick, "click");
  add(Events::EventTriggerType::PointerDown, "down");
  add(Events::EventTriggerType::Select, "select");
  Frame();
  Mouse({100, 100}, true);
  Mouse({100, 100}, false);
  // Down comes with the press, and click only with the release over the same object. No "select"
  // appears: pressing this panel doesn't select it.
  EXPECT_EQ(seen, (std::vector<std::string>{"down", "click"}));
  system->SetSelectedGameObject(rect->GetGameObject());
  // Selecting calls the entry at once, with no frame in between.
  EXPECT_EQ(seen.back(), "select");
}

}  // namespace

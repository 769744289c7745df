/*
 * Drives the event system with simulated mouse, touch, wheel, key and recorded input, and checks
 * which objects receive which events and how buttons, toggles and sliders respond. Helpers place
 * graphics at screen positions, feed one input state and run a frame, so each call stands for one
 * frame of input. Recorders on several objects append to one shared log, which makes the order of
 * events across objects testable. Raycasting decides the target of the pointer, so an object needs
 * a graphic before the pointer can reach it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/input/Input.h"
#include "engine/input/InputRecording.h"
#include "engine/input/InputReplay.h"
#include "engine/ui/Button.h"
#include "engine/ui/CanvasBatcher.h"
#include "engine/ui/CanvasRenderer.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/GraphicRaycaster.h"
#include "engine/ui/Masks.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Toggle.h"
#include "engine/ui/UiFixture.h"

namespace {

namespace Events = Engine::EventSystems;
using Engine::InputFeed;
using Engine::RectTransform;
using Engine::UI::Graphic;

using UiTest::Panel;

// Writes "object:event" for every event it receives into one shared log.
class Recorder final : public Engine::Behaviour,
                       public Events::IPointerEnterHandler,
                       public Events::IPointerExitHandler,
                       public Events::IPointerDownHandler,
                       public Events::IPointerUpHandler,
                       public Events::IPointerClickHandler,
                       public Events::IInitializePotentialDragHandler,
                       public Events::IBeginDragHandler,
                       public Events::IDragHandler,
                       public Events::IEndDragHandler,
                       public Events::IDropHandler,
                       public Events::IScrollHandler {
 public:
  // Must be set before the first event arrives, because Add dereferences it without a check;
  // EventSystemTest::Record does so as it adds the component.
  std::vector<std::string>* log = nullptr;
  void Add(const char* event) { log->push_back(GetGameObject()->GetName() + ":" + event); }
  void OnPointerEnter(Events::PointerEventData&) override { Add("enter"); }
  void OnPointerExit(Events::PointerEventData&) override { Add("exit"); }
  void OnPointerDown(Events::PointerEventData&) override { Add("down"); }
  void OnPointerUp(Events::PointerEventData&) override { Add("up"); }
  void OnPointerClick(Events::PointerEventData& e) override {
    // Exactly two is a double click; a third quick click would be logged as a plain "click".
    Add(e.clickCount == 2 ? "double click" : "click");
  }
  void OnInitializePotentialDrag(Events::PointerEventData&) override { Add("potential drag"); }
  void OnBeginDrag(Events::PointerEventData&) override { Add("begin drag"); }
  void OnDrag(Events::PointerEventData&) override { Add("drag"); }
  void OnEndDrag(Events::PointerEventData&) override { Add("end drag"); }
  void OnDrop(Events::PointerEventData&) override { Add("drop"); }
  void OnScroll(Events::PointerEventData&) override { Add("scroll"); }
};

class EventSystemTest : public UiTest::UiTest {
 protected:
  // The raycaster on the canvas finds what lies under the pointer, and the event system turns that
  // into events. Both have to exist before a test runs its first frame.
  EventSystemTest() {
    canvas->GetGameObject()->AddComponent<Engine::UI::GraphicRaycaster>();
    system = Engine::GameObject::Create("EventSystem")->AddComponent<Events::EventSystem>();
  }
  // Without a parent, center is a screen position and is converted to an offset from the canvas's
  // centre: {100, 100} becomes {-540, -260}. With a parent, center is already the offset from the
  // parent's centre and is used unchanged.
  template <class G = Panel>
  G* At(const std::string& name, glm::vec2 center, glm::vec2 size, RectTransform* parent = nullptr) {
    RectTransform* rect = Element(name, parent);
    rect->SetSizeDelta(size);
    // Positions are screen pixels: the canvas's centre is (640, 360).
    rect->SetAnchoredPosition(center - (parent ? glm::vec2(0.0f) : glm::vec2(640, 360)));
    return rect->GetGameObject()->AddComponent<G>();
  }
  Recorder* Record(Engine::Component* on) {
    auto* recorder = on->GetGameObject()->AddComponent<Recorder>();
    recorder->log = &log;
    return recorder;
  }
  // The button is a held state, not an event: a press is a call with true after one with false,
  // and a click takes at least two calls.
  void Mouse(glm::vec2 position, bool left) {
    InputFeed::SetMousePosition(position);
    InputFeed::SetMouseButton(0, left);
    Frame();
  }
  // The caller supplies the phase, so a gesture has to be spelled out as Began, Moved and Ended,
  // one frame each.
  void Finger(glm::vec2 position, Engine::TouchPhase phase) {
    InputFeed::SetTouches({{0, position, {0, 0}, phase}});
    Frame();
  }

  Events::EventSystem* system = nullptr;
  std::vector<std::string> log;
};

// Along x, back covers 50 to 150, front 70 to 170, ghost 90 to 110 and onTop 65 to 95. The probed
// points are picked from these ranges.
TEST_F(EventSystemTest, RaycastsFindTheTopmostTargetFirst) {
  Panel* back = At("back", {100, 100}, {100, 100});
  Panel* front = At("front", {120, 100}, {100, 100});
  Panel* ghost = At("ghost", {100, 100}, {20, 20});
  ghost->raycastTarget = false;
  RectTransform* popupRect = Element("popup");
  auto* popup = popupRect->GetGameObject()->AddComponent<Engine::Canvas>();
  popup->SetOverrideSorting(true);
  popup->SetSortingOrder(1);
  popupRect->GetGameObject()->AddComponent<Engine::UI::GraphicRaycaster>();
  Panel* onTop = At("onTop", {80, 100}, {30, 30}, popupRect);
  // Replaces the position given to At, which counts from the popup's centre when a parent is
  // passed. The popup sits at the canvas's centre, so screen (80, 100) is (80 - 640, 100 - 360).
  onTop->rectTransform()->SetAnchoredPosition({80 - 640, 0 - 260});
  Frame();

  Events::PointerEventData pointer(system);
  std::vector<Events::RaycastResult> hits;
  // Joins the hit names in the order of the results, with a space after each, so a miss gives an
  // empty string.
  const auto names = [&](glm::vec2 at) {
    pointer.position = at;
    system->RaycastAll(pointer, hits);
    std::string joined;
    for (const auto& hit : hits) joined += hit.gameObject->GetName() + " ";
    return joined;
  };
  EXPECT_EQ(names({100, 100}), "front back ");  // the later sibling is drawn, and hit, on top
  // x = 60 is inside back but left of front's edge at 70.
  EXPECT_EQ(names({60, 100}), "back ");
  EXPECT_EQ(names({80, 100}), "onTop front back ");  // the canvas sorted higher comes first
  EXPECT_EQ(names({400, 400}), "");
  (void)back;
  (void)front;

  // A clip rectangle and a stencil mask limit where their children are hit.
  RectTransform* viewport = Element("viewport");
  // The viewport covers 480 to 520 on both axes, while its child covers 450 to 550. The point
  // (510, 510) is in both; (540, 500) is in the child alone, where the clip rectangle hides it.
  viewport->SetSizeDelta({40, 40});
  viewport->SetAnchoredPosition(glm::vec2(500, 500) - glm::vec2(640, 360));
  viewport->GetGameObject()->AddComponent<Engine::UI::RectMask2D>();
  At("clipped", {0, 0}, {100, 100}, viewport);
  Panel* maskGraphic = At("mask", {300, 500}, {40, 40});
  maskGraphic->GetGameObject()->AddComponent<Engine::UI::Mask>();
  At("masked", {0, 0}, {100, 100}, maskGraphic->rectTransform());
  Frame();
  EXPECT_EQ(names({510, 510}), "clipped ");
  EXPECT_EQ(names({540, 500}), "");
  // The mask's graphic covers x from 280 to 320 and is itself a target, listed behind its child.
  // At 340 only the child's rectangle is left, and the stencil mask rules it out.
  EXPECT_EQ(names({310, 500}), "masked mask ");
  EXPECT_EQ(names({340, 500}), "");
}

TEST_F(EventSystemTest, AMouseClickSendsEnterDownUpClickAndExit) {
  Record(At("a", {100, 100}, {100, 100}));
  Record(At("b", {300, 100}, {100, 100}));
  Frame();
  Mouse({100, 100}, false);
  Mouse({100, 100}, true);
  // Released 5 pixels from the press, which still counts as a click and not as a drag.
  Mouse({105, 100}, false);
  // The id -1 stands for the mouse here; touches are asked for by their finger id.
  EXPECT_TRUE(system->IsPointerOverGameObject(-1));
  Mouse({600, 600}, false);
  EXPECT_FALSE(system->IsPointerOverGameObject(-1));
  EXPECT_EQ(log,
            (std::vector<std::string>{"a:enter", "a:down", "a:potential drag", "a:up", "a:click", "a:exit"}));

  // Pressed on a and moved onto b: a drag, which ends with a drop on b and no click.
  log.clear();
  Mouse({100, 100}, true);
  // One jump of 200 pixels does everything in a single frame: the hover moves from a to b first,
  // then the drag begins on a and its first drag event follows.
  Mouse({300, 100}, true);
  // The object that was pressed gets "up" and "end drag", and the object under the pointer gets
  // "drop" between them.
  Mouse({300, 100}, false);
  EXPECT_EQ(log, (std::vector<std::string>{"a:enter", "a:down", "a:potential drag", "a:exit", "b:enter",
                                           "a:begin drag", "a:drag", "a:up", "b:drop", "a:end drag"}));
}

TEST_F(EventSystemTest, DraggingStartsPastTheThresholdAndDropsOnTheTarget) {
  Panel* source = At("source", {100, 100}, {100, 100});
  Panel* target = At("target", {300, 100}, {100, 100});
  Record(source);
  Record(target);
  Frame();
  Finger({100, 100}, Engine::TouchPhase::Began);
  // Moving by (5, 5) is about 7.1 pixels from the press, so no drag begins.
  Finger({105, 105}, Engine::TouchPhase::Moved);  // under the 10-pixel threshold
  EXPECT_EQ(log, (std::vector<std::string>{"source:enter", "source:down", "source:potential drag"}));
  // 20 pixels from the press: "begin drag" and the first "drag" arrive in the same frame.
  Finger({120, 100}, Engine::TouchPhase::Moved);
  Finger({300, 100}, Engine::TouchPhase::Moved);
  Finger({300, 100}, Engine::TouchPhase::Ended);
  // Unlike with the mouse, the hover stays with the source while the finger drags: the target gets
  // no "enter", and the source's "exit" comes last, once the finger is lifted.
  EXPECT_EQ(log, (std::vector<std::string>{"source:enter", "source:down", "source:potential drag",
                                           "source:begin drag", "source:drag", "source:drag", "source:up",
                                           "target:drop", "source:end drag", "source:exit"}));
  EXPECT_FALSE(system->IsPointerOverGameObject(0));  // a lifted finger is over nothing
}

TEST_F(EventSystemTest, TwoQuickClicksCountTwoAndTheWheelScrolls) {
  Record(At("a", {100, 100}, {100, 100}));
  Frame();
  Mouse({100, 100}, true);
  Mouse({100, 100}, false);
  Mouse({100, 100}, true);
  Mouse({100, 100}, false);
  InputFeed::AddScroll(1.0f);
  Frame();
  // Reading the log from its end checks that nothing came between the second click and the scroll.
  EXPECT_EQ(log.back(), "a:scroll");
  EXPECT_EQ(log[log.size() - 2], "a:double click");
}

// A colour of its own for every state, fading over `fadeDuration`.
Engine::UI::ColorBlock StateColors(float fadeDuration) {
  Engine::UI::ColorBlock colors;
  colors.normalColor = {1, 1, 1, 1};
  colors.highlightedColor = {0, 1, 0, 1};
  colors.pressedColor = {1, 0, 0, 1};
  colors.selectedColor = {0, 0, 1, 1};
  colors.disabledColor = {0.4f, 0.4f, 0.4f, 0.5f};
  colors.fadeDuration = fadeDuration;
  return colors;
}

TEST_F(EventSystemTest, AButtonClicksThroughARecordingAndShowsItsStates) {
  auto* button = At<Engine::UI::Button>("button", {640, 360}, {200, 60});
  // The button is never told which graphic to tint; the expectations below show that it uses the
  // panel on its own object.
  auto* background = button->GetGameObject()->AddComponent<Panel>();
  // With no fade a state's colour is there in full at once, so the tints can be compared exactly.
  const Engine::UI::ColorBlock colors = StateColors(0);
  button->SetColors(colors);
  const auto tint = [&] { return background->canvasRenderer()->GetColor(); };
  int clicks = 0;
  button->onClick.AddListener(Engine::Delegate<void()>::Unique([&clicks] { ++clicks; }));
  // Each Frame() plays one frame of the recording, counted from 1. A line changes only what it
  // names: frame 3 gives the button alone, and the press still lands at (640, 360).
  Engine::InputReplay::Start(
      Engine::ParseInputRecording("{\"frame\": 2, \"mouse\": {\"x\": 640, \"y\": 360}}\n"
                                  "{\"frame\": 3, \"mouse\": {\"buttons\": [true]}}\n"
                                  "{\"frame\": 4, \"mouse\": {\"buttons\": [false]}}\n"
                                  "{\"frame\": 5, \"mouse\": {\"x\": 10, \"y\": 10}}\n"));
  // Nothing is recorded for frame 1; the pointer reaches the button in frame 2.
  Frame();
  Frame();
  EXPECT_EQ(tint(), colors.highlightedColor);
  Frame();
  EXPECT_EQ(tint(), colors.pressedColor);
  Frame();
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(system->currentSelectedGameObject(), button->GetGameObject());
  Frame();
  // The pointer has left, but the click made the button the selected object, so it shows that
  // colour and not the normal one.
  EXPECT_EQ(tint(), colors.selectedColor);
  button->SetInteractable(false);
  // No frame is run in between: the change of state itself applies the tint.
  EXPECT_EQ(tint(), colors.disabledColor);
  EXPECT_FALSE(button->Click());
  // The tint is the canvas renderer's; the graphic keeps its own colour.
  EXPECT_EQ(background->color(), Engine::Color::White());
}

// A fade is computed in floating point over several frames, so its steps are compared within a
// tolerance, channel by channel.
void ExpectColorNear(const Engine::Color& actual, const Engine::Color& expected) {
  EXPECT_NEAR(actual.r, expected.r, 1e-4f);
  EXPECT_NEAR(actual.g, expected.g, 1e-4f);
  EXPECT_NEAR(actual.b, expected.b, 1e-4f);
  EXPECT_NEAR(actual.a, expected.a, 1e-4f);
}

TEST_F(EventSystemTest, TintsFadeFrameByFrameOverTheFadeDuration) {
  auto* button = At<Engine::UI::Button>("button", {640, 360}, {200, 60});
  auto* background = button->GetGameObject()->AddComponent<Panel>();
  const Engine::UI::ColorBlock colors = StateColors(0.1f);  // three frames of 1/30 s
  button->SetColors(colors);
  const auto tint = [&] { return background->canvasRenderer()->GetColor(); };
  using Engine::Color;
  // The pointer enters in frame 2 and the fade is complete in frame 5, so the press in frame 6
  // starts from the full highlighted colour.
  Engine::InputReplay::Start(
      Engine::ParseInputRecording("{\"frame\": 2, \"mouse\": {\"x\": 640, \"y\": 360}}\n"
                                  "{\"frame\": 6, \"mouse\": {\"buttons\": [true]}}\n"));
  Frame();
  Frame();  // the pointer enters: the fade starts in this frame, which still shows the normal colour
  ExpectColorNear(tint(), colors.normalColor);
  Frame();
  // One third of the way from white to green, which is (2/3, 1, 2/3, 1).
  ExpectColorNear(tint(), Color::Lerp(colors.normalColor, colors.highlightedColor, 1.0f / 3));
  Frame();
  ExpectColorNear(tint(), Color::Lerp(colors.normalColor, colors.highlightedColor, 2.0f / 3));
  // Only the batch follows the fade: the graphic's mesh is not generated again.
  EXPECT_EQ(Engine::UI::CanvasBatcher::LastRegeneratedCount(), 0);
  // The vertex colour equals the packed tint because the panel's own colour is white.
  EXPECT_EQ(canvas->batch().vertices.front().color,
            Engine::UI::PackColor(Color::Lerp(colors.normalColor, colors.highlightedColor, 2.0f / 3)));
  Frame();
  ExpectColorNear(tint(), colors.highlightedColor);
  Frame();  // pressed: from highlighted to pressed
  Frame();
  ExpectColorNear(tint(), Color::Lerp(colors.highlightedColor, colors.pressedColor, 1.0f / 3));
  // Disabled halfway: the new fade starts from the colour shown now.
  const Color shown = tint();
  button->SetInteractable(false);
  Frame();
  // The state changed before this frame and not during it, so the first third of the fade is
  // already visible, unlike after the pointer entered.
  ExpectColorNear(tint(), Color::Lerp(shown, colors.disabledColor, 1.0f / 3));
  // Two more frames finish the fade; the third checks that it stays at its end.
  Frames(3);
  ExpectColorNear(tint(), colors.disabledColor);
  // Unscaled time: a paused game still fades.
  Engine::Time::SetTimeScale(0);
  button->SetInteractable(true);
  Frame();
  Engine::Time::SetTimeScale(1);
  // One frame is enough to see movement. Red starts at 0.4 in the disabled colour, so any rise
  // shows that the fade advanced while the time scale was 0.
  EXPECT_GT(tint().r, colors.disabledColor.r);
}

TEST_F(EventSystemTest, ATogglesGroupKeepsOneOn) {
  auto* group = Engine::GameObject::Create("group")->AddComponent<Engine::UI::ToggleGroup>();
  auto* a = At<Engine::UI::Toggle>("a", {100, 100}, {50, 50});
  auto* b = At<Engine::UI::Toggle>("b", {200, 100}, {50, 50});
  a->GetGameObject()->AddComponent<Panel>();
  b->GetGameObject()->AddComponent<Panel>();
  // The cast relies on At having given the object a RectTransform as its transform.
  Panel* check = At("check", {0, 0}, {10, 10}, static_cast<RectTransform*>(b->GetTransform()));
  b->graphic = Engine::Handle<Graphic>(check);
  std::vector<bool> changes;
  b->onValueChanged.AddListener(
      Engine::Delegate<void(bool)>::Unique([&changes](bool on) { changes.push_back(on); }));
  // Silent, and so not added to `changes`, which is left to hold the later switches alone.
  b->SetIsOnWithoutNotify(false);
  a->SetGroup(group);
  b->SetGroup(group);
  // The check mark follows the toggle's state through its enabled flag, without a frame being run.
  EXPECT_FALSE(check->IsEnabled());
  Frame();
  Mouse({200, 100}, true);
  Mouse({200, 100}, false);
  EXPECT_TRUE(b->isOn());
  EXPECT_FALSE(a->isOn());
  EXPECT_TRUE(check->IsEnabled());
  Mouse({200, 100}, true);
  Mouse({200, 100}, false);
  EXPECT_TRUE(b->isOn());  // the group's last toggle stays on
  group->allowSwitchOff = true;
  // With allowSwitchOff set, the last toggle that is on may go off, which the click above could
  // not do.
  b->SetIsOn(false);
  EXPECT_FALSE(group->AnyTogglesOn());
  // One entry for the click that turned b on and one for SetIsOn(false). The click the group
  // refused raised no event.
  EXPECT_EQ(changes, (std::vector<bool>{true, false}));
}

TEST_F(EventSystemTest, ASliderFollowsThePointerAndTheArrowKeys) {
  // The slider spans x from 540 to 740, so a pointer at x gives (x - 540) / 200 of the range 0 to
  // 10.
  auto* slider = At<Engine::UI::Slider>("slider", {640, 100}, {200, 20});
  slider->GetGameObject()->AddComponent<Panel>();
  RectTransform* fill = Element("fill", static_cast<RectTransform*>(slider->GetTransform()));
  slider->fillRect = Engine::Handle<RectTransform>(fill);
  slider->SetMinValue(0);
  slider->SetMaxValue(10);
  std::vector<float> values;
  slider->onValueChanged.AddListener(
      Engine::Delegate<void(float)>::Unique([&values](float v) { values.push_back(v); }));
  Frame();
  Mouse({590, 100}, true);  // a quarter along
  EXPECT_FLOAT_EQ(slider->GetValue(), 2.5f);
  // Two pixels further: 52 / 200 of the range is 2.6.
  Mouse({592, 100}, true);  // no drag threshold for a slider
  EXPECT_FLOAT_EQ(slider->GetValue(), 2.6f);
  Mouse({800, 100}, true);  // beyond its end: clamped
  Mouse({800, 100}, false);
  EXPECT_FLOAT_EQ(slider->GetValue(), 10.0f);
  // The fill's right anchor is the value as a fraction of the range, so a full slider gives 1.
  EXPECT_EQ(fill->anchorMax().x, 1.0f);
  // One key press moves the value by a tenth of the range, here from 10 to 9.
  InputFeed::SetKey(Engine::KeyCode::LeftArrow, true);
  Frame();
  InputFeed::SetKey(Engine::KeyCode::LeftArrow, false);
  EXPECT_FLOAT_EQ(slider->GetValue(), 9.0f);
  EXPECT_NEAR(fill->anchorMax().x, 0.9f, 1e-6f);
  // 2.5, 2.6, 10 and 9. Releasing the mouse at the same place left the value unchanged and raised
  // no event.
  EXPECT_EQ(values.size(), 4u);
  // NaN must not be stored, as it would spread into the fill's anchors; the value becomes 0, the
  // minimum here.
  slider->SetValue(std::nanf(""));
  EXPECT_EQ(slider->GetValue(), 0.0f);
}

}  // namespace

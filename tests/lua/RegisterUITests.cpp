/*
 * Builds UI screens from Lua and feeds them mouse, text and key input to see the widgets answer.
 * The fixture starts a 1280 x 720 screen without rendering and registers the render and UI
 * bindings; input goes into the static InputFeed and takes effect in the next Frame. Scripts
 * record what their handlers receive in Lua globals, which the C++ side then reads with Run.
 * Further tests cover trigger entry lists and the canvas renderer.
 */
#include <gtest/gtest.h>

#include "engine/input/Input.h"
#include "engine/render/GraphicsDevice.h"
#include "lua/ScriptFixture.h"

namespace {

using Engine::InputFeed;

class RegisterUITest : public LuaTest::ScriptTest {
 protected:
  // The size equals the reference resolution that the first screen gives its scaler, so one canvas
  // unit is one pixel and positions can be worked out by hand.
  RegisterUITest() {
    Engine::GraphicsDevice::Start({Engine::RenderMode::None, 1280, 720});
    HarlGame::RegisterRender(lua);
    HarlGame::RegisterUI(lua);
  }
  // One call is one state of the mouse for one frame. A click therefore takes two calls at the
  // same place, the first with `left` true and the second with it false.
  void Mouse(glm::vec2 position, bool left) {
    InputFeed::SetMousePosition(position);
    InputFeed::SetMouseButton(0, left);
    Frame();
  }
};

// A screen built by a script: canvas, event system, a button, a text, an input field.
TEST_F(RegisterUITest, AScriptBuildsAScreenAndItsWidgetsAnswer) {
  // Elements sit relative to the screen centre (640, 360) with y upwards: Login at (640, 260),
  // Name at (640, 360), Drag at (940, 360) and Drop at (1140, 360). The label is also the field's
  // text component, so typed text appears there. `touch` finds Drop's EventDrag through the type
  // EventTouch.
  Run(R"lua(
    local root = Engine.GameObject.New("Canvas")
    local rect = root:AddComponent(Engine.RectTransform)
    assert(root.transform == rect)
    local canvas = root:AddComponent(Engine.Canvas)
    canvas.renderMode = Engine.RenderMode.ScreenSpaceOverlay
    local scaler = root:AddComponent(Engine.UI.CanvasScaler)
    scaler.uiScaleMode = Engine.UI.CanvasScaler.ScaleMode.ScaleWithScreenSize
    scaler.referenceResolution = Engine.Vector2.New(1280, 720)
    root:AddComponent(Engine.UI.GraphicRaycaster)
    Engine.GameObject.New("EventSystem"):AddComponent(Engine.EventSystems.EventSystem)

    local function element(name, parent, x, y, w, h)
      local go = Engine.GameObject.New(name)
      local r = go:AddComponent(Engine.RectTransform)
      r:SetParent(parent, false)
      r.sizeDelta = Engine.Vector2.New(w, h)
      r.anchoredPosition = Engine.Vector2.New(x, y)
      return go, r
    end
    local buttonGo = element("Login", rect, 0, -100, 200, 60)
    local image = buttonGo:AddComponent(Engine.UI.Image)
    image.color = Engine.Color.New(0.2, 0.4, 0.8, 1)
    local button = buttonGo:AddComponent(Engine.UI.Button)
    clicks = 0
    button.onClick:AddListener(function() clicks = clicks + 1 end)
    local labelGo = element("Label", buttonGo.transform, 0, 0, 200, 60)
    local label = labelGo:AddComponent(Engine.UI.Text)
    label.text = "登录 Login"
    label.fontSize = 24
    label.alignment = Engine.TextAnchor.MiddleCenter
    assert(label.preferredWidth > 50 and label.font == nil)  -- the default face

    local fieldGo = element("Name", rect, 0, 0, 300, 40)
    fieldGo:AddComponent(Engine.UI.Image)
    field = fieldGo:AddComponent(Engine.UI.InputField)
    field.textComponent = labelGo:GetComponent(Engine.UI.Text)
    field.characterLimit = 12
    field.caretWidth = 2
    field.caretColor = Engine.Color.New(1, 0, 0, 1)
    assert(field.caretBlinkRate > 0 and field.selectionColor.a < 1)
    ended = nil
    field.onEndEdit:AddListener(function(text) ended = text end)

    local dragGo = element("Drag", rect, 300, 0, 100, 100)
    dragGo:AddComponent(Engine.UI.Image)
    local drag = dragGo:AddComponent(HarlGame.Core.EventDrag)
    tags = {}
    drag.onTouch = function(tag, data) tags[#tags + 1] = tag .. "@" .. math.floor(data.position.x) end
    assert(drag.onTouch ~= nil)
    local dropGo = element("Drop", rect, 500, 0, 100, 100)
    dropGo:AddComponent(Engine.UI.Image)
    local drop = dropGo:AddComponent(HarlGame.Core.EventDrag)
    drop.onTouch = function(tag) tags[#tags + 1] = "target " .. tag end
    touch = dropGo:GetComponent(HarlGame.Core.EventTouch)
  )lua");
  // The new objects go through one frame before the first press arrives.
  Frame();
  // Login spans 540 to 740 across and 230 to 290 up, so press and release both land on it and make
  // one click.
  Mouse({640, 260}, true);
  Mouse({640, 260}, false);
  EXPECT_EQ(Run<int>("return clicks"), 1);

  Mouse({640, 360}, true);  // focuses the field
  Mouse({640, 360}, false);
  // The text goes to the field only because the click before gave it focus; Return then ends the
  // edit and fires onEndEdit.
  InputFeed::AddText("Ada");
  Frame();
  InputFeed::SetKey(Engine::KeyCode::Return, true);
  Frame();
  EXPECT_EQ(Run<std::string>("return ended"), "Ada");
  EXPECT_EQ(Run<std::string>("return field.textComponent.text"), "Ada");

  // A drag from one EventDrag to another: every tag, "Drog" for the drop (the pointer leaves the source,
  // "cancelled", before the drag begins).
  InputFeed::SetKey(Engine::KeyCode::Return, false);
  // Drag ends at 940 + 50 = 990 and Drop starts at 1140 - 50 = 1090, so x = 1000 is over neither:
  // that is where "cancelled" comes from. The release at 1140 is over Drop, whose handler reports
  // between the source's "ended" and "EndDrag".
  Mouse({940, 360}, true);
  Mouse({1000, 360}, true);
  Mouse({1140, 360}, false);
  EXPECT_EQ(Run<std::string>("return table.concat(tags, ', ')"),
            "began@940, cancelled@1000, BeginDrag@1000, Drag@1000, ended@1140, target Drog, EndDrag@1140");
  // `touch` is the same component that got its handler as `drop`, so setting nil here removes that
  // handler, and the click on Drop below must leave the emptied `tags` empty.
  Run(R"lua(
    tags = {}
    touch.onTouch = nil
  )lua");
  Mouse({1140, 360}, true);
  Mouse({1140, 360}, false);
  EXPECT_EQ(Run<std::string>("return table.concat(tags, ', ')"), "");
}

// The handler counts before it raises, so the failed "began" is in `calls` too. A count of 3 shows
// that the error neither removed the handler nor held back the later events.
TEST_F(RegisterUITest, AnErrorInOnTouchIsReportedAndTheNextEventCallsAgain) {
  Run(R"lua(
    local root = Engine.GameObject.New("Canvas")
    root:AddComponent(Engine.RectTransform)
    root:AddComponent(Engine.Canvas)
    root:AddComponent(Engine.UI.GraphicRaycaster)
    Engine.GameObject.New("EventSystem"):AddComponent(Engine.EventSystems.EventSystem)
    local go = Engine.GameObject.New("Touch")
    local r = go:AddComponent(Engine.RectTransform)
    r:SetParent(root.transform, false)
    go:AddComponent(Engine.UI.Image)
    local touch = go:AddComponent(HarlGame.Core.EventTouch)
    calls = 0
    touch.onTouch = function(tag) calls = calls + 1; if tag == "began" then error("broken handler") end end
  )lua");
  Frame();
  // The object has no offset of its own, so it lies at the screen centre.
  Mouse({640, 360}, true);
  Mouse({640, 360}, false);
  EXPECT_EQ(Run<int>("return calls"), 3);  // began (failed), ended, click
  EXPECT_TRUE(console.Contains("broken handler"));
}

}  // namespace

namespace {

// An event trigger's entries reach the scripts as a list they can read and build.
TEST_F(RegisterUITest, TriggerEntriesAreAListOfEntries) {
  // These lists count from 0, unlike Lua tables: with two entries, Get(2) is out of range and must
  // raise. pcall is given the function itself, so `entries` is passed by hand as its self
  // argument. Insert(0, click) puts the click before `down`, and RemoveAt(0) takes it away again.
  Run(R"lua(
    local go = Engine.GameObject.New("Trigger")
    go:AddComponent(Engine.RectTransform)
    local trigger = go:AddComponent(Engine.EventSystems.EventTrigger)
    local Type = Engine.EventSystems.EventTriggerType
    local click = Engine.EventSystems.EventTrigger.Entry.New()
    click.eventID = Type.PointerClick
    trigger:AddEntry(click)
    local down = Engine.EventSystems.EventTrigger.Entry.New()
    down.eventID = Type.PointerDown
    trigger:AddEntry(down)

    local entries = trigger.triggers
    assert(entries.Count == 2)
    assert(entries:Get(0).eventID == Type.PointerClick and entries:Get(1).eventID == Type.PointerDown)
    assert(not pcall(entries.Get, entries, 2))

    local list = Engine.Collections.EventTriggerEntryList.New()
    list:Add(down)
    list:Insert(0, click)
    assert(list.Count == 2 and list:Get(0).eventID == Type.PointerClick)
    list:RemoveAt(0)
    assert(list.Count == 1 and list:Get(0).eventID == Type.PointerDown)
  )lua");
}

// The canvas renderer of a graphic: one per object, its tint and its cull as the layout step sees them.
TEST_F(RegisterUITest, AGraphicsCanvasRendererTintsAndCulls) {
  // SetAlpha comes after SetColor and replaces only the alpha: the red of 1 stays while alpha goes
  // from 1 to 0.5.
  Run(R"lua(
    local root = Engine.GameObject.New("Canvas")
    root:AddComponent(Engine.RectTransform)
    root:AddComponent(Engine.Canvas)
    local go = Engine.GameObject.New("Panel")
    go:AddComponent(Engine.RectTransform):SetParent(root.transform, false)
    image = go:AddComponent(Engine.UI.Image)
    renderer = image.canvasRenderer
    assert(go:GetComponent(Engine.CanvasRenderer) == renderer and image.canvasRenderer == renderer)
    renderer:SetColor(Engine.Color.New(1, 0, 0, 1))
    renderer:SetAlpha(0.5)
  )lua");
  Frame();
  // Lua prints floats with their decimal point, hence "1.0" and not "1".
  EXPECT_EQ(Run<std::string>(
                "local c = renderer:GetColor() return c.r .. ' ' .. c.g .. ' ' .. renderer:GetAlpha()"),
            "1.0 0.0 0.5");
  // The image is the only graphic on its canvas, so it has the first depth, 0.
  EXPECT_EQ(Run<int>("return renderer.absoluteDepth"), 0);
  // The cull shows in the image's depth after the next frame, where -1 stands for not being drawn.
  Run("renderer.cull = true");
  Frame();
  EXPECT_EQ(Run<int>("return image.depth"), -1);
  // A duration of 0 applies the colour at once, so no Frame follows. The target colour has alpha
  // 1, yet this call leaves the alpha at 0.5.
  Run("image:CrossFadeColor(Engine.Color.New(0, 0, 1, 1), 0, true, false)");
  EXPECT_EQ(Run<std::string>("local c = renderer:GetColor() return c.b .. ' ' .. c.a"), "1.0 0.5");
}

}  // namespace

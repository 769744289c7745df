/*
 * Checks how rectangles are worked out from anchors, pivots, sizes and offsets, how they follow
 * their parent, and how they map to the screen. Most tests hang elements under a parent of fixed
 * size outside the canvas, so their numbers do not depend on the screen. The screen and scaler
 * tests use the fixture's canvas instead and run a frame first wherever they need its size or
 * scale to be up to date. Results are read both from an element's own rectangle and from its world
 * corners, which ties the layout to the final transform.
 */
#include <gtest/gtest.h>

#include "engine/ui/CanvasScaler.h"
#include "engine/ui/RectTransformUtility.h"
#include "engine/ui/UiFixture.h"

namespace {

using Engine::Rect;
using Engine::RectTransform;

// With its pivot at the centre, the parent's own space runs from -200 to 200 across and from -100
// to 100 upwards; the expected corners below are in these units.
class LayoutTest : public UiTest::UiTest {
 protected:
  // A 400x200 parent centred in a 1000x1000 root (both children of nothing but each other).
  LayoutTest() {
    root = Engine::GameObject::Create("root")->AddComponent<RectTransform>();
    root->SetSizeDelta({1000, 1000});
    parent = Element("parent", root);
    parent->SetSizeDelta({400, 200});
  }
  RectTransform* root = nullptr;
  RectTransform* parent = nullptr;
};

TEST_F(LayoutTest, AnchorsAndPivotsGiveTheRectangle) {
  struct Case {
    const char* name;
    glm::vec2 anchorMin, anchorMax, pivot, sizeDelta, anchoredPosition;
    Rect rect;                    // in the element's own space
    glm::vec2 lowerLeftInParent;  // the rect's lower left corner in the parent's space (pivot at its centre)
  };
  // The size is the anchor box plus sizeDelta, and the rectangle starts at minus pivot times size.
  // "Stretched with margins" gives 400 - 20 by 200 - 40, so 380 by 160 from (-190, -80). For the
  // corner in the parent, add the anchor point and the anchored position: "lower left corner"
  // gives (-200 + 10, -100 + 20), and "top strip" gives y = 100 - 40 = 60.
  const Case cases[] = {
      {"centred",
       {0.5f, 0.5f},
       {0.5f, 0.5f},
       {0.5f, 0.5f},
       {100, 50},
       {0, 0},
       {-50, -25, 100, 50},
       {-50, -25}},
      {"lower left corner", {0, 0}, {0, 0}, {0, 0}, {100, 50}, {10, 20}, {0, 0, 100, 50}, {-190, -80}},
      {"upper right, pivot there",
       {1, 1},
       {1, 1},
       {1, 1},
       {100, 50},
       {0, 0},
       {-100, -50, 100, 50},
       {100, 50}},
      {"stretched", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}, {-200, -100, 400, 200}, {-200, -100}},
      {"stretched with margins",
       {0, 0},
       {1, 1},
       {0.5f, 0.5f},
       {-20, -40},
       {0, 0},
       {-190, -80, 380, 160},
       {-190, -80}},
      {"stretched across, pivot low",
       {0, 0.5f},
       {1, 0.5f},
       {0.5f, 0},
       {0, 30},
       {0, 5},
       {-200, 0, 400, 30},
       {-200, 5}},
      {"top strip", {0, 1}, {1, 1}, {0.5f, 1}, {0, 40}, {0, 0}, {-200, -40, 400, 40}, {-200, 60}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new element for every case, so nothing set by one case reaches the next.
    RectTransform* rect = Element(c.name, parent);
    rect->SetAnchorMin(c.anchorMin);
    rect->SetAnchorMax(c.anchorMax);
    rect->SetPivot(c.pivot);
    rect->SetSizeDelta(c.sizeDelta);
    rect->SetAnchoredPosition(c.anchoredPosition);
    EXPECT_EQ(rect->rect(), c.rect);
    // Read back after all the setters: the anchored position holds whatever the anchors and the
    // pivot are.
    EXPECT_EQ(rect->anchoredPosition(), c.anchoredPosition);
    // Corner 0 is the lower left and corner 2 the upper right. They are in world space, so they
    // are brought back into the parent's space to be compared.
    const glm::vec3 lowerLeft = parent->InverseTransformPoint(rect->GetWorldCorners()[0]);
    EXPECT_NEAR(lowerLeft.x, c.lowerLeftInParent.x, 1e-3f);
    EXPECT_NEAR(lowerLeft.y, c.lowerLeftInParent.y, 1e-3f);
    // The offsets are the corners against their anchors, whatever the pivot.
    const glm::vec2 anchorBoxMin = glm::vec2(-200, -100) + glm::vec2(400, 200) * c.anchorMin;
    // For "stretched with margins" this is -190 + 200 = 10 across and, below, -80 + 100 = 20
    // upwards: half of each margin.
    EXPECT_NEAR(rect->offsetMin().x, c.lowerLeftInParent.x - anchorBoxMin.x, 1e-3f);
    EXPECT_NEAR(rect->offsetMin().y, c.lowerLeftInParent.y - anchorBoxMin.y, 1e-3f);
  }
}

TEST_F(LayoutTest, ChildrenFollowTheirParentsRectangle) {
  RectTransform* stretched = Element("stretched", parent);
  stretched->SetAnchorMin({0, 0});
  stretched->SetAnchorMax({1, 1});
  stretched->SetSizeDelta({-10, -10});
  RectTransform* corner = Element("corner", stretched);
  corner->SetAnchorMin({1, 1});
  corner->SetAnchorMax({1, 1});
  corner->SetPivot({1, 1});
  corner->SetSizeDelta({20, 20});
  corner->SetAnchoredPosition({-2, -3});
  // Taken after the last setter on the corner, so a later difference could come only from the
  // parent's resize.
  const auto version = corner->Version();

  parent->SetSizeDelta({600, 300});
  // 600 - 10 by 300 - 10 is 590 by 290, spread evenly about the centred pivot.
  EXPECT_EQ(stretched->rect(), (Rect{-295, -145, 590, 290}));
  EXPECT_EQ(corner->anchoredPosition(), glm::vec2(-2, -3));
  EXPECT_EQ(corner->Version(), version);  // it moved, its shape did not change
  const glm::vec3 upperRight = parent->InverseTransformPoint(corner->GetWorldCorners()[2]);
  // The stretched element's upper right corner is at (295, 145), and the small one hangs from it
  // by (-2, -3).
  EXPECT_NEAR(upperRight.x, 295 - 2, 1e-3f);
  EXPECT_NEAR(upperRight.y, 145 - 3, 1e-3f);

  // A pivot change keeps the anchored position: the rectangle moves around it.
  parent->SetPivot({0, 0});
  EXPECT_EQ(parent->anchoredPosition(), glm::vec2(0, 0));
  // The size stays 600 by 300, but the rectangle now starts at its pivot, so its own space begins
  // at (0, 0).
  EXPECT_EQ(parent->rect(), (Rect{0, 0, 600, 300}));
  EXPECT_EQ(corner->anchoredPosition(), glm::vec2(-2, -3));
}

TEST_F(LayoutTest, OffsetsAndSizeWithCurrentAnchors) {
  RectTransform* rect = Element("rect", parent);
  rect->SetAnchorMin({0, 0});
  // The anchor box is the lower half of the parent, 400 by 100. The offsets then leave 400 - 10 -
  // 30 = 360 across and 100 - 5 - 15 = 80 upwards.
  rect->SetAnchorMax({1, 0.5f});
  rect->SetOffsetMin({10, 5});
  rect->SetOffsetMax({-30, -15});
  EXPECT_EQ(rect->rect().size(), glm::vec2(360, 80));
  EXPECT_EQ(rect->offsetMin(), glm::vec2(10, 5));
  EXPECT_EQ(rect->offsetMax(), glm::vec2(-30, -15));
  rect->SetSizeWithCurrentAnchors(RectTransform::Axis::Horizontal, 50);
  rect->SetSizeWithCurrentAnchors(RectTransform::Axis::Vertical, 70);
  EXPECT_EQ(rect->rect().size(), glm::vec2(50, 70));
  // The anchors are untouched, so the new size is stored as the difference from the anchor box: 50
  // - 400 and 70 - 100.
  EXPECT_EQ(rect->sizeDelta(), glm::vec2(-350, -30));
}

TEST_F(LayoutTest, ATemplateAttachedLaterKeepsItsLayout) {
  // Built while it hangs nowhere (a template being instantiated), then put under the parent.
  auto* panel = Engine::GameObject::Create("panel")->AddComponent<RectTransform>();
  panel->SetAnchorMin({0, 0});
  panel->SetAnchorMax({1, 1});
  // Without a parent there is no anchor box to stretch over; the size of 400 by 200 appears once
  // the panel is attached.
  panel->SetSizeDelta({0, 0});
  auto* button = Engine::GameObject::Create("button")->AddComponent<RectTransform>();
  button->SetParent(panel, false);
  button->SetAnchorMin({0.5f, 0});
  button->SetAnchorMax({0.5f, 0});
  button->SetSizeDelta({80, 30});
  button->SetAnchoredPosition({0, 20});
  panel->SetParent(parent, false);
  panel->SetAnchoredPosition({0, 0});
  EXPECT_EQ(panel->rect().size(), glm::vec2(400, 200));
  EXPECT_EQ(button->anchoredPosition(), glm::vec2(0, 20));
  const glm::vec3 lowerLeft = parent->InverseTransformPoint(button->GetWorldCorners()[0]);
  EXPECT_NEAR(lowerLeft.x, -40, 1e-3f);
  // The parent's lower edge is at -100, the anchored position lifts the button by 20, and half its
  // height of 30 lies below its pivot.
  EXPECT_NEAR(lowerLeft.y, -100 + 20 - 15, 1e-3f);
}

TEST_F(LayoutTest, ARectTransformTakesTheTransformsPlace) {
  Engine::GameObject* object = Engine::GameObject::Create("object");
  Engine::GameObject* child = Engine::GameObject::Create("child");
  child->GetTransform()->SetParent(object->GetTransform());
  object->GetTransform()->SetParent(parent, false);
  object->GetTransform()->localPosition = {5, 6, 7};
  // Adding a RectTransform replaces the object's Transform instead of joining it, so the transform
  // is asked for again afterwards. The parent, the children and the local position have to carry
  // over to the new one.
  auto* rect = object->AddComponent<RectTransform>();
  EXPECT_EQ(object->GetTransform(), rect);
  EXPECT_EQ(object->GetComponent<Engine::Transform>(), rect);
  EXPECT_EQ(rect->GetParent(), parent);
  EXPECT_EQ(rect->GetChild(0), child->GetTransform());
  EXPECT_EQ(child->GetTransform()->GetParent(), rect);
  EXPECT_EQ(rect->localPosition, glm::vec3(5, 6, 7));
  // The anchors and both pivots are centred, so the anchored position equals x and y of the local
  // position; z stays in the local position alone.
  EXPECT_EQ(rect->anchoredPosition(), glm::vec2(5, 6));
  EXPECT_EQ(parent->Find("object"), rect);
}

TEST_F(LayoutTest, ScreenPointsMapIntoRectangles) {
  Frames(1);  // the canvas covers the screen
  RectTransform* rect = Element("rect");
  rect->SetSizeDelta({200, 100});
  rect->SetAnchoredPosition({100, 0});  // centred at (740, 360) on the screen
  EXPECT_EQ(Engine::RectTransformUtility::ScreenPointToLocalPointInRectangle(*rect, {740, 360}),
            glm::vec2(0, 0));
  // Measured from the pivot at (740, 360): 650 - 740 = -90 and 320 - 360 = -40.
  EXPECT_EQ(Engine::RectTransformUtility::ScreenPointToLocalPointInRectangle(*rect, {650, 320}),
            glm::vec2(-90, -40));
  // The rectangle covers 640 to 840 by 310 to 410, so this point is just inside and the next one
  // just outside.
  EXPECT_TRUE(Engine::RectTransformUtility::RectangleContainsScreenPoint(*rect, {839, 409}));
  EXPECT_FALSE(Engine::RectTransformUtility::RectangleContainsScreenPoint(*rect, {841, 360}));
  rect->SetLocalEulerAngles({0, 0, 90});  // turned: 100 wide, 200 high on the screen
  EXPECT_TRUE(Engine::RectTransformUtility::RectangleContainsScreenPoint(*rect, {740, 450}));
  // Inside before the turn, outside now that the rectangle reaches only from 690 to 790 across.
  EXPECT_FALSE(Engine::RectTransformUtility::RectangleContainsScreenPoint(*rect, {830, 360}));
  // The turn is about the pivot, so the position has not moved. On this canvas world units are
  // screen pixels, and the point comes back unchanged.
  EXPECT_EQ(Engine::RectTransformUtility::WorldToScreenPoint(nullptr, rect->GetPosition()),
            glm::vec2(740, 360));
}

TEST_F(LayoutTest, TheScalerModesSetTheCanvasScale) {
  using Scaler = Engine::UI::CanvasScaler;
  struct Case {
    const char* name;
    Scaler::ScaleMode mode;
    Scaler::ScreenMatchMode match;
    float weight;
    glm::vec2 screen;
    float dpi;
    float factor;
  };
  // With the reference of 1280 by 720, the ratios are screen width / 1280 and screen height / 720.
  // "Half and half" has 4 and 1, whose geometric mean is 2 where a plain average would give 2.5.
  // "Expand" and "shrink" choose between 2 and 1.5. Physical size gives 192 / 96 = 2, and an
  // unknown dpi of 0 gives 1.
  const Case cases[] = {
      {"constant pixel size", Scaler::ScaleMode::ConstantPixelSize, {}, 0, {1280, 720}, 96, 1.5f},
      {"width matched",
       Scaler::ScaleMode::ScaleWithScreenSize,
       Scaler::ScreenMatchMode::MatchWidthOrHeight,
       0,
       {1920, 1080},
       96,
       1.5f},
      {"height matched",
       Scaler::ScaleMode::ScaleWithScreenSize,
       Scaler::ScreenMatchMode::MatchWidthOrHeight,
       1,
       {1920, 2160},
       96,
       3.0f},
      {"half and half (geometric)",
       Scaler::ScaleMode::ScaleWithScreenSize,
       Scaler::ScreenMatchMode::MatchWidthOrHeight,
       0.5f,
       {5120, 720},
       96,
       2.0f},
      {"expand: the smaller ratio",
       Scaler::ScaleMode::ScaleWithScreenSize,
       Scaler::ScreenMatchMode::Expand,
       0,
       {2560, 1080},
       96,
       1.5f},
      {"shrink: the larger ratio",
       Scaler::ScaleMode::ScaleWithScreenSize,
       Scaler::ScreenMatchMode::Shrink,
       0,
       {2560, 1080},
       96,
       2.0f},
      {"physical size", Scaler::ScaleMode::ConstantPhysicalSize, {}, 0, {1280, 720}, 192, 2.0f},
      {"physical size, unknown dpi", Scaler::ScaleMode::ConstantPhysicalSize, {}, 0, {1280, 720}, 0, 1.0f},
  };
  auto* scaler = canvas->GetGameObject()->AddComponent<Scaler>();
  scaler->referenceResolution = {1280, 720};
  // Used by the constant pixel size case; the others expect factors that do not include it.
  scaler->scaleFactor = 1.5f;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // One scaler serves all the cases, so each has to set every field that another may have
    // changed.
    scaler->uiScaleMode = c.mode;
    scaler->screenMatchMode = c.match;
    scaler->matchWidthOrHeight = c.weight;
    // The screen size and dpi are passed in, so the cases need neither a change of resolution nor
    // a frame.
    EXPECT_NEAR(scaler->ComputeScaleFactor(c.screen, c.dpi), c.factor, 1e-4f);
  }

  // Applied in the frame: the canvas covers the screen in canvas units.
  scaler->uiScaleMode = Scaler::ScaleMode::ScaleWithScreenSize;
  scaler->screenMatchMode = Scaler::ScreenMatchMode::MatchWidthOrHeight;
  scaler->matchWidthOrHeight = 1;
  // Height is matched: 1080 / 720 = 1.5, and 1920 / 1.5 = 1280 units across.
  Engine::Screen::SetResolution(1920, 1080);
  Frames(1);
  EXPECT_FLOAT_EQ(canvas->scaleFactor(), 1.5f);
  EXPECT_EQ(canvasRect->rect().size(), glm::vec2(1280, 720));
  const auto corners = canvasRect->GetWorldCorners();
  EXPECT_EQ(glm::vec2(corners[0]), glm::vec2(0, 0));
  // The rectangle is in canvas units but the world corners are in screen pixels: 1280 by 720 times
  // 1.5.
  EXPECT_EQ(glm::vec2(corners[2]), glm::vec2(1920, 1080));
}

}  // namespace

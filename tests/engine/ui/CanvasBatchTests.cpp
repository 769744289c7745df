/*
 * Checks how canvases turn their graphics into vertices and draw commands, and how little of that
 * work is repeated when something changes. Each test builds panels under the fixture's canvas,
 * runs frames, then reads the canvas's batch, the graphics' depths and the batcher's counters.
 * Changes are made between frames and checked after the next one. Clip rectangles, stencil masks
 * and nested canvases are covered by the way they split or filter the resulting commands.
 */
#include <gtest/gtest.h>

#include "engine/ui/CanvasBatcher.h"
#include "engine/ui/CanvasRenderer.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Masks.h"
#include "engine/ui/UiFixture.h"

namespace {

using Engine::RectTransform;
using Engine::UI::CanvasBatcher;
using Engine::UI::Graphic;

using UiTest::Panel;

class CanvasBatchTest : public UiTest::UiTest {
 protected:
  // Position is measured from the centre of the parent, or of the canvas when parent is null, so
  // {-100, 0} lands at x = 640 - 100 on the screen.
  Panel* PanelAt(const std::string& name, glm::vec2 position, glm::vec2 size,
                 RectTransform* parent = nullptr) {
    RectTransform* rect = Element(name, parent);
    rect->SetSizeDelta(size);
    rect->SetAnchoredPosition(position);
    return rect->GetGameObject()->AddComponent<Panel>();
  }
};

TEST_F(CanvasBatchTest, OnlyWhatChangedIsRegeneratedAndRebatched) {
  Panel* a = PanelAt("a", {-100, 0}, {50, 50});
  Panel* b = PanelAt("b", {100, 0}, {50, 50});
  Frame();
  EXPECT_EQ(CanvasBatcher::LastRegeneratedCount(), 2);
  EXPECT_EQ(CanvasBatcher::LastRebuiltBatchCount(), 1);
  // Held by reference: the later expectations read this same batch after every further frame.
  const auto& batch = canvas->batch();
  // Each panel is one quad of four vertices and six indices, so two panels give 8 vertices and 12
  // indices.
  ASSERT_EQ(batch.vertices.size(), 8u);
  EXPECT_EQ(batch.vertices[0].position,
            glm::vec3(640 - 100 - 25, 360 - 25, 0));  // world space: screen pixels
  ASSERT_EQ(batch.commands.size(), 1u);               // same texture, no clip: one draw
  EXPECT_EQ(batch.commands[0].indexCount, 12u);
  EXPECT_EQ(a->depth(), 0);
  EXPECT_EQ(b->depth(), 1);

  // The counters describe the latest frame alone, so an idle frame brings both back to zero.
  Frames(2);  // nothing changed
  EXPECT_EQ(CanvasBatcher::LastRegeneratedCount(), 0);
  EXPECT_EQ(CanvasBatcher::LastRebuiltBatchCount(), 0);

  b->SetColor(Engine::Color{1, 0, 0, 1});
  Frame();
  EXPECT_EQ(a->populated, 1);
  EXPECT_EQ(b->populated, 2);
  EXPECT_EQ(CanvasBatcher::LastRebuiltBatchCount(), 1);
  // Vertices 0 to 3 belong to a, so 4 is the first one of b. Colours are packed with alpha in the
  // highest byte and red in the lowest.
  EXPECT_EQ(batch.vertices[4].color, 0xff0000ffu);

  // A move (through the plain transform, as scripts do) re-batches without regenerating.
  a->GetTransform()->localPosition.x += 10;
  Frame();
  EXPECT_EQ(CanvasBatcher::LastRegeneratedCount(), 0);
  EXPECT_EQ(CanvasBatcher::LastRebuiltBatchCount(), 1);
  EXPECT_EQ(batch.vertices[0].position.x, 640 - 100 - 25 + 10);

  // The canvas renderer's colour tints the batch without regenerating; culling leaves the graphic out.
  b->canvasRenderer()->SetColor({0.5f, 1, 1, 0.5f});
  Frame();
  EXPECT_EQ(CanvasBatcher::LastRegeneratedCount(), 0);
  EXPECT_EQ(CanvasBatcher::LastRebuiltBatchCount(), 1);
  // The tint multiplies the graphic's red: {1, 0, 0, 1} times {0.5, 1, 1, 0.5} is {0.5, 0, 0,
  // 0.5}, and one half packs to 0x80.
  EXPECT_EQ(batch.vertices[4].color, 0x80000080u);
  b->canvasRenderer()->cull = true;
  Frame();
  EXPECT_EQ(batch.vertices.size(), 4u);
  // A depth of -1 means the graphic is not in the batch; drawn graphics count up from 0.
  EXPECT_EQ(b->depth(), -1);
  EXPECT_EQ(b->canvasRenderer()->absoluteDepth(), -1);
  // Both renderer settings are undone here so that b takes part again in the ordering checks
  // below.
  b->canvasRenderer()->cull = false;
  b->canvasRenderer()->SetColor(Engine::Color::White());

  // A resize regenerates.
  a->rectTransform()->SetSizeDelta({60, 50});
  Frame();
  EXPECT_EQ(a->populated, 2);

  // Order follows the hierarchy; a disabled graphic is not drawn.
  b->GetTransform()->SetSiblingIndex(0);
  Frame();
  EXPECT_EQ(b->depth(), 0);
  EXPECT_EQ(a->depth(), 1);
  a->SetEnabled(false);
  Frame();
  EXPECT_EQ(batch.vertices.size(), 4u);
  b->GetGameObject()->SetActive(false);
  Frame();
  EXPECT_TRUE(batch.vertices.empty());
}

// The viewport reaches 50 units from the centre. The panel "across" covers 35 to 85 and is kept
// because part of it shows, while "outside" covers 275 to 325 and is culled. "free" has the same
// position as "outside" but is not under the mask, so it is drawn.
TEST_F(CanvasBatchTest, ARectMaskClipsAndCullsItsDescendants) {
  RectTransform* viewport = Element("viewport");
  viewport->SetSizeDelta({100, 100});
  viewport->GetGameObject()->AddComponent<Engine::UI::RectMask2D>();
  Panel* inside = PanelAt("inside", {0, 0}, {50, 50}, viewport);
  Panel* across = PanelAt("across", {60, 0}, {50, 50}, viewport);
  Panel* outside = PanelAt("outside", {300, 0}, {50, 50}, viewport);
  Panel* free = PanelAt("free", {300, 0}, {50, 50});
  Frame();
  EXPECT_EQ(inside->depth(), 0);
  EXPECT_EQ(across->depth(), 1);
  EXPECT_EQ(outside->depth(), -1);
  EXPECT_EQ(free->depth(), 2);
  const auto& commands = canvas->batch().commands;
  // The two surviving children share one clip rectangle and so one command; the unclipped panel
  // needs a second.
  ASSERT_EQ(commands.size(), 2u);
  EXPECT_TRUE(commands[0].clipped);
  // The clip is in screen pixels: 640 - 50 and 360 - 50 give the corner of the 100 by 100
  // viewport.
  EXPECT_EQ(commands[0].clip, (Engine::Rect{590, 310, 100, 100}));
  EXPECT_EQ(commands[0].indexCount, 12u);
  EXPECT_FALSE(commands[1].clipped);
}

TEST_F(CanvasBatchTest, AStencilMaskWritesAndItsChildrenTestTheStencil) {
  Panel* maskGraphic = PanelAt("mask", {0, 0}, {100, 100});
  auto* mask = maskGraphic->GetGameObject()->AddComponent<Engine::UI::Mask>();
  // Hiding the mask's graphic must not drop its draw: the command stays, marked not visible,
  // because the stencil still has to be written.
  mask->showMaskGraphic = false;
  PanelAt("child", {0, 0}, {50, 50}, maskGraphic->rectTransform());
  PanelAt("after", {0, 0}, {50, 50});
  Frame();
  const auto& commands = canvas->batch().commands;
  // In order: the mask's write, the child, the mask's restore, and the panel after it. The stencil
  // changes keep them apart although they could otherwise share a draw.
  ASSERT_EQ(commands.size(), 4u);
  EXPECT_TRUE(commands[0].writesStencil);
  EXPECT_FALSE(commands[0].visible);
  EXPECT_EQ(commands[0].stencilLevel, 0);
  EXPECT_EQ(commands[1].stencilLevel, 1);
  EXPECT_FALSE(commands[1].clipped);  // the stencil limits it, not a rectangle
  // The mask's graphic again after its contents, restoring the stencil for what follows.
  EXPECT_TRUE(commands[2].restoresStencil);
  EXPECT_EQ(commands[2].stencilLevel, 0);
  EXPECT_EQ(commands[2].vertexCount, commands[0].vertexCount);
  EXPECT_EQ(commands[3].stencilLevel, 0);
  EXPECT_FALSE(commands[3].restoresStencil);
}

TEST_F(CanvasBatchTest, ANestedCanvasThatSortsItselfIsBatchedApart) {
  RectTransform* popup = Element("popup");
  auto* nested = popup->GetGameObject()->AddComponent<Engine::Canvas>();
  nested->SetOverrideSorting(true);
  nested->SetSortingOrder(5);
  PanelAt("inPopup", {0, 0}, {10, 10}, popup);
  PanelAt("below", {0, 0}, {10, 10});
  Frame();
  EXPECT_FALSE(nested->isRootCanvas());
  EXPECT_EQ(nested->renderMode(), Engine::CanvasRenderMode::ScreenSpaceOverlay);
  // One quad in each batch: the panel under the popup is left out of the root canvas's batch.
  EXPECT_EQ(canvas->batch().vertices.size(), 4u);
  EXPECT_EQ(nested->batch().vertices.size(), 4u);
  std::vector<Engine::Canvas*> order;
  Engine::Canvas::DrawingCanvasesInOrder(order);
  // The root canvas comes first and the nested one, with sorting order 5, is drawn over it.
  EXPECT_EQ(order, (std::vector<Engine::Canvas*>{canvas, nested}));
}

}  // namespace

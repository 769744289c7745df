// The fog mask on a real texture: the alpha rule through the index, the dirty rectangle and the passes
// spread over frames, FirstRender's window. A 400 x 200 texel mask (4000 x 2000 units at Scale 10), radii
// 20 and 40 texels.
#include <gtest/gtest.h>

#include "engine/GameObject.h"
#include "engine/assets/Material.h"
#include "engine/assets/Shader.h"
#include "engine/ui/UiFixture.h"
#include "widgets/CloudFog.h"

namespace {

using HarlGame::CloudFog;
using HarlGame::CloudFogGrid;

class CloudFogTest : public UiTest::UiTest {
 protected:
  CloudFogTest() {
    Engine::RectTransform* rect = Element("Fog");
    rect->SetSizeWithCurrentAnchors(Engine::RectTransform::Axis::Horizontal, 4000.0f);
    rect->SetSizeWithCurrentAnchors(Engine::RectTransform::Axis::Vertical, 2000.0f);
    image = rect->GetGameObject()->AddComponent<Engine::UI::RawImage>();
    material = Engine::Material::Create(Engine::Shader::Find("UI/Default"));
    image->SetMaterial(material);
    fog = rect->GetGameObject()->AddComponent<CloudFog>();
  }

  // Alpha byte of the texel at (x, y), y counted from the top as the points are.
  int Texel(int x, int y) const { return fog->mask()->GetPixel(x, fog->height() - y).a; }

  Engine::UI::RawImage* image = nullptr;
  Engine::Material* material = nullptr;
  CloudFog* fog = nullptr;
};

TEST_F(CloudFogTest, TheMaskIsTheMaterialsMaskTextureWithRowsCountedFromTheBottom) {
  fog->AddOpenPoint({1000.0f, 500.0f});  // texel (100, 50) from the top
  fog->ApplyRender(true);
  ASSERT_NE(fog->mask(), nullptr);
  EXPECT_EQ(material->GetTexture("_Mask"), fog->mask());
  EXPECT_EQ(fog->width(), 400);
  EXPECT_EQ(fog->height(), 200);
  EXPECT_EQ(fog->mask()->format(), Engine::TextureFormat::RGBA32);
  EXPECT_EQ(fog->mask()->GetPixel(100, 150).a, 0);
  EXPECT_EQ(fog->mask()->GetPixel(100, 90).a, 255);  // y = 110: 60 texels away
  EXPECT_EQ(fog->mask()->GetPixel(100, 150).r, 255);
}

TEST_F(CloudFogTest, AlphaFallsFromOpenToFogOverTheSoftEdgeAndMultipliesAcrossPoints) {
  fog->AddOpenPoint({1000.0f, 1000.0f});  // texel (100, 100) from the top
  fog->AddOpenPoint({2000.0f, 1000.0f});  // texels (200, 100) and (280, 100): (240, 100) is 40 from each
  fog->AddOpenPoint({2800.0f, 1000.0f});
  fog->ApplyRender(true);
  struct Case {
    int x, y;
    float alpha;
  };
  for (const Case& c : {Case{110, 100, 0.0f}, Case{130, 100, 0.0625f}, Case{100, 140, 0.25f},
                        Case{40, 100, 1.0f}, Case{100, 160, 1.0f}, Case{240, 100, 0.0625f}}) {
    EXPECT_NEAR(fog->CalculateAlpha(c.x, c.y), c.alpha, 1e-6f) << c.x << "," << c.y;
    EXPECT_EQ(Texel(c.x, c.y), static_cast<int>(std::lround(c.alpha * 255.0f))) << c.x << "," << c.y;
  }
}

TEST_F(CloudFogTest, APointIsIndexedInEveryCellItsCircleCanTouchUnderColumnColonRowKeys) {
  EXPECT_EQ(CloudFogGrid::CellKey(3, 5), "3:5");
  CloudFogGrid grid(10.0f, 20.0f, 40.0f, 400, 200);
  EXPECT_EQ(grid.maxGridX(), 10);
  EXPECT_EQ(grid.maxGridY(), 5);
  grid.Add({1000.0f, 1000.0f});  // texel (100, 100), reach 60: cells 1..4 each way
  for (int column = 0; column <= 5; ++column) {
    for (int row = 0; row <= 5; ++row) {
      const bool inside = column >= 1 && column <= 4 && row >= 1 && row <= 4;
      EXPECT_EQ(grid.Cell(column, row) != nullptr, inside) << column << ":" << row;
    }
  }
  // Bounds are clamped to the grid: a point at the corner reaches cells 0.. and never past maxGrid.
  grid.Add({3990.0f, 1990.0f});
  EXPECT_NE(grid.Cell(10, 5), nullptr);
  EXPECT_EQ(grid.Cell(11, 5), nullptr);
  EXPECT_EQ(grid.Cell(10, 6), nullptr);
  // No list: fog.
  EXPECT_FLOAT_EQ(grid.Alpha(300, 20), 1.0f);
}

TEST_F(CloudFogTest, AProgressivePassOf121RowsTakes61FramesAndUploadsOnceOnTheLast) {
  // A point at texel row 100 from the bottom: rows 40..160 are dirty, 121 of them.
  fog->AddOpenPoint({1000.0f, 1000.0f});
  const int before = fog->mask()->uploadCount();
  fog->ApplyRender(false);
  int frames = 0;
  while (fog->rendering() && frames < 100) {
    EXPECT_EQ(fog->mask()->uploadCount(), before) << frames;
    fog->Step();
    ++frames;
  }
  EXPECT_EQ(frames, 61);
  EXPECT_EQ(fog->mask()->uploadCount(), before + 1);
  EXPECT_EQ(Texel(100, 100), 0);
  EXPECT_EQ(Texel(100, 160), 255);  // row 40, the first of the pass, at the edge's end
  // Nothing added since: no pass, no upload.
  fog->ApplyRender(false);
  EXPECT_FALSE(fog->rendering());
  fog->ApplyRender(true);
  EXPECT_EQ(fog->mask()->uploadCount(), before + 1);
}

TEST_F(CloudFogTest, TheEnginesFrameStepsThePass) {
  fog->AddOpenPoint({1000.0f, 1000.0f});
  fog->ApplyRender(false);
  Frames(60);
  EXPECT_TRUE(fog->rendering());
  Frame();
  EXPECT_FALSE(fog->rendering());
  EXPECT_EQ(fog->mask()->uploadCount(), 1);
}

TEST_F(CloudFogTest, APointAddedDuringAPassFinishesThatPassFirst) {
  fog->AddOpenPoint({1000.0f, 1000.0f});
  fog->ApplyRender(false);
  fog->Step();
  fog->AddOpenPoint({3000.0f, 1000.0f});  // texel (300, 100)
  EXPECT_FALSE(fog->rendering());
  EXPECT_EQ(fog->mask()->uploadCount(), 1);
  EXPECT_EQ(Texel(100, 100), 0);
  // The finished pass covered the first point's square only: the new point's texels are unwritten.
  EXPECT_EQ(fog->mask()->GetPixel(300, 100).r, 0);
  fog->ApplyRender(true);
  EXPECT_EQ(fog->mask()->uploadCount(), 2);
  EXPECT_EQ(Texel(300, 100), 0);
  EXPECT_EQ(Texel(100, 100), 0);  // its dirty rectangle was the new point's alone
}

TEST_F(CloudFogTest, ClearThenFirstRenderTurnsTheWholeMaskBackToFog) {
  fog->AddOpenPoint({1000.0f, 1000.0f});
  fog->ApplyRender(true);
  fog->ClearOpenPoint();
  fog->FirstRender({2000.0f, 1000.0f});
  EXPECT_EQ(fog->mask()->uploadCount(), 2);  // the window, at once
  EXPECT_TRUE(fog->rendering());
  int frames = 0;
  while (fog->rendering() && frames < 100) {
    fog->Step();
    ++frames;
  }
  EXPECT_EQ(frames, 11);  // 20 rows a frame over rows 0..200
  EXPECT_EQ(fog->mask()->uploadCount(), 3);
  for (const Engine::Color32 texel : fog->mask()->GetPixels32()) ASSERT_EQ(texel.a, 255);
}

TEST_F(CloudFogTest, FirstRenderNearTheTopLeftCornerMovesItsWindowInwards) {
  fog->FirstRender({100.0f, 100.0f});
  // 241 columns from the left edge; rows 90..200 from the bottom (111 rows, the last outside the texture).
  const auto written = [&](int x, int row) { return fog->mask()->GetPixel(x, row).r == 255; };
  EXPECT_TRUE(written(0, 199));
  EXPECT_TRUE(written(240, 90));
  EXPECT_FALSE(written(241, 150));
  EXPECT_FALSE(written(100, 89));
  // In the middle of the map the window is centred: columns 80..320, rows 45..155.
  fog = image->GetGameObject()->AddComponent<CloudFog>();
  fog->FirstRender({2000.0f, 1000.0f});
  EXPECT_TRUE(written(80, 45));
  EXPECT_TRUE(written(320, 155));
  EXPECT_FALSE(written(79, 100));
  EXPECT_FALSE(written(321, 100));
  EXPECT_FALSE(written(200, 44));
  EXPECT_FALSE(written(200, 156));
}

}  // namespace

/*
 * Checks how textures hold pixels on the CPU, how these reach the screen, and what happens once
 * rendering is stopped. The first tests work on pixel data alone: row order through the PNG
 * encoder and decoder, writes out of range, and what each format keeps. The next ones put a
 * texture on a quad, capture the screen and read pixels back or compare with a golden, which needs
 * Apply to have run after the last write. The final test stops the device itself and expects
 * errors instead of pictures.
 */
#include "RenderFixture.h"
#include "engine/Errors.h"

#include <stb/stb_image_write.h>

namespace {

using namespace Engine;
using RenderTest::MatchesGolden;

class TextureTest : public RenderTest::RenderFixture {};

TEST_F(TextureTest, RowZeroIsTheBottomRowOfTheImage) {
  // A 1x2 PNG whose file starts with its top row: red on top, blue below.
  const std::vector<std::uint8_t> topFirst = {255, 0, 0, 255, 0, 0, 255, 255};
  std::vector<std::uint8_t> png;
  // stb takes a plain function pointer, so the lambda captures nothing and the vector travels
  // through the context argument. It appends, which stays correct if the data arrives in several
  // pieces. The last argument is the row stride: one pixel of 4 bytes.
  stbi_write_png_to_func(
      [](void* out, void* data, int size) {
        auto* bytes = static_cast<std::uint8_t*>(data);
        static_cast<std::vector<std::uint8_t>*>(out)->insert(
            static_cast<std::vector<std::uint8_t>*>(out)->end(), bytes, bytes + size);
      },
      &png, 1, 2, 4, topFirst.data(), 4);
  auto decoded = AssetPayloads::DecodeTexture(png);
  ASSERT_TRUE(decoded.value);
  // The pixels are moved out of the decoded result, so later checks compare with the texture and
  // not with that vector.
  auto* texture = Object::Create<Texture2D>("t", 1, 2, std::move(decoded.value->rgba));
  EXPECT_EQ(texture->GetPixel(0, 0), (Color32{0, 0, 255, 255}));
  EXPECT_EQ(texture->GetPixel(0, 1), (Color32{255, 0, 0, 255}));
  // And back: the encoder writes the top row first again.
  auto again = AssetPayloads::DecodeTexture(texture->EncodeToPNG());
  // Both sides are in memory order here, bottom row first, so equality shows that the flip in the
  // encoder and the one in the decoder cancel out.
  ASSERT_TRUE(again.value);
  EXPECT_EQ(again.value->rgba, texture->GetRawTextureData());
}

TEST_F(TextureTest, SetPixelOutsideDoesNothingAndFormatsReadBack) {
  auto* texture = Object::Create<Texture2D>("t", 2, 2);
  const std::vector<Color32> before = texture->GetPixels32();
  // One step past each of the four edges, then past both at once. Valid coordinates in this 2x2
  // texture are 0 and 1, so 2 is the first one outside.
  for (auto [x, y] : {std::pair{-1, 0}, {0, -1}, {2, 0}, {0, 2}, {5, 5}})
    texture->SetPixel(x, y, Color32{9, 9, 9, 9});
  EXPECT_EQ(texture->GetPixels32(), before);

  // A format reads back only what it stores: RGB24 drops the alpha 4 and reports 255, at 3 bytes
  // per pixel, while Alpha8 drops the colour and reports white with alpha 4.
  auto* rgb = Object::Create<Texture2D>("rgb", 1, 1, TextureFormat::RGB24);
  rgb->SetPixel(0, 0, Color32{1, 2, 3, 4});
  EXPECT_EQ(rgb->GetPixel(0, 0), (Color32{1, 2, 3, 255}));
  EXPECT_EQ(rgb->GetRawTextureData().size(), 3u);
  auto* alpha = Object::Create<Texture2D>("a", 1, 1, TextureFormat::Alpha8);
  alpha->SetPixel(0, 0, Color32{1, 2, 3, 4});
  EXPECT_EQ(alpha->GetPixel(0, 0), (Color32{255, 255, 255, 4}));
  // Three colours for a texture of four pixels: a wrong count throws instead of filling part of
  // it.
  EXPECT_THROW(texture->SetPixels32(std::vector<Color32>(3)), ArgumentError);
}

// Pixels reach the GPU at Apply only: a change without Apply does not show, and each Apply counts.
TEST_F(TextureTest, ApplyUploadsAndCounts) {
  auto* texture = Object::Create<Texture2D>("t", 1, 1);
  texture->SetPixel(0, 0, Color32{255, 0, 0, 255});
  texture->Apply();
  Material* material = Material::Create(Shader::Find("Unlit/Texture"));
  material->SetMainTexture(texture);
  // The quad is 100 units wide so that it surely covers pixel (32, 24), the centre of the 64x48
  // screen.
  MakeMeshObject(Quad(100.0f), material, {0, 0, 0});
  MakeCamera();
  EXPECT_EQ(Screen()->GetPixel(32, 24), (Color32{255, 0, 0, 255}));
  // This changes the CPU copy only, so the next capture must still be red.
  texture->SetPixel(0, 0, Color32{0, 255, 0, 255});
  EXPECT_EQ(Screen()->GetPixel(32, 24), (Color32{255, 0, 0, 255}));
  texture->Apply();
  EXPECT_EQ(Screen()->GetPixel(32, 24), (Color32{0, 255, 0, 255}));
  // Two Apply calls, two uploads: the three captures in between add nothing to the count.
  EXPECT_EQ(texture->uploadCount(), 2);
}

// RGB24 samples opaque, Alpha8 as white with its alpha (here over a black background).
TEST_F(TextureTest, FormatsSampleAsTheyRead) {
  auto* rgb = Object::Create<Texture2D>("rgb", 1, 1, TextureFormat::RGB24);
  // Alpha 0 goes in on purpose: the format has no place for it, so the quad must still come out
  // opaque.
  rgb->SetPixel(0, 0, Color32{10, 200, 30, 0});
  rgb->Apply();
  auto* alpha = Object::Create<Texture2D>("a", 1, 1, TextureFormat::Alpha8);
  alpha->SetPixel(0, 0, Color32{0, 0, 0, 128});
  alpha->Apply();
  Material* opaque = Material::Create(Shader::Find("Unlit/Texture"));
  opaque->SetMainTexture(rgb);
  Material* blended = Material::Create(Shader::Find("Sprites/Default"));
  blended->SetMainTexture(alpha);
  MakeMeshObject(Quad(2.0f), opaque, {-3, 0, 0});
  MakeMeshObject(Quad(2.0f), blended, {3, 0, 0});
  Camera* camera = MakeCamera();
  camera->orthographic = true;
  Texture2D* screen = Screen();
  const glm::vec3 left = camera->WorldToScreenPoint({-3, 0, 0});
  const glm::vec3 right = camera->WorldToScreenPoint({3, 0, 0});
  EXPECT_EQ(screen->GetPixel(static_cast<int>(left.x), static_cast<int>(left.y)),
            (Color32{10, 200, 30, 255}));
  const Color32 half = screen->GetPixel(static_cast<int>(right.x), static_cast<int>(right.y));
  // White at alpha 128 over black gives 255 * 128 / 255 = 128. The margin of 1 allows for rounding
  // in the blend.
  EXPECT_NEAR(half.r, 128, 1);
  EXPECT_NEAR(half.g, 128, 1);
}

TEST_F(TextureTest, TexturedQuadGolden) {
  Material* material = Material::Create(Shader::Find("Unlit/Texture"));
  material->SetMainTexture(Quadrants());
  material->SetColor(Color{1, 1, 1, 1});
  GameObject* quad = MakeMeshObject(Quad(8.0f), material, {0, 0, 0});
  // The tilt makes the edges cross the pixel grid at a slant, and the four different quadrant
  // colours make a mirrored or flipped picture fail.
  quad->GetTransform()->SetRotation(glm::angleAxis(glm::radians(20.0f), glm::vec3(0, 0, 1)));
  MakeCamera()->fieldOfView = 60.0f;
  EXPECT_TRUE(MatchesGolden(*Screen(), "textured_quad"));
}

TEST_F(TextureTest, PixelOperationsNeedRendering) {
  // The fixture has already started the device, so it is stopped before anything else is created.
  GraphicsDevice::Stop();
  auto* texture = Object::Create<Texture2D>("t", 2, 2);
  texture->Apply();  // nothing to upload to, but counted
  EXPECT_EQ(texture->uploadCount(), 1);
  // Caught by hand because EXPECT_THROW checks only the type, and the message matters here too.
  // FAIL is reached only if ReadPixels returns normally.
  try {
    texture->ReadPixels(RectInt{0, 0, 2, 2}, 0, 0);
    FAIL() << "ReadPixels without rendering";
  } catch (const InvalidOperationError& error) {
    EXPECT_NE(std::string(error.what()).find("rendering is off"), std::string::npos);
  }
  Camera* camera = MakeCamera();
  EXPECT_THROW(camera->Render(), InvalidOperationError);
  EXPECT_THROW(ScreenCapture::CaptureScreenshotAsTexture(), InvalidOperationError);
  // Unlike the calls above, this request is carried out during a frame, so the failure cannot
  // reach the caller as an exception and is looked for on the console.
  ScreenCapture::CaptureScreenshot("never.png");
  Frame();  // a frame still runs; the screenshot fails on the console
  EXPECT_TRUE(console.Contains("needs rendering, but rendering is off"));
}

}  // namespace

/*
 * Gives rendering tests a known starting state, small scenes and a way to judge the picture. The
 * fixture starts a 64x48 headless device and resets static render state before each test body. A
 * test then builds cameras, meshes, materials and textures with the helpers and takes the picture
 * with Screen. It either reads single pixels from that texture or passes it to MatchesGolden,
 * which decodes a stored PNG and compares the two pixel by pixel.
 */
#pragma once
// A fresh engine with a headless renderer for every test, scene helpers, and golden-image comparison.
//
// Golden images live in golden/ beside the tests. A comparison allows a small difference per channel
// (llvmpipe is deterministic for one version, not across versions); on a mismatch it writes the actual image
// and a difference image next to the test binary and names them in the failure. HARL_UPDATE_GOLDEN=1 writes
// the actual image as the new golden instead.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/GameObject.h"
#include "engine/assets/AssetPayloads.h"
#include "engine/assets/Material.h"
#include "engine/assets/Mesh.h"
#include "engine/assets/Shader.h"
#include "engine/assets/Texture2D.h"
#include "engine/render/Camera.h"
#include "engine/render/GraphicsDevice.h"
#include "engine/render/RenderPipeline.h"
#include "engine/render/RenderSettings.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/Renderer.h"
#include "engine/render/ScreenCapture.h"
#include "support/EngineFixture.h"

namespace RenderTest {

// A file that cannot be opened yields an empty vector, not an error, so a missing golden shows up
// only when MatchesGolden tries to decode it.
inline std::vector<std::uint8_t> ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Truncation matters when a golden is rewritten: a shorter PNG must not keep the tail of the
// longer one it replaces.
inline void WriteFile(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Every pixel of `actual` within `tolerance` per channel of golden/<name>.png.
inline ::testing::AssertionResult MatchesGolden(const Engine::Texture2D& actual, const std::string& name,
                                                int tolerance = 3) {
  const std::filesystem::path golden = std::filesystem::path(HARL_RENDER_GOLDEN_DIR) / (name + ".png");
  const char* update = std::getenv("HARL_UPDATE_GOLDEN");
  // Only the exact value "1" switches to updating. That path returns success without comparing
  // anything, so a passing run with it set says nothing about the picture.
  if (update != nullptr && std::string(update) == "1") {
    WriteFile(golden, actual.EncodeToPNG());
    return ::testing::AssertionSuccess();
  }
  // The golden passes through the engine's own decoder, so its row 0 is the bottom row, the same
  // as in GetPixel, and both sides can share x and y below.
  const auto expected = Engine::AssetPayloads::DecodeTexture(ReadFile(golden));
  if (!expected.value)
    return ::testing::AssertionFailure() << "no golden image " << golden << ": " << expected.error;
  const auto& want = *expected.value;
  // Sizes must agree before the loop, because the golden's width and height index both images.
  if (want.width != actual.width() || want.height != actual.height()) {
    return ::testing::AssertionFailure() << "size " << actual.width() << "x" << actual.height() << ", golden "
                                         << want.width << "x" << want.height;
  }
  // The difference texture is an engine object and not a local value, so each return below this
  // point has to destroy it first.
  Engine::Texture2D* difference =
      Engine::Object::Create<Engine::Texture2D>("difference", want.width, want.height);
  int wrong = 0;
  int firstX = -1, firstY = -1;
  for (int y = 0; y < want.height; ++y) {
    for (int x = 0; x < want.width; ++x) {
      // Byte offset of the pixel in the tightly packed RGBA data. With a width of 64, pixel (10,
      // 2) starts at (2 * 64 + 10) * 4 = 552. The casts make the product std::size_t arithmetic
      // instead of int.
      const std::size_t at =
          (static_cast<std::size_t>(y) * static_cast<std::size_t>(want.width) + static_cast<std::size_t>(x)) *
          4;
      const Engine::Color32 got = actual.GetPixel(x, y);
      // The worst channel decides, alpha included. The byte values promote to int before the
      // subtraction, so a negative result is kept and abs sees the true distance.
      const int d = std::max({std::abs(got.r - want.rgba[at]), std::abs(got.g - want.rgba[at + 1]),
                              std::abs(got.b - want.rgba[at + 2]), std::abs(got.a - want.rgba[at + 3])});
      if (d > tolerance) {
        // The old count is tested, so only the first bad pixel in scan order, from the bottom row
        // up, is remembered for the message.
        if (wrong++ == 0) firstX = x, firstY = y;
      }
      // Scaled by 8 to make small errors visible: a difference of 4 becomes grey 32, and 32 or
      // more clamps to 255. Differences within the tolerance are drawn too, so 3 shows as 24
      // without counting as wrong.
      const auto shade = static_cast<std::uint8_t>(std::min(255, d * 8));
      difference->SetPixel(x, y, Engine::Color32{shade, shade, shade, 255});
    }
  }
  if (wrong == 0) {
    Engine::Object::DestroyImmediate(difference);
    return ::testing::AssertionSuccess();
  }
  // The file names depend only on the golden's name, so a later failure of the same comparison in
  // this directory overwrites the earlier pair.
  const std::filesystem::path out = std::filesystem::current_path();
  WriteFile(out / (name + ".actual.png"), actual.EncodeToPNG());
  WriteFile(out / (name + ".difference.png"), difference->EncodeToPNG());
  Engine::Object::DestroyImmediate(difference);
  return ::testing::AssertionFailure()
         << wrong << " pixels differ from " << golden << " (first at " << firstX << ", " << firstY
         << "); see " << (out / (name + ".actual.png")) << " and " << (out / (name + ".difference.png"));
}

// The base class sets up the engine before this constructor runs. Tests rely on the 64x48 size
// when they read fixed positions such as the centre pixel (32, 24), and goldens of the screen have
// that size as well.
class RenderFixture : public TestSupport::EngineTest {
 protected:
  static constexpr int kWidth = 64;
  static constexpr int kHeight = 48;

  RenderFixture() {
    Engine::GraphicsDevice::Start({Engine::RenderMode::Headless, kWidth, kHeight});
    // Shader globals, render settings, captures and the active render texture are reached through
    // static calls, so they are reset here to keep one test's changes out of the next.
    Engine::Shader::ClearGlobals();
    Engine::RenderSettings::Reset();
    Engine::ScreenCapture::Reset();
    Engine::RenderTexture::SetActive(nullptr);
  }

  // A camera at `position` looking along +z.
  Engine::Camera* MakeCamera(const glm::vec3& position = {0, 0, -10}, const std::string& name = "Camera") {
    auto* object = Engine::GameObject::Create(name);
    object->GetTransform()->SetPosition(position);
    auto* camera = object->AddComponent<Engine::Camera>();
    // A solid black background gives pixels that no object covers a known value, which tests
    // compare with (0, 0, 0, 255).
    camera->clearFlags = Engine::CameraClearFlags::SolidColor;
    camera->backgroundColor = Engine::Color::Black();
    return camera;
  }

  // A square of side `size` in the xy plane, facing a camera that looks along +z, uv 0..1.
  static Engine::Mesh* Quad(float size = 1.0f) {
    Engine::Mesh* mesh = Engine::Mesh::Create("Quad");
    // The square is centred on the origin: size 2 gives corners at -1 and 1. Its two triangles
    // share the diagonal from corner 0 to corner 2.
    const float h = size * 0.5f;
    mesh->SetVertices({{-h, -h, 0}, {h, -h, 0}, {h, h, 0}, {-h, h, 0}});
    mesh->SetUV({{0, 0}, {1, 0}, {1, 1}, {0, 1}});
    mesh->SetTriangles({0, 1, 2, 0, 2, 3});
    return mesh;
  }

  Engine::GameObject* MakeMeshObject(Engine::Mesh* mesh, Engine::Material* material,
                                     const glm::vec3& position) {
    auto* object = Engine::GameObject::Create("Mesh");
    object->GetTransform()->SetPosition(position);
    object->AddComponent<Engine::MeshFilter>()->SetSharedMesh(mesh);
    object->AddComponent<Engine::MeshRenderer>()->SetSharedMaterial(material);
    return object;
  }

  // Tests compare screen pixels with the exact material colour, which an unlit shader allows
  // without placing any light.
  static Engine::Material* Unlit(const Engine::Color& color) {
    Engine::Material* material = Engine::Material::Create(Engine::Shader::Find("Unlit/Color"));
    material->SetColor(color);
    return material;
  }

  // A texture of four coloured quadrants: red bottom-left, green bottom-right, blue top-left, white
  // top-right.
  static Engine::Texture2D* Quadrants(int size = 4) {
    auto* texture = Engine::Object::Create<Engine::Texture2D>("quadrants", size, size);
    for (int y = 0; y < size; ++y) {
      for (int x = 0; x < size; ++x) {
        // With size 4, columns 0 and 1 are left and 2 and 3 are right. An odd size gives the extra
        // column and row to the right and top halves.
        const bool right = x >= size / 2, top = y >= size / 2;
        texture->SetPixel(
            x, y,
            top ? (right ? Engine::Color32{255, 255, 255, 255} : Engine::Color32{0, 0, 255, 255})
                : (right ? Engine::Color32{0, 255, 0, 255} : Engine::Color32{255, 0, 0, 255}));
      }
    }
    // Point filtering keeps neighbouring quadrants from blending, so a sample has one of the four
    // exact colours. Apply comes after the pixel writes because it is what uploads them.
    texture->SetFilterMode(Engine::FilterMode::Point);
    texture->Apply();
    return texture;
  }

  // The capture draws the scene as it stands at the call, so a test can change something and call
  // this again without running a frame.
  Engine::Texture2D* Screen() { return Engine::ScreenCapture::CaptureScreenshotAsTexture(); }
};

}  // namespace RenderTest

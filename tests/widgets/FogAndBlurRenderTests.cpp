// The fog overlay and the blur backdrop drawn by the real renderer (headless GLES): the blur's textures and
// what its snapshot holds, and golden images of a fog map and of a blurred scene behind a dialog. The fog
// is drawn with the demo's own fog shader (examples/demo/fog/Resources/UI/Fog.shader).
#include <gtest/gtest.h>

#include <cmath>

#include "engine/GameObject.h"
#include "engine/render/RenderFixture.h"
#include "engine/resources/ResourcesFolder.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "widgets/BlurEffect.h"
#include "widgets/CloudFog.h"

namespace {

using HarlGame::BlurEffect;

// Runs the fog and blur components through real frames on a small headless device and judges them
// by texture sizes, read-back pixels and golden screenshots. The constructor starts the device,
// resets shared render state and makes the canvas that Element hangs its rects under. In the blur
// tests Scene gives a camera and Backdrop a BlurEffect that snapshots its view, either when a
// Frame starts the component or when StartRenderImage is called directly. Pixels then copies a
// snapshot to where single texels can be compared. The fog test instead layers a map and an
// overlay, and runs frames until the progressive pass has ended.
class FogAndBlurRenderTest : public TestSupport::EngineTest {
 protected:
  static constexpr int kWidth = 320;
  static constexpr int kHeight = 180;

  FogAndBlurRenderTest() {
    Engine::GraphicsDevice::Start({Engine::RenderMode::Headless, kWidth, kHeight});
    // Shader globals and the active target are static state, so values set by an earlier test
    // could otherwise reach this one.
    Engine::Shader::ClearGlobals();
    Engine::RenderTexture::SetActive(nullptr);
    Engine::GameObject* root = Engine::GameObject::Create("Canvas");
    canvas = root->AddComponent<Engine::RectTransform>();
    root->AddComponent<Engine::Canvas>();
  }

  // A UI element of the given size, centred on the screen.
  Engine::RectTransform* Element(const std::string& name, float w, float h) {
    Engine::RectTransform* rect = Engine::GameObject::Create(name)->AddComponent<Engine::RectTransform>();
    // Just the parent and size are set here; the centring comes from a new rect's default anchors,
    // pivot and position.
    rect->SetParent(canvas, false);
    rect->SetSizeWithCurrentAnchors(Engine::RectTransform::Axis::Horizontal, w);
    rect->SetSizeWithCurrentAnchors(Engine::RectTransform::Axis::Vertical, h);
    return rect;
  }

  // A scene camera over three coloured bars (red, green, blue from the left) on a dark ground.
  Engine::Camera* Scene() {
    Engine::GameObject* eye = Engine::GameObject::Create("Scene Camera");
    eye->GetTransform()->SetPosition({0.0f, 0.0f, -10.0f});
    auto* camera = eye->AddComponent<Engine::Camera>();
    camera->orthographic = true;
    // Half the view's height: 4 world units span the screen, so one unit is 45 pixels on the 180
    // high screen and 22.5 in a half-size snapshot.
    camera->orthographicSize = 2.0f;
    camera->clearFlags = Engine::CameraClearFlags::SolidColor;
    camera->backgroundColor = {0.1f, 0.1f, 0.15f, 1.0f};
    const Engine::Color colors[] = {
        {0.9f, 0.2f, 0.2f, 1.0f}, {0.2f, 0.8f, 0.3f, 1.0f}, {0.2f, 0.4f, 0.95f, 1.0f}};
    for (int i = 0; i < 3; ++i) {
      Engine::Material* material = Engine::Material::Create(Engine::Shader::Find("Unlit/Color"));
      material->SetColor(colors[i]);
      Engine::GameObject* bar = Engine::GameObject::Create("Bar");
      // Centres at x = -2, 0 and 2 with bars 1 wide leave a unit of ground between neighbours,
      // which gives the blur edges to soften.
      bar->GetTransform()->SetPosition({-2.0f + 2.0f * static_cast<float>(i), 0.0f, 0.0f});
      bar->GetTransform()->localScale = {1.0f, 3.0f, 1.0f};
      bar->AddComponent<Engine::MeshFilter>()->SetSharedMesh(Quad());
      bar->AddComponent<Engine::MeshRenderer>()->SetSharedMaterial(material);
    }
    return camera;
  }

  // A unit square about the origin, so an object's localScale is its size in world units: {1, 3,
  // 1} makes a bar 1 wide and 3 high.
  static Engine::Mesh* Quad() {
    Engine::Mesh* mesh = Engine::Mesh::Create("Quad");
    mesh->SetVertices({{-0.5f, -0.5f, 0}, {0.5f, -0.5f, 0}, {0.5f, 0.5f, 0}, {-0.5f, 0.5f, 0}});
    mesh->SetUV({{0, 0}, {1, 0}, {1, 1}, {0, 1}});
    mesh->SetTriangles({0, 1, 2, 0, 2, 3});
    return mesh;
  }

  // The snapshot is shown in the RawImage of the same object. Material and camera are assigned
  // after AddComponent has enabled the blur, so nothing is taken until a Frame or a
  // StartRenderImage call. The camera may be null, which leaves the component without a snapshot.
  BlurEffect* Backdrop(Engine::Camera* camera, float w = kWidth, float h = kHeight) {
    Engine::RectTransform* rect = Element("Backdrop", w, h);
    rect->GetGameObject()->AddComponent<Engine::UI::RawImage>();
    auto* blur = rect->GetGameObject()->AddComponent<BlurEffect>();
    blur->material = Engine::Material::Create(Engine::Shader::Find("Hidden/Blur"));
    blur->mainCamera = camera;
    return blur;
  }

  // ReadPixels copies from the active render texture, so the source is made active first and the
  // target is reset afterwards. The texture must not be null, as its size is read here.
  static Engine::Texture2D* Pixels(Engine::RenderTexture* texture) {
    Engine::RenderTexture::SetActive(texture);
    auto* pixels = Engine::Object::Create<Engine::Texture2D>("read", texture->width(), texture->height());
    pixels->ReadPixels({0, 0, texture->width(), texture->height()}, 0, 0);
    Engine::RenderTexture::SetActive(nullptr);
    return pixels;
  }

  Engine::RectTransform* canvas = nullptr;
};

TEST_F(FogAndBlurRenderTest, ASnapshotIsHalfTheImageAndEachBlurStepHalfAgainFromThePool) {
  // Odd sizes show that the halves round down: 801 x 601 gives 400 x 300, and the blur step 200 x
  // 150.
  BlurEffect* blur = Backdrop(Scene(), 801.0f, 601.0f);
  EXPECT_EQ(blur->texture(), nullptr);  // fields were set after it was enabled
  Frame();                              // it starts: the snapshot
  ASSERT_NE(blur->texture(), nullptr);
  EXPECT_EQ(blur->texture()->width(), 400);
  EXPECT_EQ(blur->texture()->height(), 300);
  EXPECT_EQ(blur->texture()->depth(), 24);
  EXPECT_EQ(blur->lastStepSize(), glm::ivec2(200, 150));
  // The camera source and the two step textures, back in the pool and reused by each of the three steps.
  EXPECT_EQ(Engine::RenderTexture::TemporaryCount(), 3);
  auto* image = blur->GetGameObject()->GetComponent<Engine::UI::RawImage>();
  EXPECT_EQ(image->texture(), blur->texture());
  // Backdrop sets no tint, so this grey is the component's default.
  EXPECT_EQ(image->color(), Engine::Color(0.5f, 0.5f, 0.5f, 1.0f));
  // A target left on the camera would keep its later frames off the screen.
  EXPECT_EQ(blur->mainCamera->targetTexture(), nullptr);
  // A second snapshot of the same size must find its textures in the pool; one that was not given
  // back would raise the count.
  blur->StartRenderImage();
  EXPECT_EQ(Engine::RenderTexture::TemporaryCount(), 3);
}

TEST_F(FogAndBlurRenderTest, TheSnapshotBlursTheCamerasViewAndKeepsItWithoutAMaterial) {
  Engine::Camera* camera = Scene();
  BlurEffect* blur = Backdrop(camera);
  blur->StartRenderImage();
  Engine::Texture2D* pixels = Pixels(blur->texture());
  // 160 x 90: the red bar (red 230) spans x 24..46, a world unit being 22.5 pixels. Its middle keeps most
  // of its colour; its sharp edges become ramps down to the ground's 26.
  const int red = pixels->GetPixel(35, 45).r;
  EXPECT_GT(red, 190);
  const int edge = pixels->GetPixel(46, 45).r;
  // Halfway between the bar's 230 and the ground's 26 is 128. A sharp edge would read close to one
  // end, outside 80 to 170.
  EXPECT_GT(edge, 80);
  EXPECT_LT(edge, 170);
  EXPECT_LT(pixels->GetPixel(2, 45).r, 60);

  // The white ground tells a kept snapshot from a new one: a fresh render would make the corner
  // 255 instead of about 26.
  camera->backgroundColor = Engine::Color::White();
  blur->material = nullptr;
  blur->StartRenderImage();
  EXPECT_EQ(Pixels(blur->texture())->GetPixel(35, 45).r, red);
  EXPECT_LT(Pixels(blur->texture())->GetPixel(2, 2).r, 60);
}

TEST_F(FogAndBlurRenderTest, WithoutAMaterialOrACameraNothingIsTakenAndDestroyingDropsTheSnapshot) {
  BlurEffect* blur = Backdrop(nullptr);
  Frame();
  EXPECT_EQ(blur->texture(), nullptr);
  blur->mainCamera = Scene();
  blur->StartRenderImage();
  // The handle can be tested after the texture is gone, where a raw pointer would dangle.
  Engine::Handle<Engine::RenderTexture> snapshot(blur->texture());
  Engine::Object::Destroy(blur);
  Frame();
  EXPECT_FALSE(snapshot);
}

TEST_F(FogAndBlurRenderTest, ABlurredSceneBehindADialog) {
  Engine::Camera* camera = Scene();
  BlurEffect* blur = Backdrop(camera);
  blur->gray = 0.7f;
  // Created after the backdrop, so it is a later sibling and is drawn over it.
  Engine::RectTransform* dialog = Element("Dialog", 180.0f, 100.0f);
  dialog->GetGameObject()->AddComponent<Engine::UI::Image>()->SetColor({0.95f, 0.95f, 0.97f, 0.9f});
  Engine::RectTransform* button = Element("Button", 90.0f, 26.0f);
  button->SetParent(dialog, false);
  // Measured from the dialog's centre: the button spans y -37 to -11, inside the dialog's half
  // height of 50.
  button->SetAnchoredPosition({0.0f, -24.0f});
  button->GetGameObject()->AddComponent<Engine::UI::Image>()->SetColor({0.2f, 0.5f, 0.95f, 1.0f});
  Frame();
  EXPECT_TRUE(RenderTest::MatchesGolden(*Engine::ScreenCapture::CaptureScreenshotAsTexture(), "blur_dialog"));
}

TEST_F(FogAndBlurRenderTest, AFogMapOpenAroundItsPoints) {
  // The map: a checkerboard of fields, stretched over the screen.
  auto* fields = Engine::Object::Create<Engine::Texture2D>("fields", 8, 4);
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 8; ++x) {
      fields->SetPixel(
          x, y, (x + y) % 2 == 0 ? Engine::Color32{70, 150, 60, 255} : Engine::Color32{200, 180, 90, 255});
    }
  }
  // Each texel covers 40 x 45 pixels, so smooth filtering would smear the fields into one another.
  fields->SetFilterMode(Engine::FilterMode::Point);
  fields->Apply();
  Engine::RectTransform* map = Element("Map", kWidth, kHeight);
  map->GetGameObject()->AddComponent<Engine::UI::RawImage>()->SetTexture(fields);
  Engine::RectTransform* overlay = Element("Fog", kWidth, kHeight);
  auto* image = overlay->GetGameObject()->AddComponent<Engine::UI::RawImage>();
  image->SetColor({0.8f, 0.82f, 0.88f, 1.0f});
  // The root is static state, so it is set for the load and reset ahead of the ASSERTs, which
  // leave the test at once on failure.
  Engine::ResourcesFolder::SetRoot(FOG_SHADER_RESOURCES);
  // The cast gives null both for a failed load and for an asset that is no shader; the first
  // ASSERT catches either.
  auto* shader = dynamic_cast<Engine::Shader*>(Engine::ResourcesFolder::Load("UI/Fog"));
  Engine::ResourcesFolder::SetRoot("");
  ASSERT_NE(shader, nullptr);
  ASSERT_TRUE(shader->isSupported()) << shader->parseError();
  image->SetMaterial(Engine::Material::Create(shader));
  auto* fog = overlay->GetGameObject()->AddComponent<HarlGame::CloudFog>();
  // The mask is 160 x 90 texels and the radii count texels: open up to 20 from a point, full fog
  // from 20 + 30 = 50. At 35 the alpha is (15 / 30) squared, 0.25.
  fog->Scale = 2.0f;
  fog->PointRadius = 20.0f;
  fog->AlphaRadius = 30.0f;
  fog->AddOpenPoint({80.0f, 60.0f});
  // FirstRender opens nothing by itself, so its point is added first. The next AddOpenPoint
  // finishes any pass still running, and ApplyRender then covers what the two later points
  // changed.
  fog->FirstRender({80.0f, 60.0f});
  fog->AddOpenPoint({200.0f, 110.0f});
  fog->AddOpenPoint({240.0f, 130.0f});
  fog->ApplyRender(false);
  while (fog->rendering()) Frame();
  // The pass uploads in its last step; one more frame makes sure the screen shows the finished
  // mask.
  Frame();
  EXPECT_TRUE(RenderTest::MatchesGolden(*Engine::ScreenCapture::CaptureScreenshotAsTexture(), "fog_map"));
}

}  // namespace

/*
 * Draws small scenes and checks them by exact pixels, golden images and counters. The tests follow
 * shader text from parsing through compilation to the values a material or a global feeds it, and
 * draw lists from added quads to the draw calls they cost. Images are read back by making a render
 * texture active, or none for the screen, copying its pixels into a Texture2D and then clearing
 * the active target again. Global shader values, draw call counts and camera passes are static
 * state, so the order of setting, drawing and removing them matters.
 */
#include <array>
#include <string>

#include "RenderFixture.h"
#include "engine/render/DrawList.h"
#include "engine/render/Graphics.h"

namespace {

using namespace Engine;
using RenderTest::MatchesGolden;

class DrawTest : public RenderTest::RenderFixture {};

// The uniforms stand above #pass, where they are shared by the vertex and the fragment stage. The
// output is tint times pattern, so a white part of the pattern shows the tint unchanged.
constexpr const char* kTintShader = R"(uniform vec4 _Tint;
uniform sampler2D _Pattern;
#pass
#vertex
in vec3 a_position;
in vec2 a_uv;
uniform mat4 u_ObjectToWorld;
uniform mat4 u_MatrixVP;
out vec2 v_uv;
void main() { v_uv = a_uv; gl_Position = u_MatrixVP * u_ObjectToWorld * vec4(a_position, 1.0); }
#fragment
in vec2 v_uv;
out vec4 fragColor;
void main() { fragColor = _Tint * texture(_Pattern, v_uv); }
)";

// A global reaches every shader that declares it; a material's own value of the same name wins.
TEST_F(DrawTest, GlobalValuesAreSeenByShadersUnlessTheMaterialSetsThem) {
  Shader* shader = Shader::Create("Test/Tint", kTintShader);
  // This covers parsing only; GLSL errors come up when the shader is first drawn.
  ASSERT_TRUE(shader->isSupported()) << shader->parseError();
  Material* usesGlobals = Material::Create(shader);
  Material* ownTint = Material::Create(shader);
  ownTint->SetColor("_Tint", Color{0, 0, 1, 1});
  MakeMeshObject(Quad(4.0f), usesGlobals, {-3, 0, 0});
  MakeMeshObject(Quad(4.0f), ownTint, {3, 0, 0});
  Camera* camera = MakeCamera();
  camera->orthographic = true;

  // The globals are set after the materials and objects exist, so they must be looked up when
  // drawing, not copied when a material is made. _Pattern is set on neither material and reaches
  // both this way.
  Shader::SetGlobalColor("_Tint", Color{1, 0.5f, 0, 1});
  Shader::SetGlobalTexture("_Pattern", Quadrants(2));
  Texture2D* screen = Screen();
  EXPECT_TRUE(MatchesGolden(*screen, "global_values"));
  const glm::vec3 leftRed = camera->WorldToScreenPoint({-4, -1, 0});   // red quadrant of the pattern
  const glm::vec3 leftWhite = camera->WorldToScreenPoint({-2, 1, 0});  // white quadrant
  const glm::vec3 rightWhite = camera->WorldToScreenPoint({4, 1, 0});
  EXPECT_EQ(screen->GetPixel(int(leftRed.x), int(leftRed.y)), (Color32{255, 0, 0, 255}));
  // The pattern is white here, so the pixel is the global tint itself: 0.5 * 255 = 127.5, stored
  // as 128. On the right the material's own blue shows instead.
  EXPECT_EQ(screen->GetPixel(int(leftWhite.x), int(leftWhite.y)), (Color32{255, 128, 0, 255}));
  EXPECT_EQ(screen->GetPixel(int(rightWhite.x), int(rightWhite.y)), (Color32{0, 0, 255, 255}));
}

// A draw list joins consecutive additions of one material and texture into one draw call.
TEST_F(DrawTest, DrawListBatchesByMaterialAndTexture) {
  // The two textures have equal pixels but are different objects, and it is the object that
  // decides whether quads share a batch.
  Texture2D* a = Quadrants(2);
  Texture2D* b = Quadrants(2);
  DrawList list;
  // Built-in arrays cannot be returned, so the corners travel as a std::array and are copied back
  // into the raw array that AddQuad takes.
  auto quadAt = [](float x) {
    Vertex v[4];
    v[0].position = {x, 0, 0}, v[1].position = {x + 4, 0, 0}, v[2].position = {x + 4, 4, 0},
    v[3].position = {x, 4, 0};
    v[0].uv = {0, 0}, v[1].uv = {1, 0}, v[2].uv = {1, 1}, v[3].uv = {0, 1};
    return std::to_array(v);
  };
  auto add = [&](float x, const Texture* texture) {
    auto corners = quadAt(x);
    Vertex raw[4] = {corners[0], corners[1], corners[2], corners[3]};
    list.AddQuad(raw, nullptr, texture);
  };
  // Five quads of texture a join into one command of 5 * 6 = 30 indices. The quad of b ends that
  // run, and the next one of a starts a third command instead of joining the first.
  for (int i = 0; i < 5; ++i) add(static_cast<float>(i * 5), a);
  add(30, b);
  add(40, a);
  ASSERT_EQ(list.commands().size(), 3u);
  EXPECT_EQ(list.commands()[0].indexCount, 30u);

  // Clears the count left by earlier drawing, so that the 3 below belongs to this submission
  // alone.
  GraphicsDevice::ResetDrawCalls();
  Draw::Submit(list, Draw::PixelProjection(kWidth, kHeight));
  EXPECT_EQ(GraphicsDevice::drawCalls(), 3);
}

// Stencil steps nest and undo themselves in every kind of target: the screen and render textures of each
// depth (a depth-less one included).
TEST_F(DrawTest, StencilStepsMaskWhatTheyCoverInEveryTarget) {
  const auto quad = [](float x0, float y0, float x1, float y1, Color32 color) {
    Vertex v[4];
    v[0].position = {x0, y0, 0}, v[1].position = {x1, y0, 0}, v[2].position = {x1, y1, 0},
    v[3].position = {x0, y1, 0};
    for (Vertex& corner : v) corner.color = color;
    return std::to_array(v);
  };
  using Op = StencilStep::Op;
  const Color32 white{255, 255, 255, 255}, green{0, 255, 0, 255}, red{255, 0, 0, 255}, blue{0, 0, 255, 255};
  DrawList list;
  const auto add = [&](std::array<Vertex, 4> corners, StencilStep step) {
    Vertex raw[4] = {corners[0], corners[1], corners[2], corners[3]};
    list.AddQuad(raw, nullptr, nullptr, nullptr, step);
  };
  // An outer mask over the left half, an inner one over the lower half of that: green only in the inner
  // one, blue in the rest of the outer one; after both are restored red would show only where a stencil
  // was left behind, and white covers the whole top strip unmasked.
  add(quad(0, 0, 32, 48, white), {Op::Write, 0, false});
  add(quad(0, 0, 64, 48, blue), {Op::Test, 1, true});
  // This mask spans the full width, yet it may only count where the outer one was written. Pixel
  // (50, 10) lies in it but outside the outer mask, and has to stay background.
  add(quad(0, 0, 64, 24, white), {Op::Write, 1, false});
  add(quad(0, 0, 64, 48, green), {Op::Test, 2, true});
  // Restores run in the reverse order of the writes, inner before outer. They are drawn over the
  // green and blue areas afterwards, so those colours surviving also shows that mask steps leave
  // no colour.
  add(quad(0, 0, 64, 24, white), {Op::Restore, 1, false});
  add(quad(0, 0, 32, 48, white), {Op::Restore, 0, false});
  add(quad(0, 0, 64, 48, red), {Op::Test, 1, true});
  add(quad(0, 40, 64, 48, white), {});

  // -1 stands for the screen; the other values are the depth argument of the render texture.
  for (const int depth : {-1, 0, 16, 24}) {
    SCOPED_TRACE(depth < 0 ? "the screen" : "a render texture with depth " + std::to_string(depth));
    RenderTexture* target = depth < 0 ? nullptr : RenderTexture::Create(kWidth, kHeight, depth);
    Camera* camera = MakeCamera();
    camera->SetTargetTexture(target);
    // A camera pass runs for each camera that renders, so the callback draws only for the camera
    // of this round.
    const int pass = RenderPipeline::AddCameraPass([&](Camera& drawing, const glm::mat4&) {
      if (&drawing == camera) Draw::Submit(list, Draw::PixelProjection(kWidth, kHeight));
    });
    RenderPipeline::RequestScreenFrame();
    Frame();
    // The callback holds references to this round's variables, so it has to be gone before the
    // round ends.
    RenderPipeline::RemovePass(pass);
    auto* read = Object::Create<Texture2D>("read", kWidth, kHeight);
    RenderTexture::SetActive(target);
    read->ReadPixels(RectInt{0, 0, kWidth, kHeight}, 0, 0);
    RenderTexture::SetActive(nullptr);
    // One pixel per region: both masks, the outer mask only, no mask, and twice the unmasked strip
    // from y = 40 up. Red at (10, 30) would mean that the outer mask was never undone.
    EXPECT_EQ(read->GetPixel(10, 10), green);
    EXPECT_EQ(read->GetPixel(10, 30), blue);
    EXPECT_EQ(read->GetPixel(50, 10), (Color32{0, 0, 0, 255}));
    EXPECT_EQ(read->GetPixel(50, 44), white);
    EXPECT_EQ(read->GetPixel(10, 44), white);
    Object::DestroyImmediate(camera->GetGameObject());
  }
}

// Blit copies exactly without a material; with the blur material each pass gives its own image.
TEST_F(DrawTest, BlitCopiesAndDrawsEachPassOfAMaterial) {
  Texture2D* source = Quadrants(8);
  source->SetFilterMode(FilterMode::Bilinear);
  RenderTexture* copy = RenderTexture::Create(8, 8, 0);
  // Source and target have the same size, so each pixel samples the exact centre of a texel and
  // even bilinear filtering returns it unchanged.
  Graphics::Blit(source, copy);
  auto* read = Object::Create<Texture2D>("read", 8, 8);
  RenderTexture::SetActive(copy);
  read->ReadPixels(RectInt{0, 0, 8, 8}, 0, 0);
  RenderTexture::SetActive(nullptr);
  EXPECT_EQ(read->GetPixels32(), source->GetPixels32());

  Material* blur = Material::Create(Shader::Find("Hidden/Blur"));
  ASSERT_EQ(blur->passCount(), 3);
  for (int pass = 0; pass < 3; ++pass) {
    // Pass 0 draws into a target of half the size. Every pass reads the original source, not the
    // result of the one before, so a wrong image points to its own pass.
    RenderTexture* target = RenderTexture::Create(pass == 0 ? 4 : 8, pass == 0 ? 4 : 8, 0);
    Graphics::Blit(source, target, blur, pass);
    auto* result = Object::Create<Texture2D>("result", target->width(), target->height());
    RenderTexture::SetActive(target);
    result->ReadPixels(RectInt{0, 0, target->width(), target->height()}, 0, 0);
    RenderTexture::SetActive(nullptr);
    EXPECT_TRUE(MatchesGolden(*result, "blit_blur_pass" + std::to_string(pass))) << "pass " << pass;
  }
}

TEST_F(DrawTest, BrokenShadersAreReportedOnceAndDrawNothing) {
  Shader* unparsable = Shader::Create("Broken/Parse", "Shader \"x\" { }");
  EXPECT_FALSE(unparsable->isSupported());
  EXPECT_NE(unparsable->parseError().find("no #pass"), std::string::npos);
  // The directives are well formed, so this shader parses and counts as supported; the bad GLSL is
  // only found when it is drawn.
  Shader* uncompilable = Shader::Create(
      "Broken/Compile", "#pass\n#vertex\nvoid main() { nonsense; }\n#fragment\nvoid main() {}\n");
  ASSERT_TRUE(uncompilable->isSupported());
  MakeMeshObject(Quad(100.0f), Material::Create(unparsable), {0, 0, 0});
  MakeMeshObject(Quad(100.0f), Material::Create(uncompilable), {0, 0, 1});
  MakeCamera();
  // The scene is drawn twice, here and in the next line, and still only one error may be logged.
  // Both quads cover the centre of the view, so a black pixel there means that neither was drawn.
  Screen();
  EXPECT_EQ(Screen()->GetPixel(32, 24), (Color32{0, 0, 0, 255}));
  EXPECT_EQ(console.Texts(LogType::Error).size(), 1u);
  EXPECT_TRUE(console.Contains("Shader 'Broken/Compile' pass 0 does not compile"));
}

TEST_F(DrawTest, ShaderSourceDirectivesParse) {
  // The queue, the defaults and the uniform come before the first pass and hold for the whole
  // program, while blend, depth and cull settings belong to the pass they follow.
  const auto parsed = ParseShaderSource(
      "#queue 3000\n#default _Color 1 0.5\nuniform vec4 _Color;\n#pass First\n#blend SrcAlpha "
      "OneMinusSrcAlpha\n"
      "#ztest off\n#zwrite off\n#cull front\n#vertex\nvoid main() {}\n#fragment\nvoid main() {}\n");
  ASSERT_TRUE(parsed.value) << parsed.error;
  const ShaderProgramSource& program = *parsed.value;
  EXPECT_EQ(program.renderQueue, 3000);
  ASSERT_EQ(program.defaults.size(), 1u);
  EXPECT_FLOAT_EQ(program.defaults[0].value[1], 0.5f);
  const ShaderPass& pass = program.passes.at(0);
  EXPECT_EQ(pass.name, "First");
  EXPECT_TRUE(pass.blend);
  EXPECT_EQ(pass.blendDst, BlendFactor::OneMinusSrcAlpha);
  EXPECT_EQ(pass.zTest, CompareFunction::Disabled);
  EXPECT_FALSE(pass.zWrite);
  EXPECT_EQ(pass.cull, CullMode::Front);
  // The source has no version line; the parser puts it in. The uniform from the shared part must
  // likewise turn up in the stage text.
  EXPECT_NE(pass.vertex.find("#version 300 es"), std::string::npos);
  EXPECT_NE(pass.fragment.find("uniform vec4 _Color;"), std::string::npos);

  // The messages are matched as substrings, and lines count from 1. In the last case #ztest comes
  // after #vertex has begun, where settings of the pass are no longer accepted.
  const std::pair<const char*, const char*> errors[] = {
      {"#pass\n#blend Some Thing\n#vertex\nx\n#fragment\ny\n", "line 2: unknown blend factors"},
      {"#pass\n#vertex\nx\n", "pass 0 lacks"},
      {"#vertex\nx\n", "line 1: #vertex outside a #pass"},
      {"#pass\n#vertex\nx\n#ztest off\n", "line 4: #ztest belongs after #pass"},
  };
  for (const auto& [text, message] : errors) {
    const auto failed = ParseShaderSource(text);
    EXPECT_FALSE(failed.value);
    EXPECT_NE(failed.error.find(message), std::string::npos) << failed.error;
  }
}

}  // namespace

// The renderer against hand-written GLES in the same run: 1,000 sprites of 10 materials per frame, a
// 2048x2048 Apply, and 10,000 headless frames that draw nothing against rendering off; and the heap
// allocations of a steady frame, counted by a global allocation hook. Each time includes glFinish, so the
// GPU's work counts.
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <vector>

#include <GLES3/gl3.h>

#include "engine/FrameLoop.h"
#include "engine/GameObject.h"
#include "engine/assets/Material.h"
#include "engine/assets/Texture2D.h"
#include "engine/render/Camera.h"
#include "engine/render/GraphicsDevice.h"
#include "engine/render/RenderPipeline.h"
#include "engine/render/SpriteRenderer.h"
#include "support/AllocationCounter.h"
#include "support/RatioReporter.h"

namespace {

using namespace Engine;

// The engine's device and the reference's framebuffer both take this size, so the two sides fill
// the same number of pixels.
constexpr int kWidth = 1280;
constexpr int kHeight = 720;
// Must stay a multiple of kMaterials: HandWritten::Frame gives each material a block of exactly
// kSprites / kMaterials quads (here 100), and a remainder would shift the blocks against the draw
// offsets.
constexpr int kSprites = 1000;
constexpr int kMaterials = 10;

// Filled by BuildSpriteScene with one texture per material, index m for material m.
// SpritesReference copies the pixels out, so the scene must be built before it runs.
std::vector<Texture2D*> g_textures;

Texture2D* MakeTexture(int size, int seed) {
  auto* texture = Object::Create<Texture2D>("bench", size, size);
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      // The casts wrap modulo 256, so the red channel can fold over: x = 31 with seed 9 gives 217
      // + 225 = 442, stored as 186. Alpha stays 255, so blending runs but the sprites are opaque.
      texture->SetPixel(x, y,
                        Color32{static_cast<std::uint8_t>(x * 7 + seed * 25),
                                static_cast<std::uint8_t>(y * 5), static_cast<std::uint8_t>(seed * 20), 255});
    }
  }
  texture->Apply();
  return texture;
}

// A grid of 40 columns and 25 rows, filled row by row: sprite 0 lies at (-9, -5), sprite 41 at
// (-8.55, -4.6) and sprite 999 at (8.55, 4.6). The engine's scene and the reference both place
// their quads through this function, which keeps the two pictures comparable.
glm::vec3 SpritePosition(int i) {
  return {-9.0f + static_cast<float>(i % 40) * 0.45f, -5.0f + static_cast<float>(i / 40) * 0.4f, 0.0f};
}

void BuildSpriteScene() {
  auto* eye = GameObject::Create("Camera");
  eye->GetTransform()->SetPosition({0, 0, -10});
  auto* camera = eye->AddComponent<Camera>();
  camera->orthographic = true;
  camera->orthographicSize = 6;
  camera->clearFlags = CameraClearFlags::SolidColor;
  std::vector<Material*> materials;
  std::vector<Sprite*> sprites;
  for (int m = 0; m < kMaterials; ++m) {
    g_textures.push_back(MakeTexture(32, m));
    materials.push_back(Material::Create(Shader::Find("Sprites/Default")));
    sprites.push_back(Sprite::Create(g_textures.back(), Rect{0, 0, 32, 32}, {0.5f, 0.5f}, 80.0f));
  }
  for (int i = 0; i < kSprites; ++i) {
    auto* object = GameObject::Create("Sprite");
    object->GetTransform()->SetPosition(SpritePosition(i));
    auto* renderer = object->AddComponent<SpriteRenderer>();
    // Materials alternate from one sprite to the next (sprites 3, 13, 23 share material 3), so
    // creation order alone gives no runs; the sorting order below has to gather them.
    const int m = i % kMaterials;
    renderer->SetSprite(sprites[static_cast<std::size_t>(m)]);
    renderer->SetSharedMaterial(materials[static_cast<std::size_t>(m)]);
    renderer->sortingOrder = m;  // one run per material: ten draw calls
  }
}

// The reference: the same quads, built on the CPU each frame, in ten draw calls of one program.
struct HandWritten {
  GLuint program = 0, vao = 0, vbo = 0, ibo = 0, fbo = 0, color = 0, depth = 0;
  // -1 is the location GL ignores in glUniform calls, so until Init has run the matrix would go
  // nowhere.
  GLint matrix = -1;
  // Sized once in Init and overwritten in place by each Frame, so that Frame makes no heap
  // allocation of its own and CountAllocations sees just what the driver adds.
  std::vector<float> vertices;

  static GLuint Stage(GLenum kind, const char* source) {
    GLuint stage = glCreateShader(kind);
    glShaderSource(stage, 1, &source, nullptr);
    glCompileShader(stage);
    return stage;
  }

  void Init() {
    const char* vs =
        "#version 300 es\nin vec3 p; in vec2 t; in vec4 c; uniform mat4 m; out vec2 vt; out vec4 vc;\n"
        "void main() { vt = t; vc = c; gl_Position = m * vec4(p, 1.0); }\n";
    const char* fs =
        "#version 300 es\nprecision highp float; uniform sampler2D s; in vec2 vt; in vec4 vc; out vec4 o;\n"
        "void main() { o = texture(s, vt) * vc; }\n";
    program = glCreateProgram();
    glAttachShader(program, Stage(GL_VERTEX_SHADER, vs));
    glAttachShader(program, Stage(GL_FRAGMENT_SHADER, fs));
    // Attribute locations take effect at link time, so they must be bound before glLinkProgram.
    // The numbers 0, 1 and 2 have to match the glVertexAttribPointer calls below.
    glBindAttribLocation(program, 0, "p");
    glBindAttribLocation(program, 1, "t");
    glBindAttribLocation(program, 2, "c");
    glLinkProgram(program);
    matrix = glGetUniformLocation(program, "m");
    glGenVertexArrays(1, &vao);
    glBindVertexArray(vao);
    glGenBuffers(1, &vbo);
    glGenBuffers(1, &ibo);
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    // The index buffer binding is stored in the vertex array object, so it is made while vao is
    // bound and Frame need not repeat it. The GL_ARRAY_BUFFER binding is not stored there, which
    // is why Frame binds vbo again before its upload.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo);
    // Nine floats a vertex, 36 bytes: position at byte 0, texture coordinates at 12, colour at 20.
    // Frame writes its vertices in this same order.
    const GLsizei stride = 9 * sizeof(float);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(3 * sizeof(float)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(5 * sizeof(float)));
    std::vector<std::uint32_t> indices;
    // Two triangles a quad, over four corners in the order Frame writes them: quad 1 becomes 4, 5,
    // 6 and 4, 6, 7. The indices never change, so they are uploaded only here.
    for (std::uint32_t q = 0; q < kSprites; ++q) {
      for (std::uint32_t k : {0u, 1u, 2u, 0u, 2u, 3u}) indices.push_back(q * 4 + k);
    }
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * 4), indices.data(),
                 GL_STATIC_DRAW);
    glGenTextures(1, &color);
    glBindTexture(GL_TEXTURE_2D, color);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kWidth, kHeight, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glGenRenderbuffers(1, &depth);
    glBindRenderbuffer(GL_RENDERBUFFER, depth);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, kWidth, kHeight);
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, color, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depth);
    vertices.resize(static_cast<std::size_t>(kSprites) * 4 * 9);
  }

  // Rebuilds all the vertices, uploads them and draws one block per material into the offscreen
  // framebuffer. Needs Init first and at least kMaterials entries in textures, where entry m is
  // used for block m.
  void Frame(const glm::mat4& viewProjection, const std::vector<GLuint>& textures) {
    // Sorted by texture, as the fewest draw calls need.
    std::size_t at = 0;
    // Walking the sprites in steps of kMaterials puts each material's quads side by side: sprite
    // 13 is the second of material 3 and lands in quad slot 301.
    for (int m = 0; m < kMaterials; ++m) {
      for (int i = m; i < kSprites; i += kMaterials) {
        const glm::vec3 p = SpritePosition(i);
        // Half of 0.4, the side of a 32-pixel sprite at the 80 passed to Sprite::Create, so the
        // quads are as large as the engine's.
        const float h = 0.2f;
        const float corners[4][4] = {{-h, -h, 0, 0}, {h, -h, 1, 0}, {h, h, 1, 1}, {-h, h, 0, 1}};
        for (const auto& c : corners) {
          const float v[9] = {p.x + c[0], p.y + c[1], p.z, c[2], c[3], 1, 1, 1, 1};
          for (float f : v) vertices[at++] = f;
        }
      }
    }
    // The target, viewport, blend, depth and cull state are set anew each frame, so they do not
    // depend on what the engine's own drawing left behind between calls.
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glViewport(0, 0, kWidth, kHeight);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glUseProgram(program);
    glUniformMatrix4fv(matrix, 1, GL_FALSE, &viewProjection[0][0]);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glBindVertexArray(vao);
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * 4), vertices.data(),
                 GL_STREAM_DRAW);
    glActiveTexture(GL_TEXTURE0);
    // 100 quads are 600 indices of 4 bytes, so block m starts at byte m * 2400; block 3 starts at
    // 7200, which is index 1800 and quad 300.
    const int perMaterial = kSprites / kMaterials;
    for (int m = 0; m < kMaterials; ++m) {
      glBindTexture(GL_TEXTURE_2D, textures[static_cast<std::size_t>(m)]);
      glDrawElements(GL_TRIANGLES, perMaterial * 6, GL_UNSIGNED_INT,
                     reinterpret_cast<void*>(static_cast<std::uintptr_t>(m) * perMaterial * 6 * 4));
    }
    glFinish();
  }
};

// Construction makes no GL calls, so a global is fine; Init needs a current context and waits
// until main has started the device.
HandWritten g_reference;

void SpritesReference(benchmark::State& state) {
  // The reference samples GL textures of the same pixels.
  std::vector<GLuint> textures(kMaterials);
  glGenTextures(kMaterials, textures.data());
  for (int m = 0; m < kMaterials; ++m) {
    glBindTexture(GL_TEXTURE_2D, textures[static_cast<std::size_t>(m)]);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 32, 32, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 g_textures[static_cast<std::size_t>(m)]->GetRawTextureData().data());
    // The default minifying filter expects mipmaps, and with only level 0 uploaded the texture
    // would be incomplete and sample as black.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  }
  // Taken from the engine's camera so that both cases share one view, and computed once because
  // nothing moves it during the run.
  const glm::mat4 viewProjection = Camera::main()->projectionMatrix() * Camera::main()->worldToCameraMatrix();
  for (auto _ : state) g_reference.Frame(viewProjection, textures);
  glDeleteTextures(kMaterials, textures.data());
}

void SpritesEngine(benchmark::State& state) {
  for (auto _ : state) {
    RenderPipeline::RenderScreen();
    glFinish();
  }
  // One extra frame after the timed loop, with the counter reset first, so the figure is for a
  // single frame and not the sum over all iterations.
  GraphicsDevice::ResetDrawCalls();
  RenderPipeline::RenderScreen();
  state.counters["draw_calls"] = GraphicsDevice::drawCalls();
}

// 16,777,216 bytes, the RGBA pixels of one 2048x2048 image. Both Apply cases start from them, so
// they upload the same amount.
std::vector<std::uint8_t> g_big(static_cast<std::size_t>(2048) * 2048 * 4, 128);

void ApplyReference(benchmark::State& state) {
  GLuint texture = 0;
  glGenTextures(1, &texture);
  glBindTexture(GL_TEXTURE_2D, texture);
  for (auto _ : state) {
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 2048, 2048, 0, GL_RGBA, GL_UNSIGNED_BYTE, g_big.data());
    glFinish();
  }
  glDeleteTextures(1, &texture);
}

void ApplyEngine(benchmark::State& state) {
  // Created outside the timed loop, so only Apply and glFinish are measured. The library may call
  // this function several times while it settles on an iteration count, hence the destroy at the
  // end.
  auto* texture = Object::Create<Texture2D>("big", 2048, 2048, g_big);
  for (auto _ : state) {
    texture->Apply();
    glFinish();
  }
  Object::DestroyImmediate(texture);
}

// 10,000 frames of a scene with a screen camera that nobody looks at.
void HeadlessFrames(benchmark::State& state, bool rendering) {
  for (auto _ : state) {
    // Rebuilding the scene and restarting the device is kept off the clock; each iteration starts
    // again from a single camera.
    state.PauseTiming();
    FrameLoop::Reset();
    if (rendering) {
      GraphicsDevice::Start({RenderMode::Headless, kWidth, kHeight});
    } else {
      GraphicsDevice::Stop();
      GraphicsDevice::Start({RenderMode::None, kWidth, kHeight});
    }
    GameObject::Create("Camera")->AddComponent<Camera>();
    state.ResumeTiming();
    // Nothing calls RequestScreenFrame here, unlike in CountAllocations. The reported time covers
    // all 10,000 frames, not one.
    for (int frame = 0; frame < 10000; ++frame) FrameLoop::RunFrame();
  }
}

// Heap allocations of steady drawn frames: the render step alone, and whole frames.
void CountAllocations() {
  // Warm-up frames, so that whatever is allocated on first use is not counted as part of a steady
  // frame.
  for (int i = 0; i < 5; ++i) {
    RenderPipeline::RequestScreenFrame();
    FrameLoop::RunFrame();
  }
  constexpr int kFrames = 50;
  long render = 0;
  for (int i = 0; i < kFrames; ++i) {
    // The counter is a running total, so each measurement is a difference between two readings.
    // The printed averages are fractional: one allocation in 50 frames shows as 0.02.
    const long before = BenchSupport::g_allocations.load();
    RenderPipeline::RenderScreen();
    render += BenchSupport::g_allocations.load() - before;
  }
  const long before = BenchSupport::g_allocations.load();
  for (int i = 0; i < kFrames; ++i) {
    RenderPipeline::RequestScreenFrame();
    FrameLoop::RunFrame();
  }
  const long frame = BenchSupport::g_allocations.load() - before;
  // The same count for the hand-written GLES frame: what the driver allocates through operator new itself.
  std::vector<GLuint> textures(kMaterials, g_reference.color);
  const glm::mat4 viewProjection = Camera::main()->projectionMatrix() * Camera::main()->worldToCameraMatrix();
  // One uncounted frame first, for the same reason as the warm-up above.
  g_reference.Frame(viewProjection, textures);
  const long beforeReference = BenchSupport::g_allocations.load();
  for (int i = 0; i < kFrames; ++i) g_reference.Frame(viewProjection, textures);
  const long reference = BenchSupport::g_allocations.load() - beforeReference;
  std::printf(
      "\nheap allocations per steady frame of 1,000 sprites: rendering %.2f, whole frame %.2f; "
      "the hand-written GLES frame %.2f (the driver's own)\n",
      static_cast<double>(render) / kFrames, static_cast<double>(frame) / kFrames,
      static_cast<double>(reference) / kFrames);
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  // The order matters: Init makes GL calls and needs the started device, and CountAllocations
  // draws both the built scene and the reference, so it comes after both.
  GraphicsDevice::Start({RenderMode::Headless, kWidth, kHeight});
  g_reference.Init();
  BuildSpriteScene();
  CountAllocations();

  benchmark::RegisterBenchmark("Sprites1000/Reference", SpritesReference)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("Sprites1000/Engine", SpritesEngine)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("Apply2048/Reference", ApplyReference)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("Apply2048/Engine", ApplyEngine)->Unit(benchmark::kMillisecond);
  // Registered last because each iteration resets the frame loop and restarts the device, while
  // the Sprites cases rely on the scene and GL objects set up once above. The iteration count is
  // fixed at 3, already 30,000 frames a case.
  benchmark::RegisterBenchmark("Frames10k/Reference", [](benchmark::State& s) { HeadlessFrames(s, false); })
      ->Unit(benchmark::kMillisecond)
      ->Iterations(3);
  benchmark::RegisterBenchmark("Frames10k/Headless", [](benchmark::State& s) { HeadlessFrames(s, true); })
      ->Unit(benchmark::kMillisecond)
      ->Iterations(3);
  BenchSupport::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintRatios(
      "as a ratio of the reference in the same run (Sprites1000: hand-written GLES in ten draw calls; "
      "Apply2048: "
      "a bare glTexImage2D; Frames10k: --render none):");
  FrameLoop::Reset();
  GraphicsDevice::Stop();
  benchmark::Shutdown();
  return 0;
}

// The fog overlay's mask passes and the blur backdrop, each against a reference in the same run.
//   FogPass/Reference/N   a whole 400 x 200 texel mask (4000 x 2000 units) computed the brute-force way:
//                         every texel against every one of N open points;
//   FogPass/Indexed/N     the component's whole-mask pass over the same points (indexing them included):
//                         every texel walks only its cell's points.
//   FogFrame/Reference    the 60 row-computing frames of a progressive pass around one point (121 rows) on
//                         a 400 x 200 mask; FogFrame/Mask800x400 and FogFrame/Mask1600x800 the same on
//                         masks 4 and 16 times as large: the frames' cost must not grow with the mask. The
//                         61st frame, which uploads the whole mask, is reported apart (last_frame_us).
//   Blur/Reference        one plain Blit of a 1920 x 1080 texture into a 1920 x 1080 render texture;
//   Blur/BlurEffect       one StartRenderImage of a 1920 x 1080 backdrop: the camera renders into the
//                         half-size snapshot, then three blur steps at a quarter size.
// The GPU's work is counted: every blur or blit case ends with glFinish.
#include <GLES3/gl3.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <vector>

#include <benchmark/benchmark.h>

#include "engine/FrameLoop.h"
#include "engine/GameObject.h"
#include "engine/assets/Material.h"
#include "engine/assets/Shader.h"
#include "engine/render/Camera.h"
#include "engine/render/Graphics.h"
#include "engine/render/GraphicsDevice.h"
#include "engine/render/RenderTexture.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "support/RatioReporter.h"
#include "widgets/BlurEffect.h"
#include "widgets/CloudFog.h"

namespace {

constexpr float kScale = 10.0f;
constexpr float kPointRadius = 20.0f;  // texels
constexpr float kAlphaRadius = 40.0f;

// Open points spread over a map of `width` x `height` units, the same for both fog cases.
std::vector<glm::vec2> Points(int count, float width, float height) {
  std::vector<glm::vec2> points;
  for (int i = 0; i < count; ++i) {
    const float t = static_cast<float>(i) * 0.61803398875f;
    points.push_back(
        {width * (t - std::floor(t)), height * (0.5f + 0.45f * std::sin(static_cast<float>(i)))});
  }
  return points;
}

HarlGame::CloudFog* MakeFog(float width, float height) {
  Engine::GameObject* object = Engine::GameObject::Create("Fog");
  auto* rect = object->AddComponent<Engine::RectTransform>();
  rect->SetSizeWithCurrentAnchors(Engine::RectTransform::Axis::Horizontal, width);
  rect->SetSizeWithCurrentAnchors(Engine::RectTransform::Axis::Vertical, height);
  object->AddComponent<Engine::UI::RawImage>();
  return object->AddComponent<HarlGame::CloudFog>();
}

void FogPassReference(benchmark::State& state) {
  const int width = 400, height = 200;
  const std::vector<glm::vec2> points = Points(static_cast<int>(state.range(0)), 4000.0f, 2000.0f);
  auto* mask = Engine::Object::Create<Engine::Texture2D>("mask", width, height);
  for (auto _ : state) {
    for (int row = 0; row < height; ++row) {
      const float y = static_cast<float>(height - row);
      for (int x = 0; x < width; ++x) {
        float alpha = 1.0f;
        for (const glm::vec2& p : points) {
          const float d = std::hypot(static_cast<float>(x) - p.x / kScale, y - p.y / kScale);
          if (d < kPointRadius) {
            alpha = 0.0f;
            break;
          }
          const float e = d - kPointRadius;
          if (e < kAlphaRadius) alpha *= (e / kAlphaRadius) * (e / kAlphaRadius);
        }
        mask->SetPixel(x, row, {255, 255, 255, static_cast<std::uint8_t>(std::lround(alpha * 255.0f))});
      }
    }
    mask->Apply();
    benchmark::DoNotOptimize(mask->GetRawTextureData().data());
  }
  Engine::Object::DestroyImmediate(mask);
}

void FogPassIndexed(benchmark::State& state) {
  const std::vector<glm::vec2> points = Points(static_cast<int>(state.range(0)), 4000.0f, 2000.0f);
  HarlGame::CloudFog* fog = MakeFog(4000.0f, 2000.0f);
  for (auto _ : state) {
    fog->ClearOpenPoint();
    for (const glm::vec2& p : points) fog->AddOpenPoint(p);
    fog->ApplyRender(true);
    benchmark::DoNotOptimize(fog->mask()->GetRawTextureData().data());
  }
  Engine::Object::DestroyImmediate(fog->GetGameObject());
}

// Times the frames of the pass that only compute rows; the last one, which also uploads the whole mask
// (its cost grows with the mask, once per pass), is reported apart as last_frame_us.
void FogFrame(benchmark::State& state, float width, float height) {
  using Clock = std::chrono::steady_clock;
  HarlGame::CloudFog* fog = MakeFog(width, height);
  int frames = 0;
  double last = 0.0;
  for (auto _ : state) {
    fog->ClearOpenPoint();
    fog->AddOpenPoint({1000.0f, 1000.0f});
    fog->ApplyRender(false);
    double partial = 0.0;
    while (fog->rendering()) {
      const auto start = Clock::now();
      fog->Step();
      const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
      if (fog->rendering()) {
        partial += seconds;
        ++frames;
      } else {
        last += seconds;
      }
    }
    state.SetIterationTime(partial);
  }
  const auto iterations = static_cast<double>(state.iterations());
  state.counters["partial_frames"] = static_cast<double>(frames) / iterations;
  state.counters["last_frame_us"] = last / iterations * 1e6;
  Engine::Object::DestroyImmediate(fog->GetGameObject());
}

void BlitReference(benchmark::State& state) {
  auto* source = Engine::RenderTexture::Create(1920, 1080, 0);
  auto* destination = Engine::RenderTexture::Create(1920, 1080, 0);
  Engine::Graphics::Blit(source, destination);
  glFinish();
  for (auto _ : state) {
    Engine::Graphics::Blit(source, destination);
    glFinish();
  }
  Engine::Object::DestroyImmediate(source);
  Engine::Object::DestroyImmediate(destination);
}

void BlurEffectSnapshot(benchmark::State& state) {
  Engine::GameObject* eye = Engine::GameObject::Create("Camera");
  auto* camera = eye->AddComponent<Engine::Camera>();
  camera->clearFlags = Engine::CameraClearFlags::SolidColor;
  Engine::GameObject* object = Engine::GameObject::Create("Backdrop");
  auto* rect = object->AddComponent<Engine::RectTransform>();
  rect->SetSizeWithCurrentAnchors(Engine::RectTransform::Axis::Horizontal, 1920.0f);
  rect->SetSizeWithCurrentAnchors(Engine::RectTransform::Axis::Vertical, 1080.0f);
  object->AddComponent<Engine::UI::RawImage>();
  auto* blur = object->AddComponent<HarlGame::BlurEffect>();
  blur->material = Engine::Material::Create(Engine::Shader::Find("Hidden/Blur"));
  blur->mainCamera = camera;
  blur->StartRenderImage();
  glFinish();
  for (auto _ : state) {
    blur->StartRenderImage();
    glFinish();
  }
  Engine::Object::DestroyImmediate(object);
  Engine::Object::DestroyImmediate(eye);
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  Engine::GraphicsDevice::Start({Engine::RenderMode::Headless, 1920, 1080});

  for (const int points : {20, 100}) {
    benchmark::RegisterBenchmark("FogPass/Reference", FogPassReference)
        ->Arg(points)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("FogPass/Indexed", FogPassIndexed)
        ->Arg(points)
        ->Unit(benchmark::kMillisecond);
  }
  benchmark::RegisterBenchmark("FogFrame/Reference", [](benchmark::State& s) {
    FogFrame(s, 4000, 2000);
  })->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("FogFrame/Mask800x400", [](benchmark::State& s) {
    FogFrame(s, 8000, 4000);
  })->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("FogFrame/Mask1600x800", [](benchmark::State& s) {
    FogFrame(s, 16000, 8000);
  })->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("Blur/Reference", BlitReference)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("Blur/BlurEffect", BlurEffectSnapshot)->Unit(benchmark::kMillisecond);

  BenchSupport::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintRatios(
      "as a ratio of the reference in the same run (FogPass: every texel against every point; FogFrame: the "
      "same progressive pass on a 400 x 200 mask; Blur: one plain 1920 x 1080 Blit):");
  Engine::FrameLoop::Reset();
  Engine::GraphicsDevice::Stop();
  benchmark::Shutdown();
  return 0;
}

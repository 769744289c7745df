// The rich text on a 10 KB chat history (links, images and coloured words on every line): parse and mesh
// of the markup against the plain text component meshing the same displayed text, and the heap
// allocations of a UI frame in which nothing changes.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "engine/Application.h"
#include "engine/FrameLoop.h"
#include "engine/GameObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasBatcher.h"
#include "engine/ui/RectTransform.h"
#include "support/AllocationCounter.h"
#include "support/RatioReporter.h"
#include "widgets/ImageText.h"

namespace {

std::string g_history;
// Build sets both pointers, and the benchmark cases dereference them unchecked, so it must run
// before any of them.
HarlGame::ImageText* g_rich = nullptr;
Engine::UI::Text* g_plain = nullptr;

void MakeHistory() {
  // size() counts bytes, not characters, and a Chinese character takes three in UTF-8. The test
  // runs before each append, so the text ends on a whole line, at or just past 10240 bytes.
  for (int line = 0; g_history.size() < 10 * 1024; ++line) {
    const std::string n = std::to_string(line);
    g_history += "玩家" + n + ": 看看这件{3|" + n + "|【装备】|#ffcc00|0|1|x}，价格{2|" + n +
                 "|40|20|0|-4|coin}一百，{4|0|快来|#ff6060|x|x|x} join us\n";
  }
}

// Both components get the same parent, box, font size and overflow mode, so the timings differ by
// component and not by layout settings.
template <class T>
T* MakeText(Engine::RectTransform* canvas) {
  auto* rect = Engine::GameObject::Create("chat")->AddComponent<Engine::RectTransform>();
  rect->SetParent(canvas, false);
  rect->SetSizeDelta({800, 100000});
  auto* text = rect->GetGameObject()->AddComponent<T>();
  text->SetFontSize(18);
  text->SetVerticalOverflow(Engine::VerticalWrapMode::Overflow);
  return text;
}

void Build() {
  Engine::Screen::SetResolution(1280, 720);
  Engine::GameObject* root = Engine::GameObject::Create("Canvas");
  auto* canvas = root->AddComponent<Engine::RectTransform>();
  root->AddComponent<Engine::Canvas>();
  MakeHistory();
  g_rich = MakeText<HarlGame::ImageText>(canvas);
  // The rich text must be set first, because its displayed text, with the markup already resolved,
  // is the plain component's input.
  g_rich->SetText(g_history);
  g_plain = MakeText<Engine::UI::Text>(canvas);
  g_plain->SetText(g_rich->outputText());
  Engine::UI::CanvasBatcher::RunLayoutStep();  // fills the glyph atlas
  Engine::UI::CanvasBatcher::RunLayoutStep();
}

void PlainMesh(benchmark::State& state) {
  for (auto _ : state) {
    g_plain->SetVerticesDirty();
    g_plain->UpdateMesh();
    benchmark::DoNotOptimize(g_plain->mesh().vertices.data());
  }
  state.counters["quads"] = g_plain->mesh().QuadCount();
}

void RichParseAndMesh(benchmark::State& state) {
  for (auto _ : state) {
    g_rich->SetVerticesDirty();  // parses
    g_rich->UpdateMesh();
    benchmark::DoNotOptimize(g_rich->mesh().vertices.data());
  }
  state.counters["quads"] = g_rich->mesh().QuadCount();
  state.counters["links"] = static_cast<double>(g_rich->underlineParseInfoList().size());
}

// Hands the markup straight to the parser with no mesh update, which separates the cost of parsing
// from the combined case.
void RichParse(benchmark::State& state) {
  for (auto _ : state) {
    g_rich->ParseText(g_history);
    benchmark::DoNotOptimize(g_rich->outputText().data());
  }
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  Build();
  benchmark::RegisterBenchmark("Chat10KB/Reference", PlainMesh)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("Chat10KB/ParseAndMesh", RichParseAndMesh)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("Chat10KB/ParseOnly", RichParse)->Unit(benchmark::kMillisecond);
  BenchSupport::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintRatios("time as a ratio of the plain text meshing the same displayed text:");

  // The benchmark cases may leave the components dirty. This uncounted frame absorbs any pending
  // rebuild, so the 100 counted ones see unchanged text.
  Engine::UI::CanvasBatcher::RunLayoutStep();
  const long allocations =
      BenchSupport::AllocationsIn(100, [] { Engine::UI::CanvasBatcher::RunLayoutStep(); });
  // The total is averaged over the 100 frames: 250 allocations would print 2.50, and a single one
  // still shows as 0.01.
  std::printf("heap allocations per UI frame with the chat history unchanged: %.2f\n",
              static_cast<double>(allocations) / 100.0);
  Engine::FrameLoop::Reset();
  return 0;
}

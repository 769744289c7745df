// The UI's per-frame cost and its text generator, each against a reference in the same run:
//   Canvas1000/Reference      the layout step of a canvas of 1,000 texts where nothing changes;
//   Canvas1000/OneTextChanges the same canvas where one text changes every frame (only it is regenerated);
//   Text10k/Reference         FreeType rasterising the glyphs of a 10,000-character Chinese/English text;
//   Text10k/Generate          laying that text out with the atlas already holding its glyphs;
//   Raycast1000/Reference     testing the pointer against 1,000 rectangles in a plain loop;
//   Raycast1000/RaycastAll    the event system's raycast over 1,000 graphics.
// After the runs it prints the heap allocations of 100 steady frames of the canvas (counted here).
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "engine/Application.h"
#include "engine/FrameLoop.h"
#include "engine/GameObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasBatcher.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/FontFace.h"
#include "engine/ui/GlyphAtlas.h"
#include "engine/ui/GraphicRaycaster.h"
#include "engine/ui/Text.h"
#include "engine/ui/TextGenerator.h"
#include "support/AllocationCounter.h"
#include "support/RatioReporter.h"

namespace {

// Filled once by BuildCanvas and MakeLongText before the library runs the cases, which share them.
Engine::Canvas* g_canvas = nullptr;
std::vector<Engine::UI::Text*> g_texts;
std::string g_longText;

// Lays 1,000 texts out in 10 columns 125 apart and 100 rows 7 apart: item 0 sits at (-600, -350),
// item 999 at (525, 343). A text is 20 high, so neighbouring rows overlap.
void BuildCanvas() {
  Engine::Screen::SetResolution(1280, 720);
  Engine::GameObject* root = Engine::GameObject::Create("Canvas");
  auto* rootRect = root->AddComponent<Engine::RectTransform>();
  g_canvas = root->AddComponent<Engine::Canvas>();
  root->AddComponent<Engine::UI::GraphicRaycaster>();
  for (int i = 0; i < 1000; ++i) {
    auto* rect = Engine::GameObject::Create("t")->AddComponent<Engine::RectTransform>();
    rect->SetParent(rootRect, false);
    rect->SetSizeDelta({120, 20});
    rect->SetAnchoredPosition({float(i % 10) * 125.0f - 600.0f, float(i / 10) * 7.0f - 350.0f});
    auto* text = rect->GetGameObject()->AddComponent<Engine::UI::Text>();
    text->SetFontSize(14);
    text->SetText("条目 item " + std::to_string(i));
    g_texts.push_back(text);
  }
  // Layout runs before anything is timed, so the first generation of all the texts stays out of
  // the measurements.
  Engine::UI::CanvasBatcher::RunLayoutStep();
  Engine::UI::CanvasBatcher::RunLayoutStep();
}

void CanvasIdle(benchmark::State& state) {
  for (auto _ : state) Engine::UI::CanvasBatcher::RunLayoutStep();
}

// The strings written here stay in the canvas, so cases that run later work on them.
void CanvasOneChange(benchmark::State& state) {
  int frame = 0;
  for (auto _ : state) {
    g_texts[static_cast<std::size_t>(frame % 1000)]->SetText(frame % 2 ? "条目 changed" : "item 变了");
    ++frame;
    Engine::UI::CanvasBatcher::RunLayoutStep();
  }
  state.counters["regenerated/frame"] = Engine::UI::CanvasBatcher::LastRegeneratedCount();
}

// Appends whole pieces until at least 10,000 characters are reached. One round of the four pieces
// adds 94, so 106 rounds give 9,964 and two more pieces end at 10,016. It appends to the global,
// so a second call would lengthen the text.
void MakeLongText() {
  const std::string pieces[] = {"这是一个用于测试的中文句子，", "and an English sentence for the test. ",
                                "文字生成器每个字符一个四边形。", "Mixed 中英 text keeps going; "};
  std::size_t characters = 0;
  for (int i = 0; characters < 10000; ++i) {
    const std::string& piece = pieces[i % 4];
    g_longText += piece;
    // Counts characters, not bytes: UTF-8 continuation bytes have the top bits 10 and are passed
    // over, so the three bytes of 中 count once.
    for (std::size_t k = 0; k < piece.size(); ++k)
      characters += (static_cast<unsigned char>(piece[k]) & 0xC0) != 0x80;
  }
}

// The width of 800 makes lines wrap, while the large height and vertical overflow leave room for
// all of them. The font size has to stay equal to the one TextReference renders at, or the two
// cases compare different work.
Engine::TextGenerationSettings LongSettings() {
  Engine::TextGenerationSettings s;
  s.fontSize = 18;
  s.generationExtents = {800, 100000};
  s.verticalOverflow = Engine::VerticalWrapMode::Overflow;
  return s;
}

void TextReference(benchmark::State& state) {
  const auto face = Engine::UI::FontFace::Default();
  std::u32string points;
  // Decodes the text before the timed loop. The lead byte gives the length and the mask keeps its
  // payload bits: for 中 (E4 B8 AD) the length is 3, E4 & 0F = 4, and two shifts by six bits give
  // U+4E2D. Only well-formed UTF-8 may come in, as the next bytes are read without a bounds check.
  for (std::size_t i = 0; i < g_longText.size();) {
    const unsigned char c = static_cast<unsigned char>(g_longText[i]);
    const int length = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    char32_t cp = length == 1 ? c : c & (0xFF >> (length + 1));
    for (int k = 1; k < length; ++k) cp = (cp << 6) | (static_cast<unsigned char>(g_longText[i + k]) & 0x3F);
    points.push_back(cp);
    i += static_cast<std::size_t>(length);
  }
  for (auto _ : state) {
    // Renders a glyph for each character, repeated ones included, since this loop keeps no results
    // between characters.
    for (char32_t cp : points) benchmark::DoNotOptimize(face->Render(face->GlyphIndex(cp), 18, false));
  }
  // Generate reports a counter of the same name, which shows whether both cases handled a similar
  // amount of text.
  state.counters["chars"] = static_cast<double>(points.size());
}

void TextGenerate(benchmark::State& state) {
  Engine::TextGenerator generator;
  generator.Populate(g_longText, LongSettings());  // fills the atlas
  for (auto _ : state) {
    generator.Populate(g_longText, LongSettings());
    benchmark::DoNotOptimize(generator.verts().data());
  }
  state.counters["chars"] = generator.characterCount();
}

// Collects the rectangles up front, so that only the containment tests are timed. Needs the draw
// entries that the layout steps in BuildCanvas leave behind.
void RaycastReference(benchmark::State& state) {
  std::vector<Engine::Rect> rects;
  for (const auto& entry : g_canvas->drawEntries()) {
    const auto corners = entry.graphic->rectTransform()->GetWorldCorners();
    // Two opposite corners describe the whole rectangle only while it is axis-aligned, which holds
    // because BuildCanvas rotates nothing.
    rects.push_back(Engine::Rect::MinMax(glm::vec2(corners[0]), glm::vec2(corners[2])));
  }
  int hits = 0;
  for (auto _ : state) {
    // The point is the centre of the 1280 x 720 screen and must match the pointer in RaycastAll.
    for (const Engine::Rect& r : rects) hits += r.Contains({640, 360});
  }
  // Using the sum keeps the compiler from dropping the tests as dead code.
  benchmark::DoNotOptimize(hits);
}

void RaycastAll(benchmark::State& state) {
  auto* system = Engine::GameObject::Create("EventSystem")->AddComponent<Engine::EventSystems::EventSystem>();
  Engine::EventSystems::PointerEventData pointer(system);
  pointer.position = {640, 360};
  // Declared outside the loop, so the vector's storage can be reused from one raycast to the next.
  std::vector<Engine::EventSystems::RaycastResult> hits;
  for (auto _ : state) {
    system->RaycastAll(pointer, hits);
    benchmark::DoNotOptimize(hits.data());
  }
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  // Comes after the argument check, so a mistyped option ends the program before the scene is
  // built, and before the run, because the cases read the globals.
  BuildCanvas();
  MakeLongText();
  // The text before the slash ties a case to its reference in the ratios. Cases run in this order
  // by default, so the idle canvas is measured before any text is changed.
  benchmark::RegisterBenchmark("Canvas1000/Reference", CanvasIdle)->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("Canvas1000/OneTextChanges", CanvasOneChange)->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("Text10k/Reference", TextReference)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("Text10k/Generate", TextGenerate)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("Raycast1000/Reference", RaycastReference)->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("Raycast1000/RaycastAll", RaycastAll)->Unit(benchmark::kMicrosecond);
  BenchSupport::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintRatios("time as a ratio of the reference in the same run:");

  // One uncounted step first, so that work left over from the last case does not enter the count.
  Engine::UI::CanvasBatcher::RunLayoutStep();
  // The counter covers the whole process since its start, so only the difference matters: 250
  // allocations over the 100 frames would print as 2.50.
  const long before = BenchSupport::g_allocations.load();
  for (int i = 0; i < 100; ++i) Engine::UI::CanvasBatcher::RunLayoutStep();
  std::printf("heap allocations per steady UI frame (1,000 texts, nothing changes): %.2f\n",
              double(BenchSupport::g_allocations.load() - before) / 100.0);
  Engine::FrameLoop::Reset();
  benchmark::Shutdown();
  return 0;
}

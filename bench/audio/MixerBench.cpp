// The mixer with 32 looping 3D voices, rendered through the silent output: each iteration mixes one second
// of 44.1 kHz stereo. The counter realtime_factor is seconds of audio mixed per second of time taken; the
// ratio line compares 32 voices with one voice (the reference) in the same run.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <numbers>
#include <vector>

#include "engine/FrameLoop.h"
#include "engine/GameObject.h"
#include "engine/audio/AudioOutput.h"
#include "engine/audio/AudioSource.h"
#include "support/RatioReporter.h"

namespace {

Engine::AudioClip* Tone(double frequency) {
  std::vector<std::uint8_t> pcm(44100 * 2);
  for (std::size_t i = 0; i < 44100; ++i) {
    const auto value =
        static_cast<std::int16_t>(8000 * std::sin(2 * std::numbers::pi * frequency * double(i) / 44100));
    pcm[i * 2] = static_cast<std::uint8_t>(static_cast<std::uint16_t>(value) & 0xff);
    pcm[i * 2 + 1] = static_cast<std::uint8_t>(static_cast<std::uint16_t>(value) >> 8);
  }
  return Engine::AudioClip::CreateFromPcm("tone", std::move(pcm), 1, 44100);
}

void Mix(benchmark::State& state, int voices) {
  std::string error;
  Engine::AudioOutput::Open(Engine::AudioOutputMode::None, {}, error);
  std::vector<Engine::AudioSource*> sources;
  for (int i = 0; i < voices; ++i) {
    auto* object = Engine::GameObject::Create("voice");
    object->GetTransform()->SetPosition(
        {std::cos(i * 0.7f) * (2.0f + i), 0.0f, std::sin(i * 0.7f) * (2.0f + i)});
    auto* source = object->AddComponent<Engine::AudioSource>();
    source->SetClip(Tone(220.0 + 20.0 * i));
    source->loop = true;
    source->spatialBlend = 1.0f;
    source->Play();
    sources.push_back(source);
  }
  double mixed = 0;
  double taken = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    for (int block = 0; block < 30; ++block) {  // a second in 30 frames, as the host mixes it
      Engine::AudioSource::UpdateAll();
      Engine::AudioOutput::Render(1470);
    }
    taken += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    mixed += 1.0;
  }
  state.counters["realtime_factor"] = mixed / taken;
  Engine::FrameLoop::Reset();
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RegisterBenchmark("Mixer/Reference", Mix, 1)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("Mixer/Voices32", Mix, 32)->Unit(benchmark::kMillisecond);
  BenchSupport::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintRatios("time to mix one second, 32 voices as a ratio of one voice (same run):");
  benchmark::Shutdown();
  return 0;
}

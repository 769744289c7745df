// Physics.Raycast against 10,000 colliders (boxes, spheres and capsules scattered over a 1 km square)
// through the world's tree, against the brute-force reference: every collider's own ray test, nearest kept.
// The same rays run in every case. "Synced" is the host's setting (automatic transform sync off); "AutoSync"
// walks every transform before each query, as automatic sync does.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "engine/Application.h"
#include "engine/FrameLoop.h"
#include "engine/GameObject.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsQueries.h"
#include "support/RatioReporter.h"

namespace {

constexpr int kColliders = 10000;
constexpr int kRays = 256;

std::vector<Engine::Collider*> g_colliders;
std::vector<Engine::Ray> g_rays;

void BuildWorld() {
  std::mt19937 random(7);
  std::uniform_real_distribution<float> spread(-500.0f, 500.0f);
  std::uniform_real_distribution<float> height(0.0f, 20.0f);
  for (int i = 0; i < kColliders; ++i) {
    Engine::GameObject* object = Engine::GameObject::Create("c");
    object->GetTransform()->SetPosition({spread(random), height(random), spread(random)});
    switch (i % 3) {
      case 0:
        g_colliders.push_back(object->AddComponent<Engine::BoxCollider>());
        break;
      case 1:
        g_colliders.push_back(object->AddComponent<Engine::SphereCollider>());
        break;
      default:
        g_colliders.push_back(object->AddComponent<Engine::CapsuleCollider>());
        break;
    }
  }
  // Rays from a camera-like height down into the field, a mix of hits and misses.
  for (int i = 0; i < kRays; ++i) {
    const glm::vec3 target(spread(random), 0.0f, spread(random));
    const glm::vec3 origin = target + glm::vec3(spread(random) * 0.05f, 60.0f, spread(random) * 0.05f);
    g_rays.emplace_back(origin, target - origin);
  }
}

void Reference(benchmark::State& state) {
  std::size_t ray = 0;
  for (auto _ : state) {
    float nearest = 1e30f;
    const Engine::Ray& r = g_rays[ray++ % g_rays.size()];
    for (const Engine::Collider* collider : g_colliders) {
      if (auto hit = collider->Raycast(r, 200.0f); hit && hit->distance < nearest) nearest = hit->distance;
    }
    benchmark::DoNotOptimize(nearest);
  }
}

void Query(benchmark::State& state, bool autoSync) {
  Engine::Physics::SetAutoSyncTransforms(autoSync);
  std::size_t ray = 0;
  for (auto _ : state) {
    auto hit = Engine::PhysicsQueries::Raycast(g_rays[ray++ % g_rays.size()], 200.0f);
    benchmark::DoNotOptimize(hit);
  }
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  BuildWorld();
  Engine::Physics::SetAutoSyncTransforms(false);
  benchmark::RegisterBenchmark("Raycast10k/Reference", [](benchmark::State& s) {
    Engine::Physics::SetAutoSyncTransforms(false);
    Reference(s);
  })->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("Raycast10k/Synced", [](benchmark::State& s) {
    Query(s, false);
  })->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("Raycast10k/AutoSync", [](benchmark::State& s) {
    Query(s, true);
  })->Unit(benchmark::kMicrosecond);
  BenchSupport::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintRatios(
      "time of one Physics.Raycast among 10,000 colliders, as a ratio of brute force (same run):");
  Engine::FrameLoop::Reset();
  benchmark::Shutdown();
  return 0;
}

// Path queries on a baked 60 x 60 level with a grid of pillars: NavMesh::CalculatePath (nearest polygons,
// the path, its corners, the checks of reachability) against calling Detour directly on the same tile with
// the same calls and no checks. The same start and end pairs run in both cases.
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <vector>

#include <recastnavigation/DetourAlloc.h>
#include <recastnavigation/DetourNavMesh.h>
#include <recastnavigation/DetourNavMeshQuery.h>

#include "engine/nav/NavMesh.h"
#include "engine/nav/NavMeshBuilder.h"
#include "engine/nav/NavMeshFormat.h"
#include "support/RatioReporter.h"

namespace {

using Engine::Nav::WalkableMesh;

constexpr int kPairs = 512;
constexpr int kMaxPolys = 512;

WalkableMesh Rect(float x0, float z0, float x1, float z1) {
  return {{{x0, 0, z0}, {x0, 0, z1}, {x1, 0, z1}, {x1, 0, z0}}, {0, 1, 2, 0, 2, 3}};
}

// Floor strips between 2 x 2 pillars every 6 units: the walkable floor is everything but the pillars.
std::vector<WalkableMesh> Level() {
  std::vector<WalkableMesh> meshes;
  for (int row = 0; row < 10; ++row) {
    const float z = static_cast<float>(row) * 6.0f;
    meshes.push_back(Rect(0, z, 60, z + 4));  // the open strip
    for (int column = 0; column < 10; ++column) {
      const float x = static_cast<float>(column) * 6.0f;
      meshes.push_back(Rect(x, z + 4, x + 4, z + 6));  // beside the pillar at x + 4 .. x + 6
    }
  }
  return meshes;
}

std::vector<std::uint8_t> g_baked;
std::vector<std::pair<glm::vec3, glm::vec3>> g_pairs;

void Reference(benchmark::State& state) {
  const int size = static_cast<int>(g_baked.size() - Engine::Nav::kNavMeshHeaderSize);
  auto* data = static_cast<unsigned char*>(dtAlloc(static_cast<std::size_t>(size), DT_ALLOC_PERM));
  std::memcpy(data, g_baked.data() + Engine::Nav::kNavMeshHeaderSize, static_cast<std::size_t>(size));
  dtNavMesh* mesh = dtAllocNavMesh();
  mesh->init(data, size, DT_TILE_FREE_DATA);
  dtNavMeshQuery* query = dtAllocNavMeshQuery();
  query->init(mesh, 4096);
  const dtQueryFilter filter;
  const float extents[3] = {0.05f, 1.0f, 0.05f};
  std::size_t next = 0;
  for (auto _ : state) {
    const auto& [from, to] = g_pairs[next++ % g_pairs.size()];
    dtPolyRef start = 0, end = 0;
    float startPoint[3], endPoint[3];
    query->findNearestPoly(&from.x, extents, &filter, &start, startPoint);
    query->findNearestPoly(&to.x, extents, &filter, &end, endPoint);
    dtPolyRef polys[kMaxPolys];
    int polyCount = 0;
    query->findPath(start, end, startPoint, endPoint, &filter, polys, &polyCount, kMaxPolys);
    float corners[kMaxPolys * 3];
    unsigned char flags[kMaxPolys];
    dtPolyRef cornerPolys[kMaxPolys];
    int cornerCount = 0;
    query->findStraightPath(startPoint, endPoint, polys, polyCount, corners, flags, cornerPolys, &cornerCount,
                            kMaxPolys);
    benchmark::DoNotOptimize(cornerCount);
  }
  dtFreeNavMeshQuery(query);
  dtFreeNavMesh(mesh);
}

void CalculatePath(benchmark::State& state) {
  std::size_t next = 0;
  for (auto _ : state) {
    const auto& [from, to] = g_pairs[next++ % g_pairs.size()];
    auto path = Engine::Nav::NavMesh::CalculatePath(from, to);
    benchmark::DoNotOptimize(path);
  }
  state.counters["paths/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  g_baked = Engine::Nav::BakeNavMesh(Level(), Engine::Nav::NavBuildSettings{});
  Engine::Nav::NavMesh::Load(g_baked);
  // Points on the open strips, away from their edges, so that every pair has a path.
  std::mt19937 random(11);
  std::uniform_real_distribution<float> x(1.0f, 59.0f), strip(1.0f, 3.0f);
  std::uniform_int_distribution<int> row(0, 9);
  while (g_pairs.size() < kPairs) {
    const glm::vec3 from(x(random), 0, static_cast<float>(row(random)) * 6.0f + strip(random));
    const glm::vec3 to(x(random), 0, static_cast<float>(row(random)) * 6.0f + strip(random));
    if (Engine::Nav::NavMesh::CalculatePath(from, to)) g_pairs.emplace_back(from, to);
  }
  benchmark::RegisterBenchmark("Path/Reference", Reference)->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("Path/CalculatePath", CalculatePath)->Unit(benchmark::kMicrosecond);
  BenchSupport::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintRatios(
      "one path query, NavMesh.CalculatePath as a ratio of Detour called directly (same run):");
  Engine::Nav::NavMesh::Clear();
  benchmark::Shutdown();
  return 0;
}

/*
 * Turns triangle meshes into one Detour tile behind an eight-byte header. The triangles are merged
 * into one list and voxelised, the voxels are filtered and shrunk by the agent's radius, and what
 * is left is split into regions, outlined and cut into convex polygons with height detail. Each
 * step reads the result of the one before, so their order is fixed. A failing step throws through
 * Fail, and the Recast objects made so far are freed on the way out.
 */
#include "engine/nav/NavMeshBuilder.h"

#include <cmath>
#include <cstring>
#include <memory>

#include <recastnavigation/DetourAlloc.h>
#include <recastnavigation/DetourNavMeshBuilder.h>
#include <recastnavigation/Recast.h>

#include "engine/Errors.h"
#include "engine/nav/NavMeshFormat.h"

namespace Engine::Nav {

namespace {

// The Recast objects of one bake, freed with their own functions.
struct RecastDeleter {
  void operator()(rcHeightfield* p) const { rcFreeHeightField(p); }
  void operator()(rcCompactHeightfield* p) const { rcFreeCompactHeightfield(p); }
  void operator()(rcContourSet* p) const { rcFreeContourSet(p); }
  void operator()(rcPolyMesh* p) const { rcFreePolyMesh(p); }
  void operator()(rcPolyMeshDetail* p) const { rcFreePolyMeshDetail(p); }
};
template <class T>
using Owned = std::unique_ptr<T, RecastDeleter>;

// Queries with Detour's default filter skip polygons whose flags are 0, so any walkable polygon
// needs a bit such as this.
constexpr unsigned short kWalkFlag = 1;

[[noreturn]] void Fail(const char* step) {
  throw ArgumentError(std::string("navigation mesh bake failed: ") + step);
}

}  // namespace

std::vector<std::uint8_t> BakeNavMesh(const std::vector<WalkableMesh>& meshes,
                                      const NavBuildSettings& settings) {
  std::vector<float> vertices;
  std::vector<int> triangles;
  for (const WalkableMesh& mesh : meshes) {
    // Taken before this mesh's vertices are added, it shifts the mesh's indices into the merged
    // list: after a mesh of 4 vertices, index 2 becomes 6.
    const int base = static_cast<int>(vertices.size() / 3);
    for (const glm::vec3& v : mesh.vertices) vertices.insert(vertices.end(), {v.x, v.y, v.z});
    for (const int index : mesh.triangles) {
      // Checked against the mesh's own vertices; once merged, an index too large could land on a
      // vertex of another mesh unnoticed.
      if (index < 0 || static_cast<std::size_t>(index) >= mesh.vertices.size())
        Fail("a triangle names a missing vertex");
      triangles.push_back(base + index);
    }
  }
  if (triangles.empty() || triangles.size() % 3 != 0) Fail("no walkable triangles");
  const int vertexCount = static_cast<int>(vertices.size() / 3);
  const int triangleCount = static_cast<int>(triangles.size() / 3);

  rcConfig config{};
  config.cs = settings.cellSize;
  config.ch = settings.cellHeight;
  config.walkableSlopeAngle = settings.agentMaxSlope;
  // Sizes become whole cells, rounded to the strict side: clearance and radius up, climb down.
  // With cells 0.1 high, a height of 1.85 needs 19 cells and a climb of 0.55 allows 5.
  config.walkableHeight = static_cast<int>(std::ceil(settings.agentHeight / config.ch));
  config.walkableClimb = static_cast<int>(std::floor(settings.agentMaxClimb / config.ch));
  config.walkableRadius = static_cast<int>(std::ceil(settings.agentRadius / config.cs));
  // 12 world units in cells: 60 at a cell size of 0.2.
  config.maxEdgeLen = static_cast<int>(12.0f / config.cs);
  config.maxSimplificationError = 1.3f;
  // Region areas count cells: at a cell size of 0.2, 64 cells are 2.56 square units. Smaller
  // isolated regions are dropped, and those under 400 cells are merged into a neighbour where
  // possible.
  config.minRegionArea = 8 * 8;
  config.mergeRegionArea = 20 * 20;
  // Detour's own limit per polygon; dtCreateNavMeshData refuses more.
  config.maxVertsPerPoly = 6;
  // Unlike the limits above, the two detail values are world units, not cells.
  config.detailSampleDist = config.cs * 6.0f;
  config.detailSampleMaxError = config.ch;
  rcCalcBounds(vertices.data(), vertexCount, config.bmin, config.bmax);
  rcCalcGridSize(config.bmin, config.bmax, config.cs, &config.width, &config.height);

  rcContext context(false);
  Owned<rcHeightfield> solid(rcAllocHeightfield());
  if (!solid || !rcCreateHeightfield(&context, *solid, config.width, config.height, config.bmin, config.bmax,
                                     config.cs, config.ch)) {
    Fail("height field");
  }
  // Triangles start as unwalkable and only those facing up within the slope limit are marked.
  // Steep ones are still rasterised, so they go on blocking the space they fill.
  std::vector<unsigned char> areas(static_cast<std::size_t>(triangleCount), 0);
  rcMarkWalkableTriangles(&context, config.walkableSlopeAngle, vertices.data(), vertexCount, triangles.data(),
                          triangleCount, areas.data());
  if (!rcRasterizeTriangles(&context, vertices.data(), vertexCount, triangles.data(), areas.data(),
                            triangleCount, *solid, config.walkableClimb)) {
    Fail("rasterising");
  }
  // Goes first because it makes spans walkable again, such as low kerbs within climbing height.
  // Run last, it could bring back spans that the ledge and headroom filters had taken out.
  rcFilterLowHangingWalkableObstacles(&context, config.walkableClimb, *solid);
  rcFilterLedgeSpans(&context, config.walkableHeight, config.walkableClimb, *solid);
  rcFilterWalkableLowHeightSpans(&context, config.walkableHeight, *solid);

  Owned<rcCompactHeightfield> compact(rcAllocCompactHeightfield());
  if (!compact ||
      !rcBuildCompactHeightfield(&context, config.walkableHeight, config.walkableClimb, *solid, *compact))
    Fail("compact height field");
  solid.reset();
  // Has to come before the regions: with the edges pulled in by the agent's radius, queries can
  // treat the agent as a point.
  if (!rcErodeWalkableArea(&context, config.walkableRadius, *compact)) Fail("eroding");
  // rcBuildRegions grows its regions from this field. Its border of 0 fits a single tile without
  // neighbours.
  if (!rcBuildDistanceField(&context, *compact)) Fail("distance field");
  if (!rcBuildRegions(&context, *compact, 0, config.minRegionArea, config.mergeRegionArea)) Fail("regions");

  Owned<rcContourSet> contours(rcAllocContourSet());
  if (!contours ||
      !rcBuildContours(&context, *compact, config.maxSimplificationError, config.maxEdgeLen, *contours))
    Fail("contours");
  Owned<rcPolyMesh> polys(rcAllocPolyMesh());
  if (!polys || !rcBuildPolyMesh(&context, *contours, config.maxVertsPerPoly, *polys)) Fail("polygons");
  Owned<rcPolyMeshDetail> detail(rcAllocPolyMeshDetail());
  // Samples heights from the compact field, which therefore has to live until here.
  if (!detail || !rcBuildPolyMeshDetail(&context, *polys, *compact, config.detailSampleDist,
                                        config.detailSampleMaxError, *detail)) {
    Fail("detail mesh");
  }
  // The steps above succeed with no polygons at all, for instance when each surface is too narrow
  // for the radius, so this is tested separately.
  if (polys->npolys == 0) Fail("no surface is walkable for an agent of this size");
  for (int i = 0; i < polys->npolys; ++i) {
    if (polys->areas[i] == RC_WALKABLE_AREA) polys->flags[i] = kWalkFlag;
  }

  // Holds only pointers into `polys` and `detail`, which have to outlive dtCreateNavMeshData. The
  // zeroed rest means no off-mesh connections, as NavMesh::Load demands. Agent sizes are in world
  // units here, not cells.
  dtNavMeshCreateParams params{};
  params.verts = polys->verts;
  params.vertCount = polys->nverts;
  params.polys = polys->polys;
  params.polyAreas = polys->areas;
  params.polyFlags = polys->flags;
  params.polyCount = polys->npolys;
  params.nvp = polys->nvp;
  params.detailMeshes = detail->meshes;
  params.detailVerts = detail->verts;
  params.detailVertsCount = detail->nverts;
  params.detailTris = detail->tris;
  params.detailTriCount = detail->ntris;
  params.walkableHeight = settings.agentHeight;
  params.walkableRadius = settings.agentRadius;
  params.walkableClimb = settings.agentMaxClimb;
  rcVcopy(params.bmin, polys->bmin);
  rcVcopy(params.bmax, polys->bmax);
  params.cs = config.cs;
  params.ch = config.ch;
  params.buildBvTree = true;
  unsigned char* data = nullptr;
  int size = 0;
  if (!dtCreateNavMeshData(&params, &data, &size)) Fail("navigation data");

  std::vector<std::uint8_t> out(kNavMeshHeaderSize + static_cast<std::size_t>(size));
  std::memcpy(out.data(), kNavMeshMagic, 4);
  const std::uint32_t version = kNavMeshVersion;
  // Lowest byte first, matching how NavMesh::Load puts the version together.
  for (int i = 0; i < 4; ++i) out[4 + i] = static_cast<std::uint8_t>(version >> (8 * i));
  std::memcpy(out.data() + kNavMeshHeaderSize, data, static_cast<std::size_t>(size));
  // Detour allocated the tile, so its own function frees it once it is copied.
  dtFree(data);
  return out;
}

}  // namespace Engine::Nav

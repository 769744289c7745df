/*
 * Keeps one Detour mesh and its query object in a function-local static and answers point, path
 * and ray queries on it. Load checks the stored bytes, builds a complete new mesh beside the
 * current one and swaps it in last, so a Load that throws leaves the old mesh in use. A query
 * first finds the polygon of its starting point through Nearest and hands that to Detour; without
 * a mesh it returns before that. Points reach Detour as the address of their x, which relies on
 * glm::vec3 being three floats in a row.
 */
#include "engine/nav/NavMesh.h"

#include <cfloat>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include <recastnavigation/DetourAlloc.h>
#include <recastnavigation/DetourNavMesh.h>
#include <recastnavigation/DetourNavMeshQuery.h>
#include <glm/geometric.hpp>
#include <glm/vec2.hpp>

#include "engine/Errors.h"
#include "engine/nav/NavMeshFormat.h"

namespace Engine::Nav {

namespace {

// Upper limit on the polygons of a path or ray, and the size of the corner buffers. A longer path
// is cut short by findPath, so its last polygon is not the target's and CalculatePath returns
// none.
constexpr int kMaxPolys = 512;
// Nodes one search may use. If they run out before the target is reached, Detour gives a partial
// path, which CalculatePath turns down.
constexpr int kMaxNodes = 4096;
// How far from the mesh (horizontally, vertically) a query point may lie and still be taken as on it.
constexpr float kOnMeshExtents[3] = {0.05f, 1.0f, 0.05f};
// Horizontal slack for a path's target, tighter than the lookup box: a target 0.03 beyond the
// mesh's edge is found by Nearest yet refused by CalculatePath, while a start that far out is
// accepted.
constexpr float kTargetTolerance = 1e-3f;

struct MeshDeleter {
  void operator()(dtNavMesh* mesh) const { dtFreeNavMesh(mesh); }
  void operator()(dtNavMeshQuery* query) const { dtFreeNavMeshQuery(query); }
};

// The query keeps a pointer to the mesh, so `query` is declared after `mesh` and is therefore
// destroyed before it.
struct LoadedMesh {
  std::unique_ptr<dtNavMesh, MeshDeleter> mesh;
  std::unique_ptr<dtNavMeshQuery, MeshDeleter> query;
  // A default filter accepts a polygon only if at least one of its flag bits is set, so the bake
  // has to flag what agents may walk on.
  dtQueryFilter filter;
};

std::unique_ptr<LoadedMesh>& Current() {
  static std::unique_ptr<LoadedMesh> current;
  return current;
}

// The polygon under `point` and the nearest point on it, within `extents`.
bool Nearest(const LoadedMesh& loaded, const glm::vec3& point, const float* extents, dtPolyRef& ref,
             glm::vec3& nearest) {
  ref = 0;
  // The call also succeeds when the box holds no polygon and then leaves `ref` at 0, hence both
  // tests below. `nearest` has a meaning only when this returns true.
  const dtStatus status = loaded.query->findNearestPoly(&point.x, extents, &loaded.filter, &ref, &nearest.x);
  return dtStatusSucceed(status) && ref != 0;
}

constexpr std::size_t Align4(std::size_t size) {
  // Rounds up to a multiple of four: 13 becomes 16, 12 stays 12.
  return (size + 3) & ~std::size_t{3};
}

// Detour trusts its tile data: a cut-off or altered tile would make it read out of bounds. A stored mesh is
// outside input, so its header, its layout and every index in it are checked first.
bool IsSoundTile(const unsigned char* data, std::size_t size) {
  if (size < sizeof(dtMeshHeader)) return false;
  dtMeshHeader header;
  // Copied out rather than cast, since the bytes come with no promise of alignment; the arrays
  // below are copied for the same reason.
  std::memcpy(&header, data, sizeof header);
  if (header.magic != DT_NAVMESH_MAGIC || header.version != DT_NAVMESH_VERSION) return false;
  const int counts[] = {header.polyCount,       header.vertCount,       header.maxLinkCount,
                        header.detailMeshCount, header.detailVertCount, header.detailTriCount,
                        header.bvNodeCount,     header.offMeshConCount};
  // The cap of 16777216 per count keeps the products and sums of the layout below far from
  // overflowing a 64-bit size_t.
  for (const int count : counts) {
    if (count < 0 || count > (1 << 24)) return false;
  }
  // Counts are checked non-negative above; indices from the data are unsigned and must not pass through int.
  const auto n = [](auto count) { return static_cast<std::size_t>(count); };
  // Each part starts where the one before it ends, padded to four bytes, in the order Detour lays
  // out a tile. Swapping two lines here would make the later checks read other bytes than Detour
  // does.
  const std::size_t vertsAt = Align4(sizeof(dtMeshHeader));
  const std::size_t polysAt = vertsAt + Align4(sizeof(float) * 3 * n(header.vertCount));
  const std::size_t linksAt = polysAt + Align4(sizeof(dtPoly) * n(header.polyCount));
  const std::size_t detailMeshesAt = linksAt + Align4(sizeof(dtLink) * n(header.maxLinkCount));
  const std::size_t detailVertsAt = detailMeshesAt + Align4(sizeof(dtPolyDetail) * n(header.detailMeshCount));
  const std::size_t detailTrisAt = detailVertsAt + Align4(sizeof(float) * 3 * n(header.detailVertCount));
  const std::size_t bvAt = detailTrisAt + Align4(4 * n(header.detailTriCount));
  const std::size_t offMeshAt = bvAt + Align4(sizeof(dtBVNode) * n(header.bvNodeCount));
  const std::size_t end = offMeshAt + Align4(sizeof(dtOffMeshConnection) * n(header.offMeshConCount));
  // With no off-mesh connections, ground polygons fill the whole array, so the off-mesh base
  // equals the polygon count. One detail mesh per polygon lets the loop below look up detail i for
  // polygon i.
  if (end > size || header.offMeshConCount != 0 || header.offMeshBase != header.polyCount ||
      header.detailMeshCount != header.polyCount) {
    return false;
  }

  // Vertices: finite and inside the tile's bounds.
  if (header.vertCount < 3 || header.polyCount < 1) return false;
  std::vector<float> verts(3 * n(header.vertCount));
  std::memcpy(verts.data(), data + vertsAt, sizeof(float) * verts.size());
  for (std::size_t v = 0; v < verts.size(); ++v) {
    // `v % 3` picks the axis of the flattened coordinate. The slack is one unit plus a thousandth
    // of the extent: bounds from 0 to 100 accept -1.1 to 101.1.
    const float slack = 1.0f + 1e-3f * std::fabs(header.bmax[v % 3] - header.bmin[v % 3]);
    if (!std::isfinite(verts[v]) || verts[v] < header.bmin[v % 3] - slack ||
        verts[v] > header.bmax[v % 3] + slack) {
      return false;
    }
  }
  std::vector<dtPoly> polys(n(header.polyCount));
  std::memcpy(polys.data(), data + polysAt, sizeof(dtPoly) * polys.size());
  // This pass covers all polygons before the next one starts, because that one follows neighbour
  // links and reads the vertex counts and indices of polygons further on in the array.
  for (int i = 0; i < header.polyCount; ++i) {
    const dtPoly& poly = polys[n(i)];
    // Only ground polygons: the baker makes no off-mesh connections, and queries would look for one.
    if (poly.vertCount < 3 || poly.vertCount > DT_VERTS_PER_POLYGON || poly.getType() != DT_POLYTYPE_GROUND) {
      return false;
    }
    for (int v = 0; v < poly.vertCount; ++v) {
      if (poly.verts[v] >= header.vertCount) return false;
      // A neighbour entry is 0 for a border edge, a polygon's index plus one for an inner edge, or
      // carries DT_EXT_LINK for a link to another tile. With 10 polygons, 10 is the last valid
      // entry, and polygon 4 may not name 5, which is itself.
      if ((poly.neis[v] & DT_EXT_LINK) == 0 && (poly.neis[v] > header.polyCount || poly.neis[v] == i + 1)) {
        return false;
      }
    }
  }
  for (int i = 0; i < header.polyCount; ++i) {
    const dtPoly& poly = polys[n(i)];
    // Convex, seen from above, and joined to each neighbour along one shared edge that the neighbour shares
    // back: walks across polygons (rays, paths) then always move on and end.
    float turn = 0.0f;
    for (int e = 0; e < poly.vertCount; ++e) {
      const float* a = &verts[3 * n(poly.verts[e])];
      const float* b = &verts[3 * n(poly.verts[(e + 1) % poly.vertCount])];
      const float* c = &verts[3 * n(poly.verts[(e + 2) % poly.vertCount])];
      // The cross product of two successive edges in the xz plane; its sign tells which way the
      // outline turns. The square (0,0), (1,0), (1,1), (0,1) gives 1 at each corner. A sign change
      // means a dent; zero, for corners in a line, is let through and leaves `turn` as it was.
      const float cross = (b[0] - a[0]) * (c[2] - b[2]) - (b[2] - a[2]) * (c[0] - b[0]);
      if (turn * cross < 0.0f) return false;
      if (cross != 0.0f) turn = cross;
      const unsigned short nei = poly.neis[e];
      if (nei == 0 || (nei & DT_EXT_LINK) != 0) continue;
      const dtPoly& other = polys[nei - 1u];
      // Both polygons wind the same way, so the neighbour runs the shared edge backwards: an edge
      // from vertex 4 to 7 here has to be one from 7 to 4 there, and that edge must name this
      // polygon.
      bool sharedBack = false;
      for (int f = 0; f < other.vertCount && !sharedBack; ++f) {
        sharedBack = other.neis[f] == i + 1 && other.verts[f] == poly.verts[(e + 1) % poly.vertCount] &&
                     other.verts[(f + 1) % other.vertCount] == poly.verts[e];
      }
      if (!sharedBack) return false;
    }
    // No corner turned at all: the vertices lie on one line and enclose no area.
    if (turn == 0.0f) return false;
    dtPolyDetail detail;
    std::memcpy(&detail, data + detailMeshesAt + sizeof(dtPolyDetail) * n(i), sizeof detail);
    // The sums are made in size_t, so a large base cannot wrap around and slip under the limit.
    if (n(detail.vertBase) + detail.vertCount > n(header.detailVertCount) ||
        n(detail.triBase) + detail.triCount > n(header.detailTriCount)) {
      return false;
    }
    // Closest points walk the polygon's boundary edges as its detail triangles mark them: a polygon needs
    // at least one.
    bool boundary = false;
    for (int t = 0; t < detail.triCount; ++t) {
      const unsigned char* tri = data + detailTrisAt + 4 * (n(detail.triBase) + n(t));
      for (int c = 0; c < 3; ++c) {
        // Detail triangles number the polygon's own vertices first and its extra detail vertices
        // after them: with 5 and 2 of these, 0 to 4 and 5 to 6 are valid and 7 is refused. The
        // fourth byte holds the edge flags.
        if (tri[c] >= poly.vertCount + detail.vertCount) return false;
        boundary = boundary || (dtGetDetailTriEdgeFlags(tri[3], c) & DT_DETAIL_EDGE_BOUNDARY) != 0;
      }
    }
    if (!boundary) return false;
  }
  // A tree walk that skips an inner node goes from i to i plus the escape distance. Node 3 with -4
  // goes to 7, which just ends the walk in a tree of 7 nodes but leaves one of 6. Subtracting in
  // 64 bits keeps the most negative value from overflowing.
  for (int i = 0; i < header.bvNodeCount; ++i) {
    dtBVNode node;
    std::memcpy(&node, data + bvAt + sizeof(dtBVNode) * n(i), sizeof node);
    // A leaf names a polygon; an inner node's escape index (-i) must stay inside the tree.
    if (node.i >= header.polyCount ||
        (node.i < 0 && std::int64_t{i} - std::int64_t{node.i} > std::int64_t{header.bvNodeCount})) {
      return false;
    }
  }
  return true;
}

}  // namespace

void NavMesh::Load(std::span<const std::uint8_t> bytes) {
  // A header with nothing after it is refused too, so the tile size below is at least 1.
  if (bytes.size() <= kNavMeshHeaderSize || std::memcmp(bytes.data(), kNavMeshMagic, 4) != 0) {
    throw ArgumentError("not a navigation mesh");
  }
  std::uint32_t version = 0;
  // Read as little-endian byte by byte, whatever the host's byte order: 01 00 00 00 gives 1.
  for (int i = 0; i < 4; ++i) version |= static_cast<std::uint32_t>(bytes[4 + i]) << (8 * i);
  if (version != kNavMeshVersion) throw ArgumentError("navigation mesh version " + std::to_string(version));

  const auto size = static_cast<int>(bytes.size() - kNavMeshHeaderSize);
  if (!IsSoundTile(bytes.data() + kNavMeshHeaderSize, static_cast<std::size_t>(size))) {
    throw ArgumentError("the navigation mesh's data is damaged");
  }
  // The tile gets its own copy, so the caller's bytes may go after Load. It comes from dtAlloc
  // because DT_TILE_FREE_DATA has Detour release it with its own function.
  auto* data = static_cast<unsigned char*>(dtAlloc(static_cast<std::size_t>(size), DT_ALLOC_PERM));
  std::memcpy(data, bytes.data() + kNavMeshHeaderSize, static_cast<std::size_t>(size));
  auto loaded = std::make_unique<LoadedMesh>();
  loaded->mesh.reset(dtAllocNavMesh());
  // The mesh owns `data` from here on, also when init fails.
  if (!loaded->mesh || dtStatusFailed(loaded->mesh->init(data, size, DT_TILE_FREE_DATA))) {
    throw ArgumentError("the navigation mesh's data is damaged");
  }
  loaded->query.reset(dtAllocNavMeshQuery());
  if (!loaded->query || dtStatusFailed(loaded->query->init(loaded->mesh.get(), kMaxNodes))) {
    throw ArgumentError("cannot query the navigation mesh");
  }
  Current() = std::move(loaded);
}

void NavMesh::Clear() {
  Current().reset();
}

bool NavMesh::IsLoaded() {
  return Current() != nullptr;
}

std::optional<glm::vec3> NavMesh::SamplePosition(const glm::vec3& point, float maxDistance) {
  const LoadedMesh* loaded = Current().get();
  if (loaded == nullptr) return std::nullopt;
  const float extents[3] = {maxDistance, maxDistance, maxDistance};
  dtPolyRef ref;
  glm::vec3 nearest;
  // The search box reaches beyond the sphere of radius `maxDistance`, so the distance is tested
  // again: with 1, a nearest point at an offset of (0.9, 0.9, 0) lies in the box but 1.27 away,
  // and gives none.
  if (!Nearest(*loaded, point, extents, ref, nearest) || glm::distance(nearest, point) > maxDistance) {
    return std::nullopt;
  }
  return nearest;
}

std::optional<std::vector<glm::vec3>> NavMesh::CalculatePath(const glm::vec3& from, const glm::vec3& to) {
  const LoadedMesh* loaded = Current().get();
  if (loaded == nullptr) return std::nullopt;
  dtPolyRef start, end;
  glm::vec3 startPoint, endPoint;
  if (!Nearest(*loaded, from, kOnMeshExtents, start, startPoint) ||
      !Nearest(*loaded, to, kOnMeshExtents, end, endPoint)) {
    return std::nullopt;
  }
  if (glm::distance(glm::vec2(endPoint.x, endPoint.z), glm::vec2(to.x, to.z)) > kTargetTolerance)
    return std::nullopt;
  dtPolyRef polys[kMaxPolys];
  int polyCount = 0;
  const dtStatus found = loaded->query->findPath(start, end, &startPoint.x, &endPoint.x, &loaded->filter,
                                                 polys, &polyCount, kMaxPolys);
  // Detour counts a path that only gets near the target as a success, marked partial. Comparing
  // the last polygon also catches a path cut off by the buffer.
  if (dtStatusFailed(found) || (found & DT_PARTIAL_RESULT) != 0 || polyCount == 0 ||
      polys[polyCount - 1] != end) {
    return std::nullopt;
  }
  float corners[kMaxPolys * 3];
  unsigned char flags[kMaxPolys];
  dtPolyRef cornerPolys[kMaxPolys];
  int cornerCount = 0;
  // Pulls the polygon corridor tight into the corners where the path bends, with the start and end
  // points included.
  if (dtStatusFailed(loaded->query->findStraightPath(&startPoint.x, &endPoint.x, polys, polyCount, corners,
                                                     flags, cornerPolys, &cornerCount, kMaxPolys))) {
    return std::nullopt;
  }
  std::vector<glm::vec3> path;
  path.reserve(static_cast<std::size_t>(cornerCount));
  // Three floats per corner: corner 2 is at 6, 7 and 8.
  for (int i = 0; i < cornerCount; ++i)
    path.emplace_back(corners[3 * i], corners[3 * i + 1], corners[3 * i + 2]);
  return path;
}

NavMeshHit NavMesh::Raycast(const glm::vec3& from, const glm::vec3& to) {
  const LoadedMesh* loaded = Current().get();
  NavMeshHit result;
  // Without a mesh, or with `from` off it, the default result comes back: no hit and a position at
  // the origin.
  if (loaded == nullptr) return result;
  dtPolyRef start;
  glm::vec3 startPoint;
  if (!Nearest(*loaded, from, kOnMeshExtents, start, startPoint)) return result;
  float t = 0.0f;
  float normal[3];
  dtPolyRef polys[kMaxPolys];
  int polyCount = 0;
  if (dtStatusFailed(loaded->query->raycast(start, &startPoint.x, &to.x, &loaded->filter, &t, normal, polys,
                                            &polyCount, kMaxPolys))) {
    return result;
  }
  // Detour sets t to FLT_MAX when the ray reaches its end, else to the fraction walked: from
  // (0,0,0) to (10,0,0) with t 0.4 stops at (4,0,0). The height is taken from the ray as well, not
  // from the mesh surface.
  result.hit = t != FLT_MAX;
  // Along the ray as asked for: a ray that cannot leave its start stops exactly there.
  result.position = result.hit ? from + (to - from) * t : to;
  return result;
}

}  // namespace Engine::Nav

#pragma once
// Bakes walkable triangle meshes into a navigation mesh (the stored form NavMesh::Load reads): the
// surfaces an agent of the given size can stand on, as convex polygons with their connections.
// Pure computation, any thread.
#include <cstdint>
#include <vector>

#include <glm/vec3.hpp>

namespace Engine::Nav {

struct WalkableMesh {
  std::vector<glm::vec3> vertices;  // world positions
  std::vector<int> triangles;       // three vertex indices per triangle, counter-clockwise seen from above
};

struct NavBuildSettings {
  float cellSize = 0.2f;     // horizontal voxel size
  float cellHeight = 0.1f;   // vertical voxel size
  float agentHeight = 2.0f;  // clearance an agent needs
  float agentRadius = 0.4f;  // kept away from walls
  float agentMaxClimb = 0.5f;
  float agentMaxSlope = 45.0f;  // degrees
};

// "HNAV", version 1, then the baked mesh. Raises ArgumentError when the meshes give no walkable surface.
std::vector<std::uint8_t> BakeNavMesh(const std::vector<WalkableMesh>& meshes,
                                      const NavBuildSettings& settings);

}  // namespace Engine::Nav

#pragma once
// The scene's navigation mesh and its queries. One mesh is loaded at a time (a level's baked mesh, read
// from a bundle's text asset); agents and queries use it. Without a mesh every query finds nothing.
// Main thread only.
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include <glm/vec3.hpp>

namespace Engine::Nav {

struct NavMeshHit {
  bool hit = false;          // the ray met the mesh's edge before its end
  glm::vec3 position{0.0f};  // where the ray stopped (its end when nothing was hit)
};

class NavMesh {
 public:
  // Replaces the loaded mesh with a stored one (NavMeshBuilder). Raises ArgumentError for bytes that are
  // not a navigation mesh.
  static void Load(std::span<const std::uint8_t> bytes);
  static void Clear();
  static bool IsLoaded();

  // The nearest point of the mesh within `maxDistance` of `point`, or none.
  static std::optional<glm::vec3> SamplePosition(const glm::vec3& point, float maxDistance);
  // The corners of the straight path from `from` to `to` (both ends included), or none when `to` cannot
  // be reached on the mesh (off the mesh, or on a part not connected to `from`).
  static std::optional<std::vector<glm::vec3>> CalculatePath(const glm::vec3& from, const glm::vec3& to);
  // Walks the mesh surface from `from` straight towards `to` and stops at the first edge of the mesh.
  static NavMeshHit Raycast(const glm::vec3& from, const glm::vec3& to);
};

}  // namespace Engine::Nav

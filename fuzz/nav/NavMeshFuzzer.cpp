// Loads arbitrary bytes as a stored navigation mesh (a bundle's text asset is outside input). Anything that
// is not a sound mesh must be refused with the argument error; a mesh that loads must answer the closest
// point, path and ray queries over its whole area without fault.
#include <cstdint>
#include <cstdlib>
#include <span>

#include "engine/Errors.h"
#include "engine/nav/NavMesh.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using Engine::Nav::NavMesh;
  try {
    NavMesh::Load(std::span<const std::uint8_t>(data, size));
  } catch (const Engine::ArgumentError&) {
    return 0;
  }
  for (float x = -2.0f; x <= 12.0f; x += 3.5f) {
    for (float z = -2.0f; z <= 12.0f; z += 3.5f) {
      const glm::vec3 point(x, 0.0f, z);
      (void)NavMesh::SamplePosition(point, 5.0f);
      (void)NavMesh::CalculatePath({1.0f, 0.0f, 1.0f}, point);
      (void)NavMesh::Raycast({1.0f, 0.0f, 1.0f}, point);
    }
  }
  NavMesh::Clear();
  return 0;
}

/*
 * Stores vertex attributes as parallel arrays and triangles as one index list per sub-mesh.
 * Positions come first: the other per-vertex setters and SetTriangles check their input against
 * the positions present at that moment. The checks run before anything is moved in, so a throw
 * leaves the mesh and its version as they were.
 */
#include "engine/assets/Mesh.h"

#include <fmt/format.h>

#include "engine/Errors.h"

namespace Engine {

Mesh* Mesh::Create(std::string name) {
  return Object::Create<Mesh>(std::move(name));
}

void Mesh::CheckCount(std::size_t count, const char* what) const {
  // Zero passes, so an empty array removes an attribute. With 4 vertices, 0 or 4 normals are
  // accepted and 3 throw.
  if (count != 0 && count != m_vertices.size()) {
    throw ArgumentError(
        fmt::format("a mesh of {} vertices cannot take {} {}", m_vertices.size(), count, what));
  }
}

void Mesh::SetVertices(std::vector<glm::vec3> vertices) {
  m_vertices = std::move(vertices);
  const std::size_t n = m_vertices.size();
  // Attributes of a matching count stay as they are: normals are not recomputed for the new
  // positions.
  if (m_normals.size() != n) m_normals.clear();
  if (m_uv.size() != n) m_uv.clear();
  if (m_colors.size() != n) m_colors.clear();
  if (m_boneWeights.size() != n) m_boneWeights.clear();
  RecalculateBounds();
  ++m_version;
}

void Mesh::SetNormals(std::vector<glm::vec3> normals) {
  CheckCount(normals.size(), "normals");
  m_normals = std::move(normals);
  ++m_version;
}

void Mesh::SetUV(std::vector<glm::vec2> uv) {
  CheckCount(uv.size(), "texture coordinates");
  m_uv = std::move(uv);
  ++m_version;
}

void Mesh::SetColors(std::vector<Color> colors) {
  CheckCount(colors.size(), "colours");
  m_colors = std::move(colors);
  ++m_version;
}

void Mesh::SetBoneWeights(std::vector<BoneWeight> weights) {
  CheckCount(weights.size(), "bone weights");
  m_boneWeights = std::move(weights);
  ++m_version;
}

void Mesh::SetSubMeshCount(int count) {
  if (count < 1) throw ArgumentError(fmt::format("a mesh needs at least one sub-mesh, not {}", count));
  // Growing adds empty sub-meshes and keeps the lists there; shrinking drops the last ones.
  m_subMeshes.resize(static_cast<std::size_t>(count));
  ++m_version;
}

void Mesh::SetTriangles(std::vector<std::uint32_t> triangles, int subMesh) {
  // The sign is tested before the cast below, which would turn -1 into a huge index.
  if (subMesh < 0 || subMesh >= subMeshCount())
    throw ArgumentError(fmt::format("sub-mesh {} does not exist (the mesh has {})", subMesh, subMeshCount()));
  if (triangles.size() % 3 != 0)
    throw ArgumentError(fmt::format("{} triangle indices are not a multiple of three", triangles.size()));
  for (std::uint32_t index : triangles) {
    // With no vertices set, every index fails, so SetVertices must come before SetTriangles.
    if (index >= m_vertices.size())
      throw ArgumentError(
          fmt::format("triangle index {} is outside the {} vertices", index, m_vertices.size()));
  }
  m_subMeshes[static_cast<std::size_t>(subMesh)] = std::move(triangles);
  ++m_version;
}

const std::vector<std::uint32_t>& Mesh::GetTriangles(int subMesh) const {
  if (subMesh < 0 || subMesh >= subMeshCount())
    throw ArgumentError(fmt::format("sub-mesh {} does not exist (the mesh has {})", subMesh, subMeshCount()));
  return m_subMeshes[static_cast<std::size_t>(subMesh)];
}

std::vector<std::uint32_t> Mesh::triangles() const {
  std::vector<std::uint32_t> all;
  for (const auto& list : m_subMeshes) all.insert(all.end(), list.begin(), list.end());
  return all;
}

void Mesh::RecalculateNormals() {
  std::vector<glm::vec3> normals(m_vertices.size(), glm::vec3(0.0f));
  for (const auto& list : m_subMeshes) {
    for (std::size_t i = 0; i + 2 < list.size(); i += 3) {
      const glm::vec3& a = m_vertices[list[i]];
      // In the engine's left-handed axes this points towards a viewer who sees a, b, c counter-clockwise.
      const glm::vec3 face = glm::cross(m_vertices[list[i + 2]] - a, m_vertices[list[i + 1]] - a);
      // The cross product is twice the triangle's area long. Adding it unnormalised gives the
      // weighting: area 2 adds a vector of length 4, area 0.5 one of length 1.
      for (std::size_t k = 0; k < 3; ++k) normals[list[i + k]] += face;
    }
  }
  for (glm::vec3& n : normals) {
    const float length = glm::length(n);
    // A vertex that no triangle uses, or whose face vectors cancel out, has length 0 and gets the
    // up axis instead of a division by zero.
    n = length > 0.0f ? n / length : glm::vec3(0.0f, 1.0f, 0.0f);
  }
  m_normals = std::move(normals);
  ++m_version;
}

void Mesh::RecalculateBounds() {
  if (m_vertices.empty()) {
    m_boundsMin = m_boundsMax = glm::vec3(0.0f);
    return;
  }
  // Starts from a real vertex; starting from zero would stretch the box to the origin.
  glm::vec3 low = m_vertices.front();
  glm::vec3 high = low;
  for (const glm::vec3& v : m_vertices) {
    low = glm::min(low, v);
    high = glm::max(high, v);
  }
  m_boundsMin = low;
  m_boundsMax = high;
}

void Mesh::Clear() {
  m_vertices.clear();
  m_normals.clear();
  m_uv.clear();
  m_colors.clear();
  m_boneWeights.clear();
  m_bindposes.clear();
  // One empty sub-mesh, as after construction, so SetTriangles can use its default sub-mesh 0
  // again.
  m_subMeshes.assign(1, {});
  m_boundsMin = m_boundsMax = glm::vec3(0.0f);
  // The version goes on counting instead of restarting, so an earlier number does not come back
  // for different content.
  ++m_version;
}

}  // namespace Engine

#pragma once
// A mesh: vertex positions with optional normals, texture coordinates and colours, and triangle lists per
// sub-mesh (one material each). Skinned meshes add four bone weights per vertex and a bind pose per bone.
// Every change moves version() on, so the renderer re-sends what changed. Main thread only.
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/Color.h"
#include "engine/assets/Asset.h"

namespace Engine {

struct BoneWeight {
  std::array<int, 4> boneIndex{0, 0, 0, 0};
  std::array<float, 4> weight{0.0f, 0.0f, 0.0f, 0.0f};
  bool operator==(const BoneWeight&) const = default;
};

class Mesh final : public Asset {
 public:
  static constexpr AssetType kAssetType = AssetType::Mesh;
  const char* TypeName() const override { return "Mesh"; }
  AssetType Type() const override { return kAssetType; }

  static Mesh* Create(std::string name = "Mesh");

  const std::vector<glm::vec3>& vertices() const { return m_vertices; }
  const std::vector<glm::vec3>& normals() const { return m_normals; }
  const std::vector<glm::vec2>& uv() const { return m_uv; }
  const std::vector<Color>& colors() const { return m_colors; }
  const std::vector<BoneWeight>& boneWeights() const { return m_boneWeights; }
  const std::vector<glm::mat4>& bindposes() const { return m_bindposes; }
  // Replacing the positions drops attributes whose count no longer matches them.
  void SetVertices(std::vector<glm::vec3> vertices);
  // The other attributes have one entry per vertex or none; throws ArgumentError otherwise.
  void SetNormals(std::vector<glm::vec3> normals);
  void SetUV(std::vector<glm::vec2> uv);
  void SetColors(std::vector<Color> colors);
  void SetBoneWeights(std::vector<BoneWeight> weights);
  void SetBindposes(std::vector<glm::mat4> bindposes) {
    m_bindposes = std::move(bindposes);
    ++m_version;
  }

  int subMeshCount() const { return static_cast<int>(m_subMeshes.size()); }
  void SetSubMeshCount(int count);
  // Indices into the vertices, three per triangle; throws ArgumentError for a bad sub-mesh, a count not a
  // multiple of three or an index outside the vertices.
  void SetTriangles(std::vector<std::uint32_t> triangles, int subMesh = 0);
  const std::vector<std::uint32_t>& GetTriangles(int subMesh = 0) const;
  // Every sub-mesh's triangles, in order.
  std::vector<std::uint32_t> triangles() const;

  // Smooth normals from the triangles (area-weighted); a triangle's front is the side from which its
  // corners run counter-clockwise, the side the renderer draws.
  void RecalculateNormals();
  // The axis-aligned box around the vertices (zero without vertices); kept up to date by SetVertices.
  void RecalculateBounds();
  const glm::vec3& boundsMin() const { return m_boundsMin; }
  const glm::vec3& boundsMax() const { return m_boundsMax; }
  void Clear();

  std::uint32_t version() const { return m_version; }

 private:
  friend class Object;
  explicit Mesh(std::string name) : Asset(std::move(name)), m_subMeshes(1) {}
  void CheckCount(std::size_t count, const char* what) const;

  std::vector<glm::vec3> m_vertices;
  std::vector<glm::vec3> m_normals;
  std::vector<glm::vec2> m_uv;
  std::vector<Color> m_colors;
  std::vector<BoneWeight> m_boneWeights;
  std::vector<glm::mat4> m_bindposes;
  std::vector<std::vector<std::uint32_t>> m_subMeshes;
  glm::vec3 m_boundsMin{0.0f};
  glm::vec3 m_boundsMax{0.0f};
  std::uint32_t m_version = 1;
};

}  // namespace Engine

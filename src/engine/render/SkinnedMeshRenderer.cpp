/*
 * Deforms the vertices on the CPU and draws them through a second mesh that the renderer keeps.
 * Drawing submesh 0 runs Skin, which fills m_skinned with world-space positions, and rebuilds the
 * second mesh from it. The other submeshes reuse that result, so submesh 0 must be drawn before
 * them.
 */
#include "engine/render/SkinnedMeshRenderer.h"

#include "engine/render/DrawList.h"

namespace Engine {

SkinnedMeshRenderer::~SkinnedMeshRenderer() {
  if (Mesh* deformed = m_deformed.Get()) Object::Destroy(deformed);
}

int SkinnedMeshRenderer::ItemCount() const {
  const Mesh* mesh = m_mesh.Get();
  return mesh != nullptr ? mesh->subMeshCount() : 0;
}

void SkinnedMeshRenderer::Skin() {
  const Mesh* mesh = m_mesh.Get();
  m_skinned.clear();
  if (mesh == nullptr) return;
  const glm::mat4 own = GetTransform()->LocalToWorldMatrix();
  const auto& bindposes = mesh->bindposes();
  // Resizing keeps matrices from earlier calls, so slots without a bone may be stale; `present`
  // keeps them from being read.
  m_palette.resize(bindposes.size());
  std::vector<bool> present(bindposes.size(), false);
  for (std::size_t b = 0; b < bindposes.size(); ++b) {
    const Transform* bone = b < bones.size() ? bones[b].Get() : nullptr;
    present[b] = bone != nullptr;
    if (bone != nullptr) m_palette[b] = bone->LocalToWorldMatrix() * bindposes[b];
  }
  const auto& vertices = mesh->vertices();
  const auto& weights = mesh->boneWeights();
  m_skinned.resize(vertices.size());
  for (std::size_t i = 0; i < vertices.size(); ++i) {
    const glm::vec4 v(vertices[i], 1.0f);
    if (weights.empty()) {
      m_skinned[i] = glm::vec3(own * v);
      continue;
    }
    glm::vec4 sum(0.0f);
    float total = 0.0f;
    bool complete = true;
    for (int k = 0; k < 4; ++k) {
      const float w = weights[i].weight[static_cast<std::size_t>(k)];
      if (w == 0.0f) continue;
      const auto bone = static_cast<std::size_t>(weights[i].boneIndex[static_cast<std::size_t>(k)]);
      if (bone >= present.size() || !present[bone]) {
        // One missing bone discards the whole sum, so the vertex follows the renderer's transform
        // instead of being partly skinned.
        complete = false;
        break;
      }
      sum += w * (m_palette[bone] * v);
      total += w;
    }
    // Dividing by the total makes up for weights that do not add up to 1: weights 0.5 and 0.3 are
    // divided by 0.8. A total of 0 takes the renderer's transform, which also avoids dividing by
    // zero.
    m_skinned[i] = complete && total > 0.0f ? glm::vec3(sum) / total : glm::vec3(own * v);
  }
}

void SkinnedMeshRenderer::Draw(const RenderItem& item, const glm::mat4& viewProjection, DrawList& /*batch*/) {
  const Mesh* mesh = m_mesh.Get();
  if (mesh == nullptr) return;
  if (item.subMesh == 0) Skin();
  Mesh* deformed = m_deformed.Get();
  if (deformed == nullptr) {
    deformed = Mesh::Create(mesh->GetName() + " (Skinned)");
    m_deformed = deformed;
  }
  if (item.subMesh == 0) {
    deformed->Clear();
    deformed->SetVertices(m_skinned);
    deformed->SetUV(mesh->uv());
    deformed->SetColors(mesh->colors());
    deformed->SetNormals(mesh->normals());
    deformed->SetSubMeshCount(mesh->subMeshCount());
    for (int s = 0; s < mesh->subMeshCount(); ++s) deformed->SetTriangles(mesh->GetTriangles(s), s);
  }
  // The vertices are already in world space, hence the identity matrix.
  Draw::DrawMesh(*deformed, item.subMesh, glm::mat4(1.0f), *item.material, viewProjection);
}

}  // namespace Engine

/*
 * Keeps the list of live renderers and turns each one's materials into the items that a camera
 * sorts and draws. Collect pairs ItemCount() with the material slots, and Draw later receives
 * those items one by one. Renderers and mesh filters refer to shared assets until material() or
 * mesh() is called, which swaps in a private copy.
 */
#include "engine/render/Renderer.h"

#include <algorithm>

#include "engine/GameObject.h"
#include "engine/render/Camera.h"
#include "engine/render/DrawList.h"

namespace Engine {

namespace {
std::vector<Renderer*>& Registry() {
  static std::vector<Renderer*> renderers;
  return renderers;
}

Mesh* CopyMesh(const Mesh& source) {
  Mesh* copy = Mesh::Create(source.GetName() + " Instance");
  copy->SetVertices(source.vertices());
  copy->SetNormals(source.normals());
  copy->SetUV(source.uv());
  copy->SetColors(source.colors());
  copy->SetBoneWeights(source.boneWeights());
  copy->SetBindposes(source.bindposes());
  // The count is set first so that each sub-mesh exists before its triangles are assigned.
  copy->SetSubMeshCount(source.subMeshCount());
  for (int i = 0; i < source.subMeshCount(); ++i) copy->SetTriangles(source.GetTriangles(i), i);
  return copy;
}
}  // namespace

Renderer::Renderer() {
  Registry().push_back(this);
}

Renderer::~Renderer() {
  auto& renderers = Registry();
  // erase() shifts the rest down and so keeps creation order.
  renderers.erase(std::find(renderers.begin(), renderers.end(), this));
}

const std::vector<Renderer*>& Renderer::All() {
  return Registry();
}

Material* Renderer::sharedMaterial() const {
  return m_materials.empty() ? nullptr : m_materials.front().Get();
}

// Replaces the first slot alone; materials for further sub-meshes stay as they are.
void Renderer::SetSharedMaterial(Material* material) {
  if (m_materials.empty()) {
    m_materials.emplace_back(material);
  } else {
    m_materials.front() = material;
  }
}

void Renderer::SetSharedMaterials(std::vector<Material*> materials) {
  m_materials.assign(materials.begin(), materials.end());
}

Material* Renderer::material() {
  Material* shared = sharedMaterial();
  // The copy is reused only while it is still in the first slot. If another material was set
  // since, that one is copied anew.
  if (Material* own = m_instance.Get(); own != nullptr && own == shared) return own;
  if (shared == nullptr) return nullptr;
  Material* copy = Material::Create(*shared);
  copy->SetName(shared->GetName() + " (Instance)");
  m_instance = copy;
  SetSharedMaterial(copy);
  return copy;
}

void Renderer::Collect(const Camera& camera, std::vector<RenderItem>& items) {
  // The shorter side wins: a mesh of three sub-meshes with two materials yields items 0 and 1, and
  // the third is not drawn.
  const int count = std::min(ItemCount(), static_cast<int>(m_materials.size()));
  if (count <= 0) return;
  const glm::vec3 eye = camera.GetTransform()->GetPosition();
  // Measured to the object's origin, so all its sub-meshes share one distance.
  const float distance = glm::distance(eye, GetTransform()->GetPosition());
  for (int i = 0; i < count; ++i) {
    Material* material = m_materials[static_cast<std::size_t>(i)].Get();
    // An empty slot is skipped, but later items keep their own sub-mesh index.
    if (material == nullptr) continue;
    items.push_back(RenderItem{this, material, i, material->renderQueue(), sortingOrder, distance});
  }
}

Mesh* MeshFilter::mesh() {
  Mesh* shared = m_mesh.Get();
  // With no mesh the flag stays false, so a mesh assigned later is still copied.
  if (shared == nullptr || m_ownCopy) return shared;
  m_mesh = CopyMesh(*shared);
  m_ownCopy = true;
  return m_mesh.Get();
}

int MeshRenderer::ItemCount() const {
  const MeshFilter* filter = GetGameObject()->GetComponent<MeshFilter>();
  const Mesh* mesh = filter != nullptr ? filter->sharedMesh() : nullptr;
  // Zero makes Collect add nothing for an object without a filter or mesh.
  return mesh != nullptr ? mesh->subMeshCount() : 0;
}

void MeshRenderer::Draw(const RenderItem& item, const glm::mat4& viewProjection, DrawList& /*batch*/) {
  const MeshFilter* filter = GetGameObject()->GetComponent<MeshFilter>();
  if (filter == nullptr || filter->sharedMesh() == nullptr) return;
  Draw::DrawMesh(*filter->sharedMesh(), item.subMesh, GetTransform()->LocalToWorldMatrix(), *item.material,
                 viewProjection);
}

}  // namespace Engine

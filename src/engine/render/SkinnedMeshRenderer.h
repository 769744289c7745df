#pragma once
// Draws a mesh deformed by bones: linear blend skinning on the CPU each drawn frame. A vertex moves with
// the sum over its four bone weights of weight * (bone's local-to-world * bind pose of that bone), so with
// the bones in their bind poses the mesh appears as authored, in world space. Vertices whose weights name a
// missing bone, and meshes without weights, follow the renderer's own transform. Main thread only.
#include <vector>

#include "engine/Object.h"
#include "engine/Transform.h"
#include "engine/render/Renderer.h"

namespace Engine {

class SkinnedMeshRenderer final : public Renderer {
 public:
  const char* TypeName() const override { return "SkinnedMeshRenderer"; }
  ~SkinnedMeshRenderer() override;

  Mesh* sharedMesh() const { return m_mesh.Get(); }
  void SetSharedMesh(Mesh* mesh) { m_mesh = mesh; }
  // One transform per bind pose of the mesh.
  std::vector<Handle<Transform>> bones;
  Handle<Transform> rootBone;

  // The skinned positions of the last draw (world space), for tests and picking.
  const std::vector<glm::vec3>& skinnedVertices() const { return m_skinned; }
  // Recomputes skinnedVertices from the current bones.
  void Skin();

  void Draw(const RenderItem& item, const glm::mat4& viewProjection, DrawList& batch) override;

 protected:
  int ItemCount() const override;

 private:
  friend class Object;
  SkinnedMeshRenderer() = default;

  AssetPtr<Mesh> m_mesh;
  std::vector<glm::vec3> m_skinned;
  std::vector<glm::mat4> m_palette;
  Handle<Mesh> m_deformed;  // the skinned copy sent to the GPU
};

}  // namespace Engine

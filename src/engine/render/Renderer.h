#pragma once
// Renderers: the components cameras draw.
//
// A renderer draws with its materials (one per sub-mesh); its queue is its material's render queue.
// Cameras draw queues below 2500 first (opaque, grouped by material), then the rest back to front by
// sortingOrder and then distance (transparent). Renderers that produce quads (sprites, particles) share
// draw calls with their neighbours in that order when material and texture match. Main thread only.
#include <vector>

#include <glm/glm.hpp>

#include "engine/Component.h"
#include "engine/assets/Asset.h"
#include "engine/assets/Material.h"
#include "engine/assets/Mesh.h"

namespace Engine {

class Camera;
class DrawList;

// What one renderer contributes for one camera: a material and either a sub-mesh or batched quads.
struct RenderItem {
  class Renderer* renderer = nullptr;
  Material* material = nullptr;
  int subMesh = 0;
  int queue = 2000;
  int sortingOrder = 0;
  float distance = 0.0f;
};

class Renderer : public Behaviour {
 public:
  const char* TypeName() const override { return "Renderer"; }
  ~Renderer() override;

  Material* sharedMaterial() const;
  void SetSharedMaterial(Material* material);
  const std::vector<AssetPtr<Material>>& sharedMaterials() const { return m_materials; }
  void SetSharedMaterials(std::vector<Material*> materials);
  // The renderer's own copy of its first material, made on first use, so changes stay with this renderer.
  Material* material();

  int sortingOrder = 0;
  int sortingLayerID = 0;

  // Adds this renderer's items for the camera (one per sub-mesh or one for its quads).
  virtual void Collect(const Camera& camera, std::vector<RenderItem>& items);
  // Draws an item: sub-meshes directly, quads into the batch (drawn when the batch is flushed).
  virtual void Draw(const RenderItem& item, const glm::mat4& viewProjection, DrawList& batch) = 0;
  // True for renderers whose items go into the batch.
  virtual bool Batches() const { return false; }

  // Every live renderer, in creation order (the render pass walks it).
  static const std::vector<Renderer*>& All();

 protected:
  Renderer();
  virtual int ItemCount() const { return 1; }

 private:
  std::vector<AssetPtr<Material>> m_materials;
  AssetPtr<Material> m_instance;
};

class MeshFilter final : public Component {
 public:
  const char* TypeName() const override { return "MeshFilter"; }
  Mesh* sharedMesh() const { return m_mesh.Get(); }
  void SetSharedMesh(Mesh* mesh) { m_mesh = mesh; }
  // The filter's own copy of its mesh, made on first use.
  Mesh* mesh();

 private:
  friend class Object;
  MeshFilter() = default;
  AssetPtr<Mesh> m_mesh;
  bool m_ownCopy = false;
};

class MeshRenderer final : public Renderer {
 public:
  const char* TypeName() const override { return "MeshRenderer"; }
  void Draw(const RenderItem& item, const glm::mat4& viewProjection, DrawList& batch) override;

 protected:
  int ItemCount() const override;

 private:
  friend class Object;
  MeshRenderer() = default;
};

}  // namespace Engine

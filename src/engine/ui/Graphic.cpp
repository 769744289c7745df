#include "engine/ui/Graphic.h"

#include "engine/assets/Material.h"
#include "engine/ui/Canvas.h"

namespace Engine::UI {

void Graphic::SetColor(const Color& color) {
  if (color == m_color) return;
  m_color = color;
  SetVerticesDirty();
}

Material* Graphic::material() const {
  return m_material.Get();
}

void Graphic::SetMaterial(Material* material) {
  m_material = Handle<Material>(material);
}

Canvas* Graphic::canvas() const {
  return Canvas::Of(GetTransform());
}

bool Graphic::UpdateMesh() {
  const RectTransform* rect = rectTransform();
  const std::uint64_t rectVersion = rect != nullptr ? rect->Version() : 0;
  if (!m_verticesDirty && rectVersion == m_rectVersion && !NeedsRegeneration()) return false;
  m_verticesDirty = false;
  m_rectVersion = rectVersion;
  m_mesh.Clear();
  OnPopulateMesh(m_mesh);
  ModifyMesh(m_mesh);
  ++m_meshVersion;
  return true;
}

void Graphic::OnPopulateMesh(UIMesh& mesh) {
  const RectTransform* rect = rectTransform();
  if (rect == nullptr) return;
  const Rect r = rect->rect();
  mesh.AddRect(r.min(), r.max(), PackColor(m_color));
}

bool Graphic::Raycast(glm::vec2) const {
  return true;
}

}  // namespace Engine::UI

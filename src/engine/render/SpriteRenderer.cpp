/*
 * Turns a sprite into one quad with world-space corners and adds it to the batch instead of
 * drawing it directly. Collect leaves out renderers without a sprite or texture, and Draw relies
 * on that because it uses both unchecked.
 */
#include "engine/render/SpriteRenderer.h"

#include "engine/GameObject.h"
#include "engine/render/DrawList.h"

namespace Engine {

namespace {
Material* DefaultSpriteMaterial() {
  // The handle goes empty once the material is destroyed, and the next call then makes a new one.
  static Handle<Material> material;
  if (Material* live = material.Get()) return live;
  Material* made = Material::Create(Shader::Find("Sprites/Default"));
  made->SetName("Sprites-Default");
  material = made;
  return made;
}
}  // namespace

SpriteRenderer::SpriteRenderer() {
  SetSharedMaterial(DefaultSpriteMaterial());
}

void SpriteRenderer::Collect(const Camera& camera, std::vector<RenderItem>& items) {
  const Sprite* s = m_sprite.Get();
  if (s == nullptr || s->texture() == nullptr) return;
  Renderer::Collect(camera, items);
}

void SpriteRenderer::Draw(const RenderItem& item, const glm::mat4& /*viewProjection*/, DrawList& batch) {
  const Sprite* s = m_sprite.Get();
  const Texture2D* texture = s->texture();
  const Rect& r = s->rect();
  // A size of zero or less falls back to 100, so the divisions stay valid. A 200 by 100 rectangle
  // at 100 pixels per unit with pivot (0.5, 0.5) spans -1 to 1 across and -0.5 to 0.5 up.
  const float ppu = s->pixelsPerUnit() > 0.0f ? s->pixelsPerUnit() : 100.0f;
  const float left = -s->pivot().x * r.width / ppu;
  const float bottom = -s->pivot().y * r.height / ppu;
  const float right = left + r.width / ppu;
  const float top = bottom + r.height / ppu;
  const auto tw = static_cast<float>(texture->width());
  const auto th = static_cast<float>(texture->height());
  float u0 = r.x / tw, u1 = (r.x + r.width) / tw;
  float v0 = r.y / th, v1 = (r.y + r.height) / th;
  // Flipping swaps texture coordinates only, so the quad keeps its place, pivot and corner order.
  if (flipX) std::swap(u0, u1);
  if (flipY) std::swap(v0, v1);
  const glm::mat4 world = GetTransform()->LocalToWorldMatrix();
  const Color32 tint = ToColor32(color);
  const glm::vec3 normal = glm::normalize(glm::vec3(world * glm::vec4(0, 0, -1, 0)));
  Vertex corners[4];
  const glm::vec2 local[4] = {{left, bottom}, {right, bottom}, {right, top}, {left, top}};
  const glm::vec2 uv[4] = {{u0, v0}, {u1, v0}, {u1, v1}, {u0, v1}};
  for (int i = 0; i < 4; ++i) {
    corners[i].position = glm::vec3(world * glm::vec4(local[i], 0.0f, 1.0f));
    corners[i].normal = normal;
    corners[i].uv = uv[i];
    corners[i].color = tint;
  }
  batch.AddQuad(corners, item.material, texture);
}

}  // namespace Engine

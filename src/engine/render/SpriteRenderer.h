#pragma once
// Draws a sprite as one quad in the object's plane: the sprite's rectangle scaled by its pixels per unit,
// placed so that its pivot sits on the object's position, tinted by `color`. Quads of sprite renderers that
// share material and texture and follow each other in the draw order share one draw call. The default
// material uses the built-in "Sprites/Default" shader (alpha-blended, drawn in the transparent queue).
// Main thread only.
#include "engine/Color.h"
#include "engine/assets/Texture2D.h"
#include "engine/render/Renderer.h"

namespace Engine {

class SpriteRenderer final : public Renderer {
 public:
  const char* TypeName() const override { return "SpriteRenderer"; }

  Sprite* sprite() const { return m_sprite.Get(); }
  void SetSprite(Sprite* sprite) { m_sprite = sprite; }
  Color color = Color::White();
  bool flipX = false;
  bool flipY = false;

  void Collect(const Camera& camera, std::vector<RenderItem>& items) override;
  void Draw(const RenderItem& item, const glm::mat4& viewProjection, DrawList& batch) override;
  bool Batches() const override { return true; }

 private:
  friend class Object;
  SpriteRenderer();
  AssetPtr<Sprite> m_sprite;
};

}  // namespace Engine

#pragma once
// Images.
//   Image     a sprite (or plain colour without one) in its rectangle: Simple stretches it (preserveAspect
//             keeps its proportions, centred); Sliced keeps the sprite's 9-slice borders at their pixel size
//             (times pixelsPerUnitMultiplier's inverse) and stretches the middle; Filled shows fillAmount of
//             it, horizontally, vertically (from fillOrigin 0: left/bottom, 1: right/top) or radially around
//             the centre (Radial360, from the top, clockwise when fillClockwise).
//             alphaHitTestMinimumThreshold above 0 lets pointer events through where the sprite is more
//             transparent than that.
//   RawImage  a texture (any, a render texture too) with a UV rectangle.
// Main thread only.
#include "engine/assets/Texture2D.h"
#include "engine/ui/Graphic.h"

namespace Engine::UI {

class Image : public Graphic {
 public:
  enum class Type { Simple = 0, Sliced = 1, Tiled = 2, Filled = 3 };
  enum class FillMethod { Horizontal = 0, Vertical = 1, Radial90 = 2, Radial180 = 3, Radial360 = 4 };

  const char* TypeName() const override { return "Image"; }

  Sprite* sprite() const { return m_sprite.Get(); }
  void SetSprite(Sprite* sprite);
  Type type() const { return m_type; }
  void SetType(Type type);
  bool preserveAspect() const { return m_preserveAspect; }
  void SetPreserveAspect(bool value);
  FillMethod fillMethod() const { return m_fillMethod; }
  void SetFillMethod(FillMethod method);
  float fillAmount() const { return m_fillAmount; }
  void SetFillAmount(float amount);
  int fillOrigin() const { return m_fillOrigin; }
  void SetFillOrigin(int origin);
  bool fillClockwise() const { return m_fillClockwise; }
  void SetFillClockwise(bool value);
  float pixelsPerUnitMultiplier = 1.0f;
  float alphaHitTestMinimumThreshold = 0.0f;

  Texture* mainTexture() const override;
  bool Raycast(glm::vec2 screenPoint) const override;
  // Sizes the rectangle to the sprite's pixel size.
  void SetNativeSize();

 protected:
  void OnPopulateMesh(UIMesh& mesh) override;

 private:
  void SimpleMesh(UIMesh& mesh, const Rect& r, glm::vec2 uvMin, glm::vec2 uvMax, std::uint32_t color) const;
  void SlicedMesh(UIMesh& mesh, const Rect& r, glm::vec2 uvMin, glm::vec2 uvMax, std::uint32_t color) const;
  void FilledMesh(UIMesh& mesh, const Rect& r, glm::vec2 uvMin, glm::vec2 uvMax, std::uint32_t color) const;

  AssetPtr<Sprite> m_sprite;
  Type m_type = Type::Simple;
  bool m_preserveAspect = false;
  FillMethod m_fillMethod = FillMethod::Radial360;
  float m_fillAmount = 1.0f;
  int m_fillOrigin = 0;
  bool m_fillClockwise = true;
};

class RawImage : public Graphic {
 public:
  const char* TypeName() const override { return "RawImage"; }

  Texture* texture() const { return m_texture.Get(); }
  void SetTexture(Texture* texture);
  const Rect& uvRect() const { return m_uvRect; }
  void SetUVRect(const Rect& rect);
  Texture* mainTexture() const override { return m_texture.Get(); }

 protected:
  void OnPopulateMesh(UIMesh& mesh) override;

 private:
  AssetPtr<Texture> m_texture;
  Rect m_uvRect{0.0f, 0.0f, 1.0f, 1.0f};
};

}  // namespace Engine::UI

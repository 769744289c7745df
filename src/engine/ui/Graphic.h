#pragma once
// The base of every visible UI element: a colour, a material and texture to draw with, whether pointer
// raycasts may hit it, and its mesh (UIMesh).
//
// The mesh is generated lazily: SetVerticesDirty (any change of what the graphic shows) or a change of its
// rectangle marks it, and the UI's layout step regenerates it once before the frame renders, through
// OnPopulateMesh and then ModifyMesh. Its canvas then batches it in hierarchy order; `depth` is its place in
// that order (-1 when it was not drawn: disabled, culled by a mask or by its canvas renderer, or outside any
// canvas).
//
// CrossFadeColor moves the canvas renderer's colour (not `color`) to a target over a duration of the engine
// clock; the layout step evaluates the fade once per frame, so a frame shows the colour at its start time.
// Main thread only.
#include <cstdint>

#include "engine/Color.h"
#include "engine/Component.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UIMesh.h"

namespace Engine {
class Canvas;
class CanvasRenderer;
class Material;
class Texture;
}  // namespace Engine

namespace Engine::UI {

class Graphic : public Behaviour {
 public:
  const char* TypeName() const override { return "Graphic"; }

  const Color& color() const { return m_color; }
  void SetColor(const Color& color);
  bool raycastTarget = true;

  // The texture the graphic samples (white when null).
  virtual Texture* mainTexture() const { return nullptr; }
  // The material it draws with (the built-in UI material when null).
  Material* material() const;
  void SetMaterial(Material* material);

  RectTransform* rectTransform() const { return dynamic_cast<RectTransform*>(GetTransform()); }
  Canvas* canvas() const;
  // The canvas renderer on the same object, made on the first call.
  CanvasRenderer* canvasRenderer();
  // The canvas renderer when there is one (no new component).
  CanvasRenderer* FindCanvasRenderer() const;

  // Fades the canvas renderer's colour from its current value to `target` over `duration` seconds (at once
  // when 0 or less) of scaled or unscaled time; without `useAlpha` the alpha stays. A new fade replaces a
  // running one, starting from the colour shown now.
  void CrossFadeColor(const Color& target, float duration, bool ignoreTimeScale, bool useAlpha);
  // Advances a running fade to the current frame's time (the layout step calls it).
  void StepColorFade();
  int depth() const { return m_depth; }

  // Virtual so that a graphic can refresh what its mesh is made from along with the mark.
  virtual void SetVerticesDirty() { m_verticesDirty = true; }
  bool IsVerticesDirty() const { return m_verticesDirty; }
  // Regenerates the mesh when it is dirty or the rectangle changed; true when it did.
  bool UpdateMesh();
  const UIMesh& mesh() const { return m_mesh; }
  // Bumped by every regeneration (the canvas re-batches on a change).
  std::uint64_t MeshVersion() const { return m_meshVersion; }

  // Whether a pointer at `screenPoint` that is inside the rectangle hits the graphic (an image may refuse
  // its transparent parts); true by default.
  virtual bool Raycast(glm::vec2 screenPoint) const;

  void OnEnable() override { SetVerticesDirty(); }

 protected:
  Graphic() = default;
  // Fills `mesh` (cleared) in the element's own space; the default is the rectangle in the colour.
  virtual void OnPopulateMesh(UIMesh& mesh);
  // Rewrites the generated mesh; nothing by default.
  virtual void ModifyMesh(UIMesh& /*mesh*/) {}
  // Whether the mesh is stale for a reason of the graphic's own (a text whose glyphs moved).
  virtual bool NeedsRegeneration() const { return false; }

 private:
  friend class CanvasBatcher;
  struct ColorFade {
    Color from;
    Color to;
    double start = 0.0;
    float duration = 0.0f;
    bool ignoreTimeScale = true;
    bool running = false;
  };
  Color m_color = Color::White();
  mutable Handle<CanvasRenderer> m_canvasRenderer;
  ColorFade m_fade;
  Handle<Material> m_material;
  UIMesh m_mesh;
  bool m_verticesDirty = true;
  std::uint64_t m_rectVersion = 0;
  std::uint64_t m_meshVersion = 0;
  int m_depth = -1;
};

}  // namespace Engine::UI

#pragma once
// What a canvas draws of one graphic on the same object: a colour that multiplies the graphic's vertex
// colours when the canvas batches it (the selectables' tint transitions write it, so a tint changes the batch
// but never regenerates the graphic's mesh), and `cull`, which leaves the graphic out of drawing and of
// pointer raycasts. A graphic makes its canvas renderer on first use (Graphic::canvasRenderer); without one
// the graphic draws as if it had a white one. Main thread only.
#include "engine/Color.h"
#include "engine/Component.h"

namespace Engine {

class CanvasRenderer final : public Component {
 public:
  const char* TypeName() const override { return "CanvasRenderer"; }

  const Color& GetColor() const { return m_color; }
  void SetColor(const Color& color) { m_color = color; }
  float GetAlpha() const { return m_color.a; }
  void SetAlpha(float alpha) { m_color.a = alpha; }
  bool cull = false;
  // The graphic's place in its canvas's draw order in the last layout step; -1 when it was not drawn.
  int absoluteDepth() const;

 private:
  friend class Object;
  CanvasRenderer() = default;
  Color m_color = Color::White();
};

}  // namespace Engine

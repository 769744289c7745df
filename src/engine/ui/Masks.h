#pragma once
// Masks limit what their descendants show and where they take pointer events.
//   RectMask2D  clips the descendants' graphics to its rectangle (a scissor rectangle when drawn); a graphic
//               wholly outside is culled and is not hit.
//   Mask        the graphic on the same object is drawn into the stencil, and the descendants show only
//               where it was drawn: in its shape, not its rectangle (an image's transparent texels are
//               not drawn), inside every mask above it (showMaskGraphic: whether the mask graphic itself
//               is visible); pointer events reach the descendants only inside its rectangle.
// Main thread only.
#include "engine/Component.h"

namespace Engine::UI {

class RectMask2D final : public Behaviour {
 public:
  const char* TypeName() const override { return "RectMask2D"; }

 private:
  friend class Object;
  RectMask2D() = default;
};

class Mask final : public Behaviour {
 public:
  const char* TypeName() const override { return "Mask"; }
  bool showMaskGraphic = true;

 private:
  friend class Object;
  Mask() = default;
};

}  // namespace Engine::UI

#pragma once
// Sets the scale factor of the root canvas on its object, once per frame before layout:
//   ConstantPixelSize     scaleFactor as set;
//   ScaleWithScreenSize   against referenceResolution: MatchWidthOrHeight blends the width and height
//                         ratios logarithmically by matchWidthOrHeight (0 width, 1 height), Expand takes the
//                         smaller ratio (the reference area fits inside the screen), Shrink the larger;
//   ConstantPhysicalSize  the screen's dpi (fallbackScreenDPI when unknown) over defaultSpriteDPI.
// Main thread only.
#include <glm/vec2.hpp>

#include "engine/Component.h"

namespace Engine::UI {

class CanvasScaler final : public Behaviour {
 public:
  enum class ScaleMode { ConstantPixelSize = 0, ScaleWithScreenSize = 1, ConstantPhysicalSize = 2 };
  enum class ScreenMatchMode { MatchWidthOrHeight = 0, Expand = 1, Shrink = 2 };

  const char* TypeName() const override { return "CanvasScaler"; }

  ScaleMode uiScaleMode = ScaleMode::ConstantPixelSize;
  float scaleFactor = 1.0f;
  glm::vec2 referenceResolution{800.0f, 600.0f};
  ScreenMatchMode screenMatchMode = ScreenMatchMode::MatchWidthOrHeight;
  float matchWidthOrHeight = 0.0f;
  float fallbackScreenDPI = 96.0f;
  float defaultSpriteDPI = 96.0f;

  // The factor for a screen of that size and dpi.
  float ComputeScaleFactor(glm::vec2 screen, float dpi) const;
  // Applies the factor to the canvas on this object (the layout step).
  void Apply();

 private:
  friend class Object;
  CanvasScaler() = default;
};

}  // namespace Engine::UI

/*
 * Works out a canvas scale factor from the screen's size or dpi and hands it to the root canvas on
 * the same object. Unusable reference values give a factor of 1.
 */
#include "engine/ui/CanvasScaler.h"

#include <algorithm>
#include <cmath>

#include "engine/Application.h"
#include "engine/GameObject.h"
#include "engine/ui/Canvas.h"

namespace Engine::UI {

float CanvasScaler::ComputeScaleFactor(glm::vec2 screen, float dpi) const {
  switch (uiScaleMode) {
    case ScaleMode::ConstantPixelSize:
      return scaleFactor;
    case ScaleMode::ScaleWithScreenSize: {
      if (referenceResolution.x <= 0.0f || referenceResolution.y <= 0.0f) return 1.0f;
      const glm::vec2 ratio = screen / referenceResolution;
      switch (screenMatchMode) {
        case ScreenMatchMode::MatchWidthOrHeight: {
          const float weight = std::clamp(matchWidthOrHeight, 0.0f, 1.0f);
          // Blending logarithms lets opposite ratios cancel out: 1600x300 against 800x600 gives 2
          // and 0.5, which at weight 0.5 make 1, where a plain average would make 1.25.
          return std::exp2(std::log2(ratio.x) * (1.0f - weight) + std::log2(ratio.y) * weight);
        }
        case ScreenMatchMode::Expand:
          return std::min(ratio.x, ratio.y);
        case ScreenMatchMode::Shrink:
          return std::max(ratio.x, ratio.y);
      }
      return 1.0f;
    }
    case ScaleMode::ConstantPhysicalSize: {
      const float screenDpi = dpi > 0.0f ? dpi : fallbackScreenDPI;
      return defaultSpriteDPI > 0.0f ? screenDpi / defaultSpriteDPI : 1.0f;
    }
  }
  return 1.0f;
}

void CanvasScaler::Apply() {
  Canvas* canvas = GetGameObject()->GetComponent<Canvas>();
  // Nested and world-space canvases keep the scale factor they have.
  if (canvas == nullptr || !canvas->isRootCanvas() || canvas->renderMode() == CanvasRenderMode::WorldSpace)
    return;
  canvas->SetScaleFactor(ComputeScaleFactor(
      glm::vec2(static_cast<float>(Screen::width()), static_cast<float>(Screen::height())), Screen::dpi()));
}

}  // namespace Engine::UI

/*
 * Resizes an image to cover its canvas. OnAwake looks up both transforms and OnStart, which relies
 * on them, does the resize once.
 */
#include "widgets/UIImageScaler.h"

#include <algorithm>

#include "engine/ui/Canvas.h"

namespace HarlGame {

void UIImageScaler::OnAwake() {
  auto* rect = dynamic_cast<Engine::RectTransform*>(GetTransform());
  m_rectTransform = Engine::Handle<Engine::RectTransform>(rect);
  // The search starts at the parent, so a canvas on the image's own object is not considered.
  Engine::Canvas* canvas = rect != nullptr ? Engine::Canvas::Of(rect->GetParent()) : nullptr;
  m_canvasTransform =
      Engine::Handle<Engine::RectTransform>(canvas != nullptr ? canvas->rectTransform() : nullptr);
}

void UIImageScaler::OnStart() {
  Engine::RectTransform* rect = m_rectTransform.Get();
  Engine::RectTransform* canvas = m_canvasTransform.Get();
  if (rect == nullptr || canvas == nullptr) return;
  const Engine::Rect own = rect->rect();
  const Engine::Rect whole = canvas->rect();
  // Keeps the divisions below away from zero.
  if (own.width <= 0.0f || own.height <= 0.0f) return;
  // A 100x50 image under a 200x200 canvas has ratios 2 and 4; the larger gives 400x200, which
  // covers both sides.
  const float scale = std::max(whole.width / own.width, whole.height / own.height);
  rect->SetSizeWithCurrentAnchors(Engine::RectTransform::Axis::Horizontal, own.width * scale);
  rect->SetSizeWithCurrentAnchors(Engine::RectTransform::Axis::Vertical, own.height * scale);
}

}  // namespace HarlGame

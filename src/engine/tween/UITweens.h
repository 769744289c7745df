#pragma once
// Shortcut tweens of UI values: a rectangle's anchored position and size, a graphic's colour and alpha.
// Like the transform shortcuts, each has its object as target. Main thread only.
#include <memory>

#include <glm/glm.hpp>

#include "engine/Color.h"
#include "engine/tween/Tweener.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"

namespace Engine::Tweening {

std::shared_ptr<Tweener<glm::vec2>> AnchorPos(RectTransform* rect, const glm::vec2& end, float duration,
                                              bool snapping = false);
// Axis 0 is x, 1 is y.
std::shared_ptr<Tweener<glm::vec2>> AnchorPosAxis(RectTransform* rect, int axis, float end, float duration,
                                                  bool snapping = false);
std::shared_ptr<Tweener<glm::vec2>> SizeDelta(RectTransform* rect, const glm::vec2& end, float duration,
                                              bool snapping = false);
std::shared_ptr<Tweener<Color>> ColorOf(UI::Graphic* graphic, const Color& end, float duration);
std::shared_ptr<Tweener<float>> Fade(UI::Graphic* graphic, float endAlpha, float duration);

}  // namespace Engine::Tweening

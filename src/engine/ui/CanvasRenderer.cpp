/*
 * Looks the depth up in the graphic on the same object; nothing is stored here.
 */
#include "engine/ui/CanvasRenderer.h"

#include "engine/GameObject.h"
#include "engine/ui/Graphic.h"

namespace Engine {

int CanvasRenderer::absoluteDepth() const {
  const auto* graphic = GetGameObject()->GetComponent<UI::Graphic>();
  return graphic != nullptr ? graphic->depth() : -1;
}

}  // namespace Engine

#pragma once
// Finds the graphics of its canvas under a screen point: every graphic drawn in the last layout step that
// is a raycast target, whose rectangle holds the point, inside every clip rectangle and stencil mask above
// it, and that accepts the point itself (Graphic::Raycast). Hits come out on top first. Main thread only.
#include <vector>

#include "engine/Component.h"
#include "engine/ui/EventData.h"

namespace Engine {
class Canvas;
}

namespace Engine::UI {

class GraphicRaycaster final : public Behaviour {
 public:
  const char* TypeName() const override { return "GraphicRaycaster"; }

  // Appends the hits at `screenPoint` to `results`.
  void Raycast(glm::vec2 screenPoint, std::vector<EventSystems::RaycastResult>& results) const;
  Canvas* canvas() const;

  // The enabled raycasters of active objects.
  static std::vector<GraphicRaycaster*> All();

  void OnEnable() override;
  void OnDisable() override;

 private:
  friend class Object;
  GraphicRaycaster() = default;
};

}  // namespace Engine::UI

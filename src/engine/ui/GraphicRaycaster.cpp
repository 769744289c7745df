/*
 * Finds the graphics of one canvas that lie under a screen point. Raycast walks the canvas's draw
 * entries from the last drawn to the first, so its hits come front to back, and puts each graphic
 * through plane, rectangle, clip and mask tests before the graphic's own. It uses the entries as
 * last batched, so a graphic without one cannot be hit. Raycasters enter a shared list when
 * enabled and leave it when disabled; All reads that list.
 */
#include "engine/ui/GraphicRaycaster.h"

#include <algorithm>
#include <cmath>

#include <glm/glm.hpp>

#include "engine/GameObject.h"
#include "engine/render/Camera.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Masks.h"
#include "engine/ui/RectTransformUtility.h"

namespace Engine::UI {

namespace {

std::vector<Handle<GraphicRaycaster>>& Registry() {
  static std::vector<Handle<GraphicRaycaster>> raycasters;
  return raycasters;
}

// Inside every stencil mask above the graphic (clip rectangles are checked from the batch).
bool InsideMasks(const Graphic& graphic, glm::vec2 point) {
  // Starts at the parent, so a mask on the graphic's own object does not limit the graphic itself.
  // Disabled masks are ignored.
  for (Transform* t = graphic.GetTransform()->GetParent(); t != nullptr; t = t->GetParent()) {
    auto* rect = dynamic_cast<RectTransform*>(t);
    const Mask* mask = t->GetGameObject()->GetComponent<Mask>();
    if (rect != nullptr && mask != nullptr && mask->IsActiveAndEnabled() &&
        !RectTransformUtility::RectangleContainsScreenPoint(*rect, point,
                                                            RectTransformUtility::EventCameraOf(rect))) {
      return false;
    }
  }
  return true;
}

}  // namespace

Canvas* GraphicRaycaster::canvas() const {
  return GetGameObject()->GetComponent<Canvas>();
}

// Appends to the results without clearing them, so one list can gather the hits of several
// canvases.
void GraphicRaycaster::Raycast(glm::vec2 screenPoint,
                               std::vector<EventSystems::RaycastResult>& results) const {
  const Canvas* own = canvas();
  if (own == nullptr || !own->IsActiveAndEnabled()) return;
  const auto& entries = own->drawEntries();
  const Camera* camera = own->EventCamera();
  // Without a camera, world and screen coordinates coincide, so the ray starts at the point and
  // runs along z.
  glm::vec3 origin(screenPoint, 0.0f);
  glm::vec3 direction(0.0f, 0.0f, 1.0f);
  if (camera != nullptr) {
    const Ray ray = camera->ScreenPointToRay(glm::vec3(screenPoint, 0.0f));
    origin = ray.origin;
    direction = ray.direction;
  }
  for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
    const Graphic* graphic = it->graphic.Get();
    if (it->restoresStencil || graphic == nullptr || !graphic->raycastTarget ||
        !graphic->IsActiveAndEnabled())
      continue;
    const RectTransform* rect = graphic->rectTransform();
    if (rect == nullptr) continue;
    // The pointer's ray against the graphic's plane, placed where the last layout step batched it.
    const glm::vec3 planePoint(it->toWorld[3]);
    // The third column is the plane's z axis; normalising removes its scale.
    const glm::vec3 normal = glm::normalize(glm::vec3(it->toWorld[2]));
    const float facing = glm::dot(normal, direction);
    // The ray runs almost parallel to the plane, and the division below would blow up.
    if (std::abs(facing) < 1e-6f) continue;
    // For a plane at z = 5 and a ray from z = 0 along z, the factor is 5 / 1. A normal facing the
    // other way flips both signs and gives the same point.
    const glm::vec3 world = origin + direction * (glm::dot(planePoint - origin, normal) / facing);
    // Going back to local space accounts for rotation and scale. With scale 2 and position 100,
    // world x = 180 becomes 40, inside a rectangle from -50 to 50.
    if (!rect->rect().Contains(glm::vec2(glm::inverse(it->toWorld) * glm::vec4(world, 1.0f)))) continue;
    // Clip rectangles are in world space, which is screen space for an overlay only.
    if (it->clipped && camera == nullptr && !it->clip.Contains(screenPoint)) continue;
    // Last because it climbs the ancestors and then calls a virtual test.
    if (!InsideMasks(*graphic, screenPoint) || !graphic->Raycast(screenPoint)) continue;
    EventSystems::RaycastResult hit;
    hit.gameObject = Handle<GameObject>(graphic->GetGameObject());
    hit.sortingOrder = own->sortingOrder();
    hit.depth = graphic->depth();
    hit.screenPosition = screenPoint;
    hit.worldPosition = world;
    results.push_back(hit);
  }
}

// The order is that of enabling, not of the canvases' sorting.
std::vector<GraphicRaycaster*> GraphicRaycaster::All() {
  std::vector<GraphicRaycaster*> result;
  for (const auto& handle : Registry()) {
    if (GraphicRaycaster* raycaster = handle.Get(); raycaster && raycaster->IsActiveAndEnabled())
      result.push_back(raycaster);
  }
  return result;
}

void GraphicRaycaster::OnEnable() {
  // Handles of destroyed raycasters are dropped here and in OnDisable, so they do not pile up.
  std::erase_if(Registry(), [](const Handle<GraphicRaycaster>& h) { return !h; });
  Registry().push_back(Handle<GraphicRaycaster>(this));
}

void GraphicRaycaster::OnDisable() {
  std::erase_if(Registry(), [this](const Handle<GraphicRaycaster>& h) { return !h || h.Get() == this; });
}

}  // namespace Engine::UI

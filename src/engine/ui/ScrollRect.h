#pragma once
// A scroll view: a content rectangle moved inside a viewport (its own rectangle when none is set) by
// dragging, the wheel, its scrollbars or code. Clamped keeps the content over the viewport; Elastic lets a
// drag pull it past an edge with growing resistance and springs it back within about `elasticity` seconds;
// Unrestricted lets it go anywhere. After a drag the content keeps moving with its velocity (inertia),
// slowing by decelerationRate per second. Every frame the content moved, onValueChanged reports the
// normalized position (0..1 per axis: 0 the left or bottom end, 1 the right or top end) and the scrollbars
// follow. The step runs in late update, on unscaled time. Main thread only.
#include "engine/Event.h"
#include "engine/ui/EventHandlers.h"
#include "engine/ui/RectTransform.h"

namespace Engine::UI {

class Scrollbar;

class ScrollRect : public Behaviour,
                   public EventSystems::IInitializePotentialDragHandler,
                   public EventSystems::IBeginDragHandler,
                   public EventSystems::IDragHandler,
                   public EventSystems::IEndDragHandler,
                   public EventSystems::IScrollHandler {
 public:
  enum class MovementType { Unrestricted = 0, Elastic = 1, Clamped = 2 };

  const char* TypeName() const override { return "ScrollRect"; }

  Handle<RectTransform> content;
  Handle<RectTransform> viewport;
  bool horizontal = true;
  bool vertical = true;
  MovementType movementType = MovementType::Elastic;
  float elasticity = 0.1f;
  bool inertia = true;
  float decelerationRate = 0.135f;
  float scrollSensitivity = 1.0f;
  glm::vec2 velocity{0.0f};
  Event<glm::vec2> onValueChanged;

  Scrollbar* horizontalScrollbar() const;
  void SetHorizontalScrollbar(Scrollbar* scrollbar);
  Scrollbar* verticalScrollbar() const;
  void SetVerticalScrollbar(Scrollbar* scrollbar);

  glm::vec2 normalizedPosition() const;
  void SetNormalizedPosition(glm::vec2 position);
  float horizontalNormalizedPosition() const { return normalizedPosition().x; }
  void SetHorizontalNormalizedPosition(float value);
  float verticalNormalizedPosition() const { return normalizedPosition().y; }
  void SetVerticalNormalizedPosition(float value);
  void StopMovement() { velocity = glm::vec2(0.0f); }

  void OnInitializePotentialDrag(EventSystems::PointerEventData& eventData) override;
  void OnBeginDrag(EventSystems::PointerEventData& eventData) override;
  void OnDrag(EventSystems::PointerEventData& eventData) override;
  void OnEndDrag(EventSystems::PointerEventData& eventData) override;
  void OnScroll(EventSystems::PointerEventData& eventData) override;
  void OnLateUpdate() override;

 private:
  struct Bounds {
    glm::vec2 min, max;
    glm::vec2 size() const { return max - min; }
  };
  RectTransform* ViewRect() const;
  Bounds ViewBounds() const;
  Bounds ContentBounds() const;  // in the viewport's space, grown to the view where it is smaller
  glm::vec2 CalculateOffset(glm::vec2 delta) const;
  void SetContentAnchoredPosition(glm::vec2 position);
  void SetNormalized(int axis, float value);
  void UpdateScrollbars();
  void Report();

  Handle<Scrollbar> m_horizontalScrollbar;
  Handle<Scrollbar> m_verticalScrollbar;
  bool m_dragging = false;
  glm::vec2 m_pointerStart{0.0f};
  glm::vec2 m_contentStart{0.0f};
  glm::vec2 m_previousPosition{0.0f};
  Bounds m_previousContent{};
  bool m_reported = false;
};

}  // namespace Engine::UI

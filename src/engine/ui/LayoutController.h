#pragma once
// A component that sizes or places UI elements from their content (layout groups, size fitters). The UI's
// layout step calls ApplyLayout on every enabled controller once per frame, children before parents, so a
// parent sizes itself from children that are already laid out. A controller writes only values that changed,
// so a steady layout leaves every rectangle's version alone. Main thread only.
#include "engine/Component.h"
#include "engine/ui/RectTransform.h"

namespace Engine::UI {

class LayoutController : public Behaviour {
 public:
  virtual void ApplyLayout() = 0;
  RectTransform* rectTransform() const { return dynamic_cast<RectTransform*>(GetTransform()); }

 protected:
  LayoutController() = default;
};

// What an element would like to be: the layout groups and fitters ask the elements for it. -1: no wish.
class LayoutElement {
 public:
  virtual ~LayoutElement() = default;
  virtual float preferredWidth() const = 0;
  virtual float preferredHeight() const = 0;
};

}  // namespace Engine::UI

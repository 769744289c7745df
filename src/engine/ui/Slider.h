#pragma once
// A slider: one value between 0 and 1 (a progress bar is a slider nobody drags). A value set outside the
// range is clamped to it; a NaN counts as 0. Main thread only.
#include "engine/Component.h"

namespace Engine::UI {

class Slider : public Behaviour {
 public:
  const char* TypeName() const override { return "Slider"; }

  float GetValue() const { return m_value; }
  void SetValue(float value);

 private:
  float m_value = 0.0f;
};

}  // namespace Engine::UI

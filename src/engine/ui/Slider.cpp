#include "engine/ui/Slider.h"

#include <algorithm>
#include <cmath>

namespace Engine::UI {

void Slider::SetValue(float value) {
  m_value = std::isnan(value) ? 0.0f : std::clamp(value, 0.0f, 1.0f);
}

}  // namespace Engine::UI

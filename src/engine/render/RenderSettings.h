#pragma once
// Scene-wide render settings, published to every shader as the globals _AmbientColor, _FogColor and
// _FogDensity (0 while fog is off) each drawn frame. Main thread only.
#include "engine/Color.h"

namespace Engine {

class RenderSettings {
 public:
  static inline Color ambientLight{0.2f, 0.2f, 0.2f, 1.0f};
  static inline bool fog = false;
  static inline Color fogColor{0.5f, 0.5f, 0.5f, 1.0f};
  static inline float fogDensity = 0.01f;

  static void Reset() {
    ambientLight = {0.2f, 0.2f, 0.2f, 1.0f};
    fog = false;
    fogColor = {0.5f, 0.5f, 0.5f, 1.0f};
    fogDensity = 0.01f;
  }
};

}  // namespace Engine

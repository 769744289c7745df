#pragma once
// Scales an image once, on its first frame, so that it covers the whole canvas above it while keeping its
// aspect ratio (a background that fills any screen shape): both sides grow by the larger of the canvas's
// width and height ratios to the image's. Without a canvas above it, it does nothing. Main thread only.
#include "engine/Component.h"
#include "engine/Object.h"
#include "engine/ui/RectTransform.h"

namespace HarlGame {

class UIImageScaler final : public Engine::Behaviour {
 public:
  const char* TypeName() const override { return "UIImageScaler"; }

  void OnAwake() override;
  void OnStart() override;

 private:
  friend class Engine::Object;
  UIImageScaler() = default;

  Engine::Handle<Engine::RectTransform> m_rectTransform;
  Engine::Handle<Engine::RectTransform> m_canvasTransform;
};

}  // namespace HarlGame

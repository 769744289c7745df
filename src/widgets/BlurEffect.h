#pragma once
// A blurred, darkened snapshot of what the scene camera and the UI camera show, in the raw image on the
// same object: a backdrop behind pop-up panels. The snapshot is taken on demand only (when the component is
// enabled, when it starts, and when a script asks), never per frame.
//
// The snapshot texture is half the image rectangle's size (each side truncated, then halved) with a 24-bit
// depth buffer, owned by the component and kept for later snapshots. A snapshot renders the cameras into a
// pooled texture of that size, then blurs it three times into the snapshot; one blur step draws its source
// into a pooled texture of half its size with the material's pass 0 (downsample), blurs across with pass 1
// and back with pass 2, and stretches the result into the destination. While the cameras render, the image
// is fully transparent so that it is not in its own snapshot; afterwards it shows in (gray, gray, gray, 1).
// Without a material the blur steps do nothing. Rendering must be on (a camera render needs it). Main thread
// only.
#include <glm/vec2.hpp>

#include "engine/Component.h"
#include "engine/Object.h"
#include "engine/assets/Material.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderTexture.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"

namespace HarlGame {

class BlurEffect final : public Engine::Behaviour {
 public:
  const char* TypeName() const override { return "BlurEffect"; }
  static constexpr int kDownsamplePass = 0;
  static constexpr int kFirstBlurPass = 1;
  static constexpr int kSecondBlurPass = 2;

  Engine::AssetPtr<Engine::Material> material;
  Engine::Handle<Engine::Camera> mainCamera;
  Engine::Handle<Engine::Camera> uiCamera;
  float gray = 0.5f;

  void StartRenderImage();
  // Destroys the snapshot texture (the component's destruction does too).
  void DestroySnapshot();

  Engine::RenderTexture* texture() const { return m_texture.Get(); }
  // The size of the pooled textures of the last blur step (zero before any).
  glm::ivec2 lastStepSize() const { return m_lastStepSize; }

  void OnAwake() override;
  void OnEnable() override { StartIfReady(); }
  void OnStart() override { StartIfReady(); }
  void OnDestroy() override { DestroySnapshot(); }

 private:
  friend class Engine::Object;
  BlurEffect() = default;

  void StartIfReady();
  void RenderCamera(Engine::Camera* camera, Engine::RenderTexture* target) const;
  void BlurStep(Engine::RenderTexture& source, Engine::RenderTexture& destination);

  Engine::Handle<Engine::UI::RawImage> m_image;
  Engine::AssetPtr<Engine::RenderTexture> m_texture;
  Engine::Handle<Engine::RectTransform> m_rectTransform;
  glm::ivec2 m_lastStepSize{0};
};

}  // namespace HarlGame

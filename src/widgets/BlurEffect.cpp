/*
 * Renders up to two cameras into a pooled texture and blurs the result into a texture that the raw
 * image shows. OnAwake finds the image and rectangle; OnEnable and OnStart then take a snapshot if
 * there is a material and at least one camera, a check that a direct call to StartRenderImage
 * skips.
 */
#include "widgets/BlurEffect.h"

#include "engine/GameObject.h"
#include "engine/render/Graphics.h"

namespace HarlGame {

void BlurEffect::OnAwake() {
  m_image = GetGameObject()->GetComponent<Engine::UI::RawImage>();
  m_rectTransform =
      Engine::Handle<Engine::RectTransform>(dynamic_cast<Engine::RectTransform*>(GetTransform()));
}

void BlurEffect::StartIfReady() {
  if (material && (mainCamera.Get() != nullptr || uiCamera.Get() != nullptr)) StartRenderImage();
}

void BlurEffect::StartRenderImage() {
  Engine::UI::RawImage* image = m_image.Get();
  // Sized from the rectangle on first use alone: a width of 801.9 truncates to 801 and gives 400.
  // A later resize has no effect until DestroySnapshot has run.
  if (!m_texture) {
    const Engine::RectTransform* rect = m_rectTransform.Get();
    const int width = rect != nullptr ? static_cast<int>(rect->rect().width) / 2 : 0;
    const int height = rect != nullptr ? static_cast<int>(rect->rect().height) / 2 : 0;
    m_texture = Engine::RenderTexture::Create(width, height, 24);
    if (image != nullptr) image->SetTexture(m_texture.Get());
  }
  Engine::RenderTexture& snapshot = *m_texture.Get();
  if (image != nullptr) image->SetColor(Engine::Color(0.0f, 0.0f, 0.0f, 0.0f));

  Engine::RenderTexture* source =
      Engine::RenderTexture::GetTemporary(snapshot.width(), snapshot.height(), 24);
  RenderCamera(mainCamera.Get(), source);
  RenderCamera(uiCamera.Get(), source);
  BlurStep(*source, snapshot);
  // Source and destination may be the same texture: a step reads its source only in the first blit
  // and writes its destination only in the last.
  BlurStep(snapshot, snapshot);
  BlurStep(snapshot, snapshot);
  Engine::RenderTexture::ReleaseTemporary(source);
  if (image != nullptr) image->SetColor(Engine::Color(gray, gray, gray, 1.0f));
}

void BlurEffect::RenderCamera(Engine::Camera* camera, Engine::RenderTexture* target) const {
  if (camera == nullptr) return;
  camera->SetTargetTexture(target);
  // The target is reset after a failed render too; otherwise the camera would go on drawing into
  // the pooled texture.
  try {
    camera->Render();
  } catch (...) {
    camera->SetTargetTexture(nullptr);
    throw;
  }
  camera->SetTargetTexture(nullptr);
}

void BlurEffect::BlurStep(Engine::RenderTexture& source, Engine::RenderTexture& destination) {
  const Engine::Material* blur = material.Get();
  if (blur == nullptr) return;
  const int width = source.width() >> 1;
  const int height = source.height() >> 1;
  Engine::RenderTexture* first = Engine::RenderTexture::GetTemporary(width, height, 0, source.format());
  first->SetFilterMode(Engine::FilterMode::Bilinear);
  Engine::Graphics::Blit(&source, first, blur, kDownsamplePass);
  Engine::RenderTexture* second = Engine::RenderTexture::GetTemporary(width, height, 0, source.format());
  Engine::Graphics::Blit(first, second, blur, kFirstBlurPass);
  first->DiscardContents();
  Engine::Graphics::Blit(second, first, blur, kSecondBlurPass);
  Engine::Graphics::Blit(first, &destination);
  Engine::RenderTexture::ReleaseTemporary(second);
  Engine::RenderTexture::ReleaseTemporary(first);
  m_lastStepSize = {width, height};
}

void BlurEffect::DestroySnapshot() {
  if (Engine::RenderTexture* texture = m_texture.Get()) {
    // Cleared first, so a second call finds nothing to destroy and the next snapshot makes a new
    // texture.
    m_texture = nullptr;
    Engine::Object::Destroy(texture);
  }
}

}  // namespace HarlGame

/*
 * Keeps an element's mesh current and runs timed colour fades on its canvas renderer. UpdateMesh
 * rebuilds only when the dirty flag, the rectangle's version or the subclass's own check asks for
 * it, then raises the mesh version. Fades run apart from this: CrossFadeColor records one and
 * StepColorFade applies it, leaving m_color and the mesh alone.
 */
#include "engine/ui/Graphic.h"

#include <typeinfo>

#include "engine/GameObject.h"
#include "engine/Time.h"
#include "engine/assets/Material.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasRenderer.h"

namespace Engine::UI {

void Graphic::SetColor(const Color& color) {
  if (color == m_color) return;
  m_color = color;
  // The colour is packed into the vertices, so a new one needs a new mesh.
  SetVerticesDirty();
}

Material* Graphic::material() const {
  return m_material.Get();
}

void Graphic::SetMaterial(Material* material) {
  m_material = Handle<Material>(material);
}

Canvas* Graphic::canvas() const {
  return Canvas::Of(GetTransform());
}

CanvasRenderer* Graphic::canvasRenderer() {
  if (CanvasRenderer* found = FindCanvasRenderer()) return found;
  m_canvasRenderer = Handle<CanvasRenderer>(GetGameObject()->AddComponent<CanvasRenderer>());
  return m_canvasRenderer.Get();
}

// Passes over a renderer that is waiting to be destroyed, so canvasRenderer() adds a fresh one
// instead of returning it.
CanvasRenderer* Graphic::FindCanvasRenderer() const {
  if (CanvasRenderer* cached = m_canvasRenderer.Get(); cached != nullptr && !cached->IsDestroyPending())
    return cached;
  // The layout step asks for every graphic every frame, mostly of objects without one: the final type is
  // compared exactly instead of cast.
  for (Component* component : GetGameObject()->Components()) {
    if (typeid(*component) == typeid(CanvasRenderer) && !component->IsDestroyPending()) {
      m_canvasRenderer = Handle<CanvasRenderer>(static_cast<CanvasRenderer*>(component));
      return m_canvasRenderer.Get();
    }
  }
  return nullptr;
}

namespace {
// A fade's start and its later steps must read the same clock, which is why the fade stores this
// flag.
double FadeClock(bool ignoreTimeScale) {
  return ignoreTimeScale ? static_cast<double>(Time::unscaledTime()) : Time::timeAsDouble();
}
}  // namespace

void Graphic::CrossFadeColor(const Color& target, float duration, bool ignoreTimeScale, bool useAlpha) {
  CanvasRenderer& renderer = *canvasRenderer();
  const Color shown = renderer.GetColor();
  const Color to{target.r, target.g, target.b, useAlpha ? target.a : shown.a};
  // Handled here also because StepColorFade divides by the duration.
  if (duration <= 0.0f) {
    m_fade.running = false;
    renderer.SetColor(to);
    return;
  }
  m_fade = {shown, to, FadeClock(ignoreTimeScale), duration, ignoreTimeScale, true};
}

void Graphic::StepColorFade() {
  if (!m_fade.running) return;
  CanvasRenderer* renderer = m_canvasRenderer.Get();
  // A fade whose renderer is gone just ends; none is created for it.
  if (renderer == nullptr) {
    m_fade.running = false;
    return;
  }
  const double elapsed = FadeClock(m_fade.ignoreTimeScale) - m_fade.start;
  // A fade of 0.5 s started at 10.0 has t = 0.5 at 10.25. The step that reaches 1 still sets the
  // colour, then stops the fade.
  const float t = static_cast<float>(elapsed / m_fade.duration);
  renderer->SetColor(Color::Lerp(m_fade.from, m_fade.to, t));
  if (t >= 1.0f) m_fade.running = false;
}

bool Graphic::UpdateMesh() {
  const RectTransform* rect = rectTransform();
  const std::uint64_t rectVersion = rect != nullptr ? rect->Version() : 0;
  if (!m_verticesDirty && rectVersion == m_rectVersion && !NeedsRegeneration()) return false;
  // Cleared before the mesh is filled, so a mark set during OnPopulateMesh or ModifyMesh survives
  // for the next call.
  m_verticesDirty = false;
  m_rectVersion = rectVersion;
  m_mesh.Clear();
  OnPopulateMesh(m_mesh);
  ModifyMesh(m_mesh);
  ++m_meshVersion;
  return true;
}

void Graphic::OnPopulateMesh(UIMesh& mesh) {
  const RectTransform* rect = rectTransform();
  // Without a RectTransform the mesh stays empty.
  if (rect == nullptr) return;
  const Rect r = rect->rect();
  mesh.AddRect(r.min(), r.max(), PackColor(m_color));
}

bool Graphic::Raycast(glm::vec2) const {
  return true;
}

}  // namespace Engine::UI

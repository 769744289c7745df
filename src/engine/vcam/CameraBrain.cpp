/*
 * Keeps a list of enabled brains and steps them one after another in the layout stage. OnEnable
 * and OnDisable maintain the list, and UpdateAllBrains walks it and calls ManualUpdate. A step
 * takes the state of the highest-priority virtual camera, mixes it with the last shown state
 * during a blend, adds shake, then writes the result to the transform and the camera on the same
 * object.
 */
#include "engine/vcam/CameraBrain.h"

#include <algorithm>
#include <vector>

#include "engine/FrameLoop.h"
#include "engine/GameObject.h"
#include "engine/Lifecycle.h"
#include "engine/Time.h"
#include "engine/vcam/CameraImpulse.h"

namespace Engine {

namespace {

std::vector<Handle<CameraBrain>>& Brains() {
  static std::vector<Handle<CameraBrain>> brains;
  return brains;
}

// Walks by index and rereads the size on each pass, because a step that enables another brain
// appends to this list and could invalidate iterators.
void UpdateAllBrains() {
  auto& brains = Brains();
  for (std::size_t i = 0; i < brains.size(); ++i) {
    CameraBrain* brain = brains[i].Get();
    if (brain != nullptr && brain->IsActiveAndEnabled()) {
      Lifecycle::Call(brain, "CameraBrain update", [brain] { brain->ManualUpdate(); });
    }
  }
}

// After the late updates: the layout stage's first step.
const bool kInstalled = [] {
  FrameLoop::InstallStage(FrameStage::Layout, "virtual cameras", &UpdateAllBrains, [] {
    Brains().clear();
    CameraImpulses::Clear();
  });
  return true;
}();

float BlendWeight(BlendStyle style, float t) {
  t = std::clamp(t, 0.0f, 1.0f);
  switch (style) {
    case BlendStyle::Cut:
      return 1.0f;
    case BlendStyle::Linear:
      return t;
    case BlendStyle::EaseInOut:
      break;
  }
  return t * t * (3.0f - 2.0f * t);
}

CameraState Mix(const CameraState& a, const CameraState& b, float w) {
  return {glm::mix(a.position, b.position, w), glm::slerp(a.rotation, b.rotation, w),
          a.fieldOfView + (b.fieldOfView - a.fieldOfView) * w};
}

}  // namespace

CameraBrain::CameraBrain() {
  (void)kInstalled;
}

void CameraBrain::OnEnable() {
  Brains().emplace_back(this);
}

void CameraBrain::OnDisable() {
  auto& brains = Brains();
  const Handle<CameraBrain> self(this);
  brains.erase(std::remove_if(brains.begin(), brains.end(),
                              [&](const auto& brain) { return brain == self || brain == nullptr; }),
               brains.end());
}

Camera* CameraBrain::OutputCamera() const {
  return GetGameObject() != nullptr ? GetGameObject()->GetComponent<Camera>() : nullptr;
}

void CameraBrain::ManualUpdate() {
  const float deltaTime = ignoreTimeScale ? Time::unscaledDeltaTime() : Time::deltaTime();
  VirtualCameraBase* live = VirtualCameraBase::HighestPriority();
  float cameraDelta = deltaTime;
  if (live != m_active.Get()) {
    const bool blend = m_hasShown && m_active.Get() != nullptr && live != nullptr &&
                       defaultBlend.style != BlendStyle::Cut && defaultBlend.time > 0.0f;
    // The start is the last shown state, not the old camera's own, so a change in the middle of a
    // blend continues from the current picture.
    m_blendFrom = m_shown;
    m_blendElapsed = 0.0f;
    m_blendDuration = blend ? defaultBlend.time : 0.0f;
    m_active = live;
    if (live != nullptr) live->ResetDamping();
    // The new camera gets a step of no time, while the blend clock below still advances by the
    // full deltaTime.
    cameraDelta = 0.0f;
  }
  // With no live camera the output stays where it was. Since m_active is then null, the next
  // camera to go live cuts in.
  if (live == nullptr) return;

  CameraState state = live->UpdateState(cameraDelta);
  if (m_blendDuration > 0.0f) {
    m_blendElapsed += deltaTime;
    state = Mix(m_blendFrom, state, BlendWeight(defaultBlend.style, m_blendElapsed / m_blendDuration));
    if (m_blendElapsed >= m_blendDuration) m_blendDuration = 0.0f;
  }
  const ImpulseListener* listener = GetGameObject()->GetComponent<ImpulseListener>();
  if (listener == nullptr) listener = live->GetGameObject()->GetComponent<ImpulseListener>();
  if (listener != nullptr && listener->IsActiveAndEnabled())
    state.position += listener->OffsetAt(state.position);

  m_shown = state;
  m_hasShown = true;
  Transform* transform = GetTransform();
  transform->SetPosition(state.position);
  transform->SetRotation(state.rotation);
  if (Camera* camera = OutputCamera()) camera->fieldOfView = state.fieldOfView;
}

}  // namespace Engine

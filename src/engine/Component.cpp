/*
 * Turns changes of the enabled flag, of the object's activity and of its lifetime into lifecycle
 * callbacks. SetEnabled and hierarchy changes both lead to UpdateEnabledState, which compares the
 * wanted state with the last one reported and calls back only on a difference.
 */
#include "engine/Component.h"

#include "engine/GameObject.h"
#include "engine/Lifecycle.h"

namespace Engine {

Transform* Component::GetTransform() const {
  return m_gameObject ? m_gameObject->GetTransform() : nullptr;
}

void Component::OnObjectDestroy() {
  if (m_gameObject != nullptr) m_gameObject->Detach(this);
}

Behaviour::Behaviour() = default;
Behaviour::~Behaviour() = default;

void Behaviour::SetEnabled(bool enabled) {
  if (m_enabled == enabled) return;
  m_enabled = enabled;
  UpdateEnabledState();
}

bool Behaviour::IsActiveAndEnabled() const {
  // Unlike the test in UpdateEnabledState, this one also turns false once destruction is pending.
  return m_enabled && GetGameObject() != nullptr && GetGameObject()->ActiveInHierarchy() &&
         !IsDestroyPending();
}

void Behaviour::EnsureAwake() {
  if (m_awake || GetGameObject() == nullptr || !GetGameObject()->ActiveInHierarchy()) return;
  // Set before the call, so a callback that leads back here cannot run OnAwake twice.
  m_awake = true;
  Lifecycle::Call(this, "OnAwake", [this] { OnAwake(); });
}

void Behaviour::UpdateEnabledState() {
  const bool active = m_enabled && GetGameObject() != nullptr && GetGameObject()->ActiveInHierarchy();
  if (active) EnsureAwake();
  if (active == m_enabledState || !m_awake) return;
  // Stored before the callback, so a SetEnabled(false) made inside OnEnable is seen as a change
  // and reported through OnDisable.
  m_enabledState = active;
  if (active) {
    Lifecycle::Call(this, "OnEnable", [this] { OnEnable(); });
  } else {
    // Routines belong to the object's activity, not to the enabled flag.
    if (GetGameObject() == nullptr || !GetGameObject()->ActiveInHierarchy()) Lifecycle::StopRoutinesOf(this);
    Lifecycle::Call(this, "OnDisable", [this] { OnDisable(); });
  }
}

void Behaviour::OnHierarchyActiveChanged(bool) {
  UpdateEnabledState();
}

void Behaviour::OnObjectDestroy() {
  if (m_enabledState) {
    m_enabledState = false;
    Lifecycle::Call(this, "OnDisable", [this] { OnDisable(); });
  }
  Lifecycle::StopRoutinesOf(this);
  if (m_awake) Lifecycle::Call(this, "OnDestroy", [this] { OnDestroy(); });
  // The base call detaches the component from its object, so it comes last: OnDisable and
  // OnDestroy run while still attached.
  Component::OnObjectDestroy();
}

}  // namespace Engine

#include "engine/vcam/VirtualCameraBase.h"

#include <algorithm>

namespace Engine {

namespace {
std::uint64_t& ActivationCounter() {
  static std::uint64_t counter = 0;
  return counter;
}

// Enabled standalone cameras; a destroyed one disables first, and dead handles are skipped anyway.
std::vector<Handle<VirtualCameraBase>>& Enabled() {
  static std::vector<Handle<VirtualCameraBase>> cameras;
  return cameras;
}
}  // namespace

void VirtualCameraBase::OnEnable() {
  m_activationOrder = ++ActivationCounter();
  if (m_standalone) Enabled().emplace_back(this);
}

void VirtualCameraBase::OnDisable() {
  auto& cameras = Enabled();
  const Handle<VirtualCameraBase> self(this);
  cameras.erase(std::remove_if(cameras.begin(), cameras.end(),
                               [&](const auto& camera) { return camera == self || camera == nullptr; }),
                cameras.end());
}

VirtualCameraBase* VirtualCameraBase::HighestPriority() {
  VirtualCameraBase* best = nullptr;
  for (const auto& handle : Enabled()) {
    VirtualCameraBase* camera = handle.Get();
    if (camera == nullptr || !camera->IsActiveAndEnabled()) continue;
    if (best == nullptr || camera->priority > best->priority ||
        (camera->priority == best->priority && camera->m_activationOrder > best->m_activationOrder)) {
      best = camera;
    }
  }
  return best;
}

}  // namespace Engine

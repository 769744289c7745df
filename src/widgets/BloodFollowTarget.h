#pragma once
// Keeps a UI element (a health bar, a name plate) over a point of the 3D world while the scene camera moves,
// or, in pin mode, where the point was when following started. Each update projects the point (the target
// raised by offsetY) through the scene camera and places the element at that screen point in its parent
// rectangle's local space, seen through the UI camera. A point behind the scene camera is projected as it
// is. Main thread only.
#include <glm/glm.hpp>

#include "engine/Component.h"
#include "engine/Object.h"
#include "engine/render/Camera.h"
#include "engine/ui/RectTransform.h"

namespace HarlGame {

class BloodFollowTarget final : public Engine::Behaviour {
 public:
  const char* TypeName() const override { return "BloodFollowTarget"; }
  static constexpr const char* kNoPlayerCamera = "场景摄像机没有赋值";
  static constexpr const char* kNoUiCamera = "UI摄像机没有赋值";
  static constexpr const char* kNoParent = "父类Trans没有赋值";

  // Following off, pin mode off, no pinned point (also what a new component starts with).
  void Reset();
  // Stores the five; the element moves at the next update.
  void SetTarget(glm::vec3 targetVec3, Engine::RectTransform* parentRectTrans, Engine::Camera* uiCamera,
                 Engine::Camera* playerCamera, float offsetY);
  void SetIsStay(bool isStay) { m_isStay = isStay; }
  // Checks the scene camera, the UI camera and the parent, in that order; the first one missing is written
  // to the error console and following stays off. Otherwise follows and places the element at once.
  void StartFollow();
  // Stops following and forgets the pinned point, so the next StartFollow in pin mode pins anew.
  void StopFollow();
  void UpdatePosition();
  // The per-frame step: UpdatePosition while following.
  void Step();

  bool isFollowing() const { return m_isStar; }
  glm::vec2 playerUIPosition() const { return m_playerUIPosition; }

  void OnAwake() override { Reset(); }
  void OnUpdate() override { Step(); }

 private:
  friend class Engine::Object;
  BloodFollowTarget() = default;

  glm::vec3 m_targetVec3{0.0f};
  Engine::Handle<Engine::Camera> m_uiCamera;
  Engine::Handle<Engine::Camera> m_playerCamera;
  bool m_isStar = false;
  glm::vec2 m_playerUIPosition{0.0f};
  Engine::Handle<Engine::RectTransform> m_parentRectTrans;
  float m_offsetY = 0.0f;
  bool m_isStay = false;
  bool m_isFirstPosition = false;
  glm::vec3 m_stayPosition{0.0f};
};

}  // namespace HarlGame

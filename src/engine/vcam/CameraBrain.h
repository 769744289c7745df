#pragma once
// The brain sits on the output camera's object and shows the live virtual camera through it. Once per
// frame, after every late update and before layout and rendering (so a rig that eased its settings in
// late update is shown in the same frame), each enabled brain:
//   1. picks the live virtual camera: the enabled, active standalone one of highest priority, of equal
//      ones the most recently enabled;
//   2. when that changed, cuts to it, or (with a blend time above 0 and a camera shown before) blends from
//      the last shown state to the new camera's live state over defaultBlend.time seconds, eased in and
//      out; a camera that goes live starts without damping history;
//   3. writes position, rotation and field of view into the camera, plus the shake felt by an impulse
//      listener on the brain's object or on the live camera's object.
// Main thread only.
#include "engine/Component.h"
#include "engine/render/Camera.h"
#include "engine/vcam/CameraState.h"
#include "engine/vcam/VirtualCameraBase.h"

namespace Engine {

enum class BlendStyle { Cut = 0, EaseInOut = 1, Linear = 2 };

struct BlendDefinition {
  BlendStyle style = BlendStyle::EaseInOut;
  float time = 2.0f;  // seconds
};

class CameraBrain final : public Behaviour {
 public:
  const char* TypeName() const override { return "CameraBrain"; }

  BlendDefinition defaultBlend;
  bool ignoreTimeScale = false;

  // The live virtual camera as of the latest update; null before the first or when there is none.
  VirtualCameraBase* ActiveVirtualCamera() const { return m_active.Get(); }
  Camera* OutputCamera() const;
  bool IsBlending() const { return m_blendDuration > 0.0f; }
  // The state written into the camera by the latest update (shake included).
  const CameraState& CurrentState() const { return m_shown; }

  // One brain step (the frame loop runs it for every enabled brain; tests may call it).
  void ManualUpdate();

  void OnEnable() override;
  void OnDisable() override;

 private:
  friend class Object;
  CameraBrain();

  Handle<VirtualCameraBase> m_active;
  CameraState m_shown;
  CameraState m_blendFrom;
  bool m_hasShown = false;
  float m_blendElapsed = 0.0f;
  float m_blendDuration = 0.0f;
};

}  // namespace Engine

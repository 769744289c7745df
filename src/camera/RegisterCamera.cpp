/*
 * Makes the camera types usable from Lua by binding each C++ member to a string that scripts
 * depend on. Directly addressable members go in as fields, methods or events, while values nested
 * in a struct go through small getter and setter lambdas. Component types are then entered in
 * ScriptComponents under the same string; the camera stages are not, and are reached through their
 * VirtualCamera. RegisterCameraForLua hands its Lua state to each helper in turn.
 */
#include "camera/RegisterCamera.h"

#include <typeinfo>

#include "binding/Class.h"
#include "camera/CameraInputHelp.h"
#include "camera/OrbitCamera.h"
#include "camera/UIJiDiMove.h"
#include "engine/vcam/CameraBrain.h"
#include "engine/vcam/CameraImpulse.h"
#include "engine/vcam/FreeLookCamera.h"
#include "engine/vcam/VirtualCamera.h"
#include "lua/ScriptComponents.h"

namespace HarlGame {

namespace {

using Binding::Class;
using namespace Engine;

// Returns the stage as Stage only when its dynamic type is exactly that, otherwise null. A class
// derived from Stage also gives null, where dynamic_cast would accept it. Base must be polymorphic
// for typeid to see the dynamic type.
template <class Stage, class Base>
Stage* ExactStage(Base* stage) {
  // The null test has to come first, since typeid on a dereferenced null pointer to a polymorphic
  // type throws std::bad_typeid. Once the types are equal, the unchecked static_cast is enough.
  return stage != nullptr && typeid(*stage) == typeid(Stage) ? static_cast<Stage*>(stage) : nullptr;
}

// Enumerations are bound ahead of the classes whose members use them, and VirtualCameraBase ahead
// of the two cameras that name it as their base.
void RegisterVirtualCameras(Binding::LuaState& lua) {
  // Each string is paired with its enumerator by hand, so a new BlendStyle has no name in scripts
  // until it gets a line here.
  Binding::Enum<BlendStyle>(lua, "Engine.BlendStyle")
      .Value("Cut", BlendStyle::Cut)
      .Value("EaseInOut", BlendStyle::EaseInOut)
      .Value("Linear", BlendStyle::Linear);
  Binding::Enum<BindingMode>(lua, "Engine.BindingMode")
      .Value("LockToTargetOnAssign", BindingMode::LockToTargetOnAssign)
      .Value("LockToTargetWithWorldUp", BindingMode::LockToTargetWithWorldUp)
      .Value("LockToTargetNoRoll", BindingMode::LockToTargetNoRoll)
      .Value("LockToTarget", BindingMode::LockToTarget)
      .Value("WorldSpace", BindingMode::WorldSpace)
      .Value("SimpleFollowWithWorldUp", BindingMode::SimpleFollowWithWorldUp);

  // ActiveVirtualCamera, OutputCamera and IsBlending have a getter alone, so scripts can read but
  // not assign them. Style and time are set separately inside defaultBlend: writing a time of 0.5
  // leaves the style as it was.
  Class<CameraBrain>(lua, "Engine.CameraBrain")
      .Base<Behaviour>()
      .Property("ActiveVirtualCamera", &CameraBrain::ActiveVirtualCamera)
      .Property("OutputCamera", &CameraBrain::OutputCamera)
      .Property("IsBlending", &CameraBrain::IsBlending)
      .Property(
          "defaultBlendStyle", [](const CameraBrain& self) { return self.defaultBlend.style; },
          [](CameraBrain& self, BlendStyle style) { self.defaultBlend.style = style; })
      .Property(
          "defaultBlendTime", [](const CameraBrain& self) { return self.defaultBlend.time; },
          [](CameraBrain& self, float time) { self.defaultBlend.time = time; })
      .Field("ignoreTimeScale", &CameraBrain::ignoreTimeScale)
      .Method("ManualUpdate", &CameraBrain::ManualUpdate);

  // A stage inside a virtual camera rather than a component, hence no Base call and no
  // ScriptComponents entry. Scripts obtain one from AddFramingBody or GetFramingBody below;
  // Composer follows the same pattern.
  Class<FramingBody>(lua, "Engine.FramingBody")
      .Field("cameraDistance", &FramingBody::cameraDistance)
      .Field("trackedObjectOffset", &FramingBody::trackedObjectOffset)
      .Field("xDamping", &FramingBody::xDamping)
      .Field("yDamping", &FramingBody::yDamping)
      .Field("zDamping", &FramingBody::zDamping);
  Class<Composer>(lua, "Engine.Composer")
      .Field("trackedObjectOffset", &Composer::trackedObjectOffset)
      .Field("screenX", &Composer::screenX)
      .Field("screenY", &Composer::screenY)
      .Field("horizontalDamping", &Composer::horizontalDamping)
      .Field("verticalDamping", &Composer::verticalDamping);

  // Follow and LookAt are assigned through their setters, so whatever those do also happens on a
  // script's write. Priority and field of view are stored directly, with no range check on the
  // way.
  Class<VirtualCameraBase>(lua, "Engine.VirtualCameraBase")
      .Base<Behaviour>()
      .Field("priority", &VirtualCameraBase::priority)
      .Property("Follow", &VirtualCameraBase::Follow, &VirtualCameraBase::SetFollow)
      .Property("LookAt", &VirtualCameraBase::LookAt, &VirtualCameraBase::SetLookAt)
      .Property(
          "fieldOfView", [](const VirtualCameraBase& self) { return self.lens.fieldOfView; },
          [](VirtualCameraBase& self, float fov) { self.lens.fieldOfView = fov; });

  // Stages are owned by their camera: a script's reference is good while the camera keeps that stage.
  Class<VirtualCamera>(lua, "Engine.VirtualCamera")
      .Base<VirtualCameraBase>()
      .Method("AddFramingBody", [](VirtualCamera& self) { return self.SetBody<FramingBody>(); })
      .Method("GetFramingBody",
              [](const VirtualCamera& self) { return ExactStage<FramingBody>(self.Body()); })
      .Method("AddComposer", [](VirtualCamera& self) { return self.SetAim<Composer>(); })
      .Method("GetComposer", [](const VirtualCamera& self) { return dynamic_cast<Composer*>(self.Aim()); })
      .Method("RemoveBody", &VirtualCamera::RemoveBody)
      .Method("RemoveAim", &VirtualCamera::RemoveAim);

  // The axis properties expose just the value member of each axis and store what the script gives
  // without clamping it here.
  Class<FreeLookCamera>(lua, "Engine.FreeLookCamera")
      .Base<VirtualCameraBase>()
      .Property(
          "verticalAxisValue", [](const FreeLookCamera& self) { return self.verticalAxis.value; },
          [](FreeLookCamera& self, float value) { self.verticalAxis.value = value; })
      .Property(
          "horizontalAxisValue", [](const FreeLookCamera& self) { return self.horizontalAxis.value; },
          [](FreeLookCamera& self, float value) { self.horizontalAxis.value = value; })
      .Field("bindingMode", &FreeLookCamera::bindingMode)
      .Method("GetRig", &FreeLookCamera::GetRig)
      .Method("SetOrbit", [](FreeLookCamera& self, int rig, float height, float radius) {
        // Tested while rig is still signed, because -1 converted to std::size_t would become a
        // huge index. The throw precedes the write, so a refused call leaves the orbits alone. The
        // text 0..2 is fixed and has to be kept in step with kRigCount.
        if (rig < 0 || rig >= FreeLookCamera::kRigCount) {
          throw OutOfRangeError("SetOrbit: rig " + std::to_string(rig) + " is outside 0..2");
        }
        // Height and radius are replaced together, so a script that wants to change one must pass
        // the present value of the other too.
        self.orbits[static_cast<std::size_t>(rig)] = {height, radius};
      });

  // Each property stores one number inside the definition, the three times one level deeper in
  // timeEnvelope. A setter triggers nothing; GenerateImpulseAt is a separate call, so values meant
  // for it have to be set first.
  Class<ImpulseSource>(lua, "Engine.ImpulseSource")
      .Base<Behaviour>()
      .Property(
          "amplitudeGain", [](const ImpulseSource& self) { return self.definition.amplitudeGain; },
          [](ImpulseSource& self, float value) { self.definition.amplitudeGain = value; })
      .Property(
          "frequencyGain", [](const ImpulseSource& self) { return self.definition.frequencyGain; },
          [](ImpulseSource& self, float value) { self.definition.frequencyGain = value; })
      .Property(
          "attackTime", [](const ImpulseSource& self) { return self.definition.timeEnvelope.attackTime; },
          [](ImpulseSource& self, float value) { self.definition.timeEnvelope.attackTime = value; })
      .Property(
          "sustainTime", [](const ImpulseSource& self) { return self.definition.timeEnvelope.sustainTime; },
          [](ImpulseSource& self, float value) { self.definition.timeEnvelope.sustainTime = value; })
      .Property(
          "decayTime", [](const ImpulseSource& self) { return self.definition.timeEnvelope.decayTime; },
          [](ImpulseSource& self, float value) { self.definition.timeEnvelope.decayTime = value; })
      .Property(
          "impactRadius", [](const ImpulseSource& self) { return self.definition.impactRadius; },
          [](ImpulseSource& self, float value) { self.definition.impactRadius = value; })
      .Property(
          "dissipationDistance",
          [](const ImpulseSource& self) { return self.definition.dissipationDistance; },
          [](ImpulseSource& self, float value) { self.definition.dissipationDistance = value; })
      .Method("GenerateImpulseAt", &ImpulseSource::GenerateImpulseAt);
  Class<ImpulseListener>(lua, "Engine.ImpulseListener")
      .Base<Behaviour>()
      .Field("gain", &ImpulseListener::gain);

  // These strings repeat the ones given to Class above. Nothing at compile time ties the two
  // together, so renaming a type for scripts means changing both places.
  ScriptComponents::Add<CameraBrain>("Engine.CameraBrain");
  ScriptComponents::Add<VirtualCamera>("Engine.VirtualCamera");
  ScriptComponents::Add<FreeLookCamera>("Engine.FreeLookCamera");
  ScriptComponents::AddQuery<VirtualCameraBase>("Engine.VirtualCameraBase");
  ScriptComponents::Add<ImpulseSource>("Engine.ImpulseSource");
  ScriptComponents::Add<ImpulseListener>("Engine.ImpulseListener");
}

void RegisterGestures(Binding::LuaState& lua) {
  Binding::Enum<FingerState>(lua, "HarlGame.FingerState")
      .Value("NONE", FingerState::NONE)
      .Value("SINGLE", FingerState::SINGLE)
      .Value("MULTI", FingerState::MULTI);
  Binding::Enum<ZoomTouchState>(lua, "HarlGame.ZoomTouchState")
      .Value("NONE", ZoomTouchState::NONE)
      .Value("INTING", ZoomTouchState::INTING)
      .Value("OUTING", ZoomTouchState::OUTING)
      .Value("STAY", ZoomTouchState::STAY);

  // Scripts call Update but run Step, the one method here whose two names differ. singleMove and
  // slideMoveFinish are the same events that UIJiDiMove subscribes to in OnStart, so script
  // listeners share them with native code.
  Class<CameraInputHelp>(lua, "HarlGame.CameraInputHelp")
      .Base<Behaviour>()
      .Method("IsMouseOverUI", &CameraInputHelp::IsMouseOverUI)
      .Method("Update", &CameraInputHelp::Step)
      .Field("isCheckMouseOverUI", &CameraInputHelp::isCheckMouseOverUI)
      .Event("singleMove", &CameraInputHelp::singleMove)
      .Event("zoomMove", &CameraInputHelp::zoomMove)
      .Event("zoomMoveFinish", &CameraInputHelp::zoomMoveFinish)
      .Field("minZoomDelta", &CameraInputHelp::minZoomDelta)
      .Event("slideMoveFinish", &CameraInputHelp::slideMoveFinish)
      .Field("minSingleDelta", &CameraInputHelp::minSingleDelta)
      .Field("isNeedMoveToBack", &CameraInputHelp::isNeedMoveToBack)
      .Event("joystickMoveWithOutControllingCamera", &CameraInputHelp::joystickMoveWithOutControllingCamera)
      .Field("isControllingCamera", &CameraInputHelp::isControllingCamera)
      .Field("isFirstPressOverUi", &CameraInputHelp::isFirstPressOverUi)
      .Field("interruptCameraInput", &CameraInputHelp::interruptCameraInput);
  ScriptComponents::Add<CameraInputHelp>("HarlGame.CameraInputHelp");
}

void RegisterOrbitCamera(Binding::LuaState& lua) {
  // Distance, pitch and yaw can each be changed by a Set method or by a field, and the field
  // stores the value without running that method. Writes to followedTransform go through
  // SetFollowedTransformField, a different function from the SetFollowTransform that scripts call
  // directly.
  Class<OrbitCamera>(lua, "HarlGame.OrbitCamera")
      .Base<Behaviour>()
      .Method("Reset", &OrbitCamera::Reset)
      .Method("SwitchVirtualCamera", &OrbitCamera::SwitchVirtualCamera)
      .Method("SyncVirtualCamera", &OrbitCamera::SyncVirtualCamera)
      .Method("SetFollowTransform", &OrbitCamera::SetFollowTransform)
      .Method("ClearFollowTransform", &OrbitCamera::ClearFollowTransform)
      .Method("SetDistance", &OrbitCamera::SetDistance)
      .Method("SetPitchAngle", &OrbitCamera::SetPitchAngle)
      .Method("SetYawAngle", &OrbitCamera::SetYawAngle)
      .Method("SetAimOffset", &OrbitCamera::SetAimOffset)
      .Method("SetDamping", &OrbitCamera::SetDamping)
      .Method("SetFieldOfView", &OrbitCamera::SetFieldOfView)
      .Method("SetAllVirtualCameraDistance", &OrbitCamera::SetAllVirtualCameraDistance)
      .Method("SetAllVirtualCameraAimOffset", &OrbitCamera::SetAllVirtualCameraAimOffset)
      .Method("ShakeCamera", &OrbitCamera::ShakeCamera)
      .Field("distance", &OrbitCamera::distance)
      .Field("pitchAngle", &OrbitCamera::pitchAngle)
      .Field("yawAngle", &OrbitCamera::yawAngle)
      .Field("minPitchAngle", &OrbitCamera::minPitchAngle)
      .Field("maxPitchAngle", &OrbitCamera::maxPitchAngle)
      .Field("minDistance", &OrbitCamera::minDistance)
      .Field("maxDistance", &OrbitCamera::maxDistance)
      .Field("aimOffset", &OrbitCamera::aimOffset)
      .Field("damping", &OrbitCamera::damping)
      .Field("isCanPitchAngle", &OrbitCamera::isCanPitchAngle)
      .Field("isCanFingerZoom", &OrbitCamera::isCanFingerZoom)
      .Field("isCanYawAngle", &OrbitCamera::isCanYawAngle)
      .Field("isCanFingerMove", &OrbitCamera::isCanFingerMove)
      .Property("followedTransform", &OrbitCamera::followedTransform, &OrbitCamera::SetFollowedTransformField)
      // Read-only views of the easing, for diagnostics.
      .Property("targetYawAngle", &OrbitCamera::TargetYaw)
      .Property("targetPitchAngle", &OrbitCamera::TargetPitch)
      .Property("isEasing", &OrbitCamera::IsEasing);
  ScriptComponents::Add<OrbitCamera>("HarlGame.OrbitCamera");
}

void RegisterBasePan(Binding::LuaState& lua) {
  // UIJiDiMove reads the four speed fields afresh at each use, so a script's change takes effect
  // at the next drag event or easing frame. The limits kMinX and kMaxX are not bound.
  Class<UIJiDiMove>(lua, "HarlGame.UIJiDiMove")
      .Base<Behaviour>()
      .Field("baseWidthSpeed", &UIJiDiMove::baseWidthSpeed)
      .Field("widthLerpSpeed", &UIJiDiMove::widthLerpSpeed)
      .Field("movingXMaxSpeed", &UIJiDiMove::movingXMaxSpeed)
      .Field("noMovingXMaxSpeed", &UIJiDiMove::noMovingXMaxSpeed)
      .Property("targetX", &UIJiDiMove::TargetX)
      .Property("currentX", &UIJiDiMove::CurrentX)
      .Property("isEasing", &UIJiDiMove::IsEasing);
  ScriptComponents::Add<UIJiDiMove>("HarlGame.UIJiDiMove");
}

}  // namespace

// The helpers sit in an unnamed namespace and can be called only from here, so a new group of
// camera classes needs its call added to this list.
void RegisterCameraForLua(Binding::LuaState& lua) {
  RegisterVirtualCameras(lua);
  RegisterGestures(lua);
  RegisterOrbitCamera(lua);
  RegisterBasePan(lua);
}

}  // namespace HarlGame

/*
 * Makes the fog overlay and the screen helpers usable from Lua. Each type is handled in two steps:
 * a Class binding gives scripts its methods, fields and properties, and a ScriptComponents entry
 * records the same type under the same name. RegisterFogAndScreenForLua is the way in and runs the
 * two local functions in turn, fog first. The code keeps no state of its own; what it produces
 * goes into the Lua state and the component registry.
 */
#include "widgets/RegisterFogAndScreen.h"

#include "binding/Class.h"
#include "lua/ScriptComponents.h"
#include "widgets/BloodFollowTarget.h"
#include "widgets/BlurEffect.h"
#include "widgets/CloudFog.h"
#include "widgets/UIImageScaler.h"

namespace HarlGame {

namespace {

using Binding::Class;

void RegisterCloudFog(Binding::LuaState& lua) {
  Class<CloudFog>(lua, "HarlGame.CloudFog")
      .Base<Engine::Behaviour>()
      .Method("AddOpenPoint", &CloudFog::AddOpenPoint)
      .Method("ClearOpenPoint", &CloudFog::ClearOpenPoint)
      .Method("ApplyRender", &CloudFog::ApplyRender)
      .Method("FirstRender", &CloudFog::FirstRender)
      .Field("Scale", &CloudFog::Scale)
      .Field("PointRadius", &CloudFog::PointRadius)
      .Field("AlphaRadius", &CloudFog::AlphaRadius);
  ScriptComponents::Add<CloudFog>("HarlGame.CloudFog");
}

void RegisterScreenHelpers(Binding::LuaState& lua) {
  // Two script names differ from the C++ ones: Awake calls Reset and Update calls Step. Renaming
  // either C++ method leaves scripts working as long as the string stays.
  Class<BloodFollowTarget>(lua, "HarlGame.BloodFollowTarget")
      .Base<Engine::Behaviour>()
      .Method("SetTarget", &BloodFollowTarget::SetTarget)
      .Method("SetIsStay", &BloodFollowTarget::SetIsStay)
      .Method("StartFollow", &BloodFollowTarget::StartFollow)
      .Method("StopFollow", &BloodFollowTarget::StopFollow)
      .Method("UpdatePosition", &BloodFollowTarget::UpdatePosition)
      .Method("Awake", &BloodFollowTarget::Reset)
      .Method("Update", &BloodFollowTarget::Step)
      // Read-only views, for diagnostics.
      .Property("isFollowing", &BloodFollowTarget::isFollowing)
      .Property("playerUIPosition", &BloodFollowTarget::playerUIPosition);
  ScriptComponents::Add<BloodFollowTarget>("HarlGame.BloodFollowTarget");

  // Bound without members, since the scaler does its work in OnAwake and OnStart.
  Class<UIImageScaler>(lua, "HarlGame.UIImageScaler").Base<Engine::Behaviour>();
  ScriptComponents::Add<UIImageScaler>("HarlGame.UIImageScaler");

  // The material and both cameras are held in handles, so accessor pairs unwrap them with Get()
  // and scripts see the plain object. OnDestroy is the script name of DestroySnapshot.
  Class<BlurEffect>(lua, "HarlGame.BlurEffect")
      .Base<Engine::Behaviour>()
      .Method("StartRenderImage", &BlurEffect::StartRenderImage)
      .Method("OnDestroy", &BlurEffect::DestroySnapshot)
      .Property(
          "material", [](const BlurEffect& self) { return self.material.Get(); },
          [](BlurEffect& self, Engine::Material* material) { self.material = material; })
      .Property(
          "mainCamera", [](const BlurEffect& self) { return self.mainCamera.Get(); },
          [](BlurEffect& self, Engine::Camera* camera) { self.mainCamera = camera; })
      .Property(
          "uiCamera", [](const BlurEffect& self) { return self.uiCamera.Get(); },
          [](BlurEffect& self, Engine::Camera* camera) { self.uiCamera = camera; })
      .Field("gray", &BlurEffect::gray)
      // Read-only views, for diagnostics: the snapshot and the size of the last blur step's textures.
      .Property("texture", &BlurEffect::texture)
      .Property("stepWidth", [](const BlurEffect& self) { return self.lastStepSize().x; })
      .Property("stepHeight", [](const BlurEffect& self) { return self.lastStepSize().y; });
  ScriptComponents::Add<BlurEffect>("HarlGame.BlurEffect");
}

}  // namespace

void RegisterFogAndScreenForLua(Binding::LuaState& lua) {
  RegisterCloudFog(lua);
  RegisterScreenHelpers(lua);
}

}  // namespace HarlGame

#include "widgets/RegisterFogAndScreen.h"

#include "binding/Class.h"
#include "lua/ScriptComponents.h"
#include "widgets/CloudFog.h"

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

}  // namespace

void RegisterFogAndScreenForLua(Binding::LuaState& lua) {
  RegisterCloudFog(lua);
}

}  // namespace HarlGame

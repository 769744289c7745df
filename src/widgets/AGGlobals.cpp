/*
 * Copies the settings of scene components into global shader values, one Publish per component
 * class. Globals are shared by name and keep their last value, so where two classes write the same
 * name, the later Publish wins. AGGlobalSnow overlaps in this way with the settings, props, height
 * and wind classes. The names are the contract with the shaders: a changed string here silently
 * stops reaching them.
 */
#include "widgets/AGGlobals.h"

#include <glm/glm.hpp>

#include "engine/Application.h"
#include "engine/GameObject.h"
#include "engine/assets/Shader.h"
#include "engine/render/Renderer.h"

namespace HarlGame {

namespace {
using Engine::Shader;

// The switches travel as floats because they are published with SetGlobalFloat.
float Toggle(bool on) {
  return on ? 1.0f : 0.0f;
}
}  // namespace

// The mesh is only a marker for editing: hidden while playing, shown otherwise. An object without
// a MeshRenderer is left alone.
void AGGlobalComponent::OnAwake() {
  if (auto* marker = GetGameObject()->GetComponent<Engine::MeshRenderer>()) {
    marker->SetEnabled(!Engine::Application::isPlaying());
  }
}

// Rotating the object turns the wind. The w of 0 marks the vector as a direction, not a point.
void AGGlobalComponent::PublishWindDirection() const {
  const glm::vec3 forward = GetTransform()->Forward();
  Shader::SetGlobalVector("AGW_WindDirection", glm::vec4(forward, 0.0f));
}

void AGGlobalSettings::Publish() {
  // TintToggle is derived from EnableTintColor on each call, so a value written to it directly is
  // overwritten.
  TintToggle = Toggle(EnableTintColor);
  Shader::SetGlobalFloat("AG_TreesAO", AOIntensity);
  Shader::SetGlobalFloat("AG_TranslucencyIntensity", TranslucencyIntensity);
  Shader::SetGlobalFloat("AG_TranslucencyDistance", TranslucencyDistance);
  Shader::SetGlobalTexture("AG_TintNoiseTexture", TintNoiseTexture.Get());
  Shader::SetGlobalFloat("AG_TintToggle", TintToggle);
  Shader::SetGlobalFloat("AG_TintNoiseTile", TintNoiseTile);
  Shader::SetGlobalFloat("AG_TintNoiseContrast", TintNoiseContrast);
}

// The prefixes AGG_, AGP_ and AGT_ keep the grass, props and tree snow apart, so these three
// classes can publish side by side without overwriting each other.
void AGGlobalSnowGrass::Publish() {
  Shader::SetGlobalFloat("AGG_SnowIntensity", SnowGrassIntensity);
  Shader::SetGlobalFloat("AGG_SnowOffset", SnowGrassOffset);
  Shader::SetGlobalFloat("AGG_SnowContrast", SnowGrassContrast);
}

void AGGlobalSnowProps::Publish() {
  Shader::SetGlobalFloat("AGP_SnowIntensity", SnowPropsIntensity);
  Shader::SetGlobalFloat("AGP_SnowOffset", SnowPropsOffset);
  Shader::SetGlobalFloat("AGP_SnowContrast", SnowPropsContrast);
}

void AGGlobalSnowTree::Publish() {
  Shader::SetGlobalFloat("AGT_SnowIntensity", SnowTreeIntensity);
  Shader::SetGlobalFloat("AGT_SnowOffset", SnowTreeOffset);
  Shader::SetGlobalFloat("AGT_SnowContrast", SnowTreeContrast);
  Shader::SetGlobalFloat("AGT_SnowArrow", SnowTreeArrowDirection);
}

// There is a single pair of height values, with no variant for grass, props or trees.
void AGGlobalSnowHeight::Publish() {
  Shader::SetGlobalFloat("AGH_SnowMinimumHeight", SnowMinimumHeight);
  Shader::SetGlobalFloat("AGH_SnowFadeHeight", SnowFadeHeight);
}

void AGGlobalWind::Publish() {
  // Switching the wind off changes only this toggle. Direction, amplitudes and speeds are still
  // sent, so stillness depends on the shader honouring the toggle.
  WindToggle = Toggle(EnableGlobalWind);
  PublishWindDirection();
  Shader::SetGlobalFloat("AGW_WindToggle", WindToggle);
  // The tree values carry no "Tree" in their global names, except the stiffness.
  Shader::SetGlobalFloat("AGW_WindAmplitude", WindTreeAmplitude);
  Shader::SetGlobalFloat("AGW_WindSpeed", WindTreeSpeed);
  Shader::SetGlobalFloat("AGW_WindScale", WindTreeScale);
  Shader::SetGlobalFloat("AGW_WindTreeStiffness", WindTreeStiffness);
  Shader::SetGlobalFloat("AGW_WindGrassAmplitude", WindGrassAmplitude);
  Shader::SetGlobalFloat("AGW_WindGrassSpeed", WindGrassSpeed);
  Shader::SetGlobalFloat("AGW_WindGrassScale", WindGrassScale);
  Shader::SetGlobalFloat("AGW_WindGrassStiffness", WindGrassStiffness);
}

// Combines the tint, grass wind, props snow and height values in one component. It sends no tree
// wind, tree snow, grass snow, ambient occlusion or translucency values; those globals keep
// whatever was last published. With AGGlobalWind in the same scene, the toggle, direction and
// grass wind come from whichever published last.
void AGGlobalSnow::Publish() {
  WindToggle = Toggle(EnableGlobalWind);
  TintToggle = Toggle(EnableTintColor);
  PublishWindDirection();
  Shader::SetGlobalFloat("AGW_WindToggle", WindToggle);
  Shader::SetGlobalFloat("AGW_WindGrassAmplitude", WindGrassAmplitude);
  Shader::SetGlobalFloat("AGW_WindGrassSpeed", WindGrassSpeed);
  Shader::SetGlobalFloat("AGW_WindGrassScale", WindGrassScale);
  Shader::SetGlobalFloat("AGW_WindGrassStiffness", WindGrassStiffness);
  Shader::SetGlobalTexture("AG_TintNoiseTexture", TintNoiseTexture.Get());
  Shader::SetGlobalFloat("AG_TintToggle", TintToggle);
  Shader::SetGlobalFloat("AG_TintNoiseTile", TintNoiseTile);
  Shader::SetGlobalFloat("AG_TintNoiseContrast", TintNoiseContrast);
  Shader::SetGlobalFloat("AGP_SnowIntensity", SnowPropsIntensity);
  Shader::SetGlobalFloat("AGP_SnowOffset", SnowPropsOffset);
  Shader::SetGlobalFloat("AGP_SnowContrast", SnowPropsContrast);
  Shader::SetGlobalFloat("AGH_SnowMinimumHeight", SnowMinimumHeight);
  Shader::SetGlobalFloat("AGH_SnowFadeHeight", SnowFadeHeight);
}

}  // namespace HarlGame

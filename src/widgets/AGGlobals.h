#pragma once
// The environment components: each publishes its settings (wind, tint noise, translucency, ambient
// occlusion, snow) as global shader values once per frame, in its update, so that every vegetation, prop and
// terrain material reads the same values without a set-up of its own. A toggle (a bool field) goes out as
// 1.0 or 0.0. Each component sets its globals in one fixed order; when two components set the same global,
// the one whose update runs later in the frame wins.
//
// Each component's object carries a mesh renderer that marks the component's place while a scene is edited:
// when the component wakes, that renderer is switched off while the game plays and on otherwise. The fields'
// initial values are those of a new component. Main thread only.
#include "engine/Component.h"
#include "engine/assets/Asset.h"
#include "engine/assets/Texture.h"

namespace HarlGame {

class AGGlobalComponent : public Engine::Behaviour {
 public:
  void OnAwake() override;
  void OnUpdate() override { Publish(); }

 protected:
  AGGlobalComponent() = default;
  virtual void Publish() = 0;
  // The object's forward direction, with 0 as its fourth component.
  void PublishWindDirection() const;
};

// Trees and tint.
class AGGlobalSettings final : public AGGlobalComponent {
 public:
  const char* TypeName() const override { return "AGGlobalSettings"; }
  float AOIntensity = 1.0f;
  float TranslucencyIntensity = 1.0f;
  float TranslucencyDistance = 200.0f;
  Engine::AssetPtr<Engine::Texture> TintNoiseTexture;
  bool EnableTintColor = true;
  float TintNoiseTile = 1.0f;
  float TintNoiseContrast = 1.0f;

 protected:
  void Publish() override;

 private:
  friend class Engine::Object;
  AGGlobalSettings() = default;
  float TintToggle = 1.0f;
};

class AGGlobalSnowGrass final : public AGGlobalComponent {
 public:
  const char* TypeName() const override { return "AGGlobalSnowGrass"; }
  float SnowGrassIntensity = 1.0f;
  float SnowGrassOffset = 1.0f;
  float SnowGrassContrast = 1.0f;

 protected:
  void Publish() override;

 private:
  friend class Engine::Object;
  AGGlobalSnowGrass() = default;
};

class AGGlobalSnowProps final : public AGGlobalComponent {
 public:
  const char* TypeName() const override { return "AGGlobalSnowProps"; }
  float SnowPropsIntensity = 1.0f;
  float SnowPropsOffset = 1.0f;
  float SnowPropsContrast = 1.0f;

 protected:
  void Publish() override;

 private:
  friend class Engine::Object;
  AGGlobalSnowProps() = default;
};

class AGGlobalSnowTree final : public AGGlobalComponent {
 public:
  const char* TypeName() const override { return "AGGlobalSnowTree"; }
  float SnowTreeIntensity = 1.0f;
  float SnowTreeOffset = 1.0f;
  float SnowTreeContrast = 1.0f;
  float SnowTreeArrowDirection = 1.0f;

 protected:
  void Publish() override;

 private:
  friend class Engine::Object;
  AGGlobalSnowTree() = default;
};

class AGGlobalSnowHeight final : public AGGlobalComponent {
 public:
  const char* TypeName() const override { return "AGGlobalSnowHeight"; }
  float SnowMinimumHeight = -100.0f;
  float SnowFadeHeight = 1.0f;

 protected:
  void Publish() override;

 private:
  friend class Engine::Object;
  AGGlobalSnowHeight() = default;
};

// The wind comes from the object's forward direction.
class AGGlobalWind final : public AGGlobalComponent {
 public:
  const char* TypeName() const override { return "AGGlobalWind"; }
  bool EnableGlobalWind = true;
  float WindTreeAmplitude = 0.2f;
  float WindTreeSpeed = 4.0f;
  float WindTreeScale = 0.5f;
  float WindTreeStiffness = 0.5f;
  float WindGrassAmplitude = 0.5f;
  float WindGrassSpeed = 4.0f;
  float WindGrassScale = 0.5f;
  float WindGrassStiffness = 0.5f;

 protected:
  void Publish() override;

 private:
  friend class Engine::Object;
  AGGlobalWind() = default;
  float WindToggle = 1.0f;
};

// Grass wind, tint, prop snow and snow height in one component.
class AGGlobalSnow final : public AGGlobalComponent {
 public:
  const char* TypeName() const override { return "AGGlobalSnow"; }
  bool EnableGlobalWind = true;
  float WindGrassAmplitude = 0.5f;
  float WindGrassSpeed = 4.0f;
  float WindGrassScale = 0.5f;
  float WindGrassStiffness = 0.5f;
  Engine::AssetPtr<Engine::Texture> TintNoiseTexture;
  bool EnableTintColor = true;
  float TintNoiseTile = 1.0f;
  float TintNoiseContrast = 1.0f;
  float SnowPropsIntensity = 1.0f;
  float SnowPropsOffset = 1.0f;
  float SnowPropsContrast = 1.0f;
  float SnowMinimumHeight = -100.0f;
  float SnowFadeHeight = 1.0f;

 protected:
  void Publish() override;

 private:
  friend class Engine::Object;
  AGGlobalSnow() = default;
  float WindToggle = 1.0f;
  float TintToggle = 1.0f;
};

}  // namespace HarlGame

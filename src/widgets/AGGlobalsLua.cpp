/*
 * Binds the seven environment components to Lua and to stored scenes from one set of lists, so
 * both see the same setting names. ForEachComponent pairs a type name with a list of member
 * pointers and hands both to a visitor. AddLuaClass turns the list into script fields, while
 * AddSceneType registers a factory that adds the component and has Apply parse stored text into
 * its fields. The tint texture has no entry in the lists and is bound apart, for Lua alone.
 */
#include "widgets/AGGlobalsLua.h"

#include <charconv>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "binding/Class.h"
#include "engine/Console.h"
#include "engine/GameObject.h"
#include "engine/assets/ComponentTypes.h"
#include "lua/ScriptComponents.h"
#include "widgets/AGGlobals.h"

namespace HarlGame {

namespace {

// One setting of a component: a float or a toggle.
template <class C>
struct Setting {
  // Must point to a string that outlives the registration, since the scene factories keep copies
  // of the setting; the literals in ForEachComponent do.
  const char* name;
  // Number and Toggle set exactly one of the two member pointers, and the code below takes a null
  // toggle to mean that number is set.
  float C::*number = nullptr;
  bool C::*toggle = nullptr;
};

template <class C>
Setting<C> Number(const char* name, float C::*field) {
  return {name, field, nullptr};
}
template <class C>
Setting<C> Toggle(const char* name, bool C::*field) {
  return {name, nullptr, field};
}

// A stored property's text into the setting; false when it is not a value of the setting's kind.
template <class C>
bool Apply(C& component, const Setting<C>& setting, const std::string& text) {
  if (setting.toggle != nullptr) {
    // Only these two exact spellings pass: "True" or "1" is refused and the field keeps its value.
    if (text != "true" && text != "false") return false;
    component.*setting.toggle = text == "true";
    return true;
  }
  float value = 0.0f;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The whole text must be one number: "3" gives 3.0, but "3m" stops before the m, so end falls
  // short and the text is refused. from_chars ignores the locale, so the decimal separator is a
  // point everywhere.
  if (error != std::errc() || end != text.data() + text.size()) return false;
  component.*setting.number = value;
  return true;
}

template <class C>
void AddLuaClass(Binding::LuaState& lua, const char* typeName, const std::vector<Setting<C>>& settings) {
  const std::string fullName = std::string("HarlGame.") + typeName;
  Binding::Class<C> cls(lua, fullName);
  cls.template Base<Engine::Behaviour>();
  for (const Setting<C>& setting : settings) {
    if (setting.toggle != nullptr) {
      cls.Field(setting.name, setting.toggle);
    } else {
      cls.Field(setting.name, setting.number);
    }
  }
  // A Setting holds a float or a bool, so the texture needs a property of its own. The check is
  // made at compile time: AGGlobalSettings and AGGlobalSnow have the field, and for the other five
  // this block is dropped.
  if constexpr (requires(C c) { c.TintNoiseTexture; }) {
    cls.Property(
        "TintNoiseTexture", [](const C& self) { return self.TintNoiseTexture.Get(); },
        [](C& self, Engine::Texture* texture) { self.TintNoiseTexture = texture; });
  }
  ScriptComponents::Add<C>(fullName);
}

template <class C>
void AddSceneType(const char* typeName, const std::vector<Setting<C>>& settings) {
  // The factory can run long after this call, so it captures the settings by value: the vector
  // that ForEachComponent passes is a temporary that ends with the visit.
  Engine::ComponentTypes::Register(
      typeName,
      [typeName, settings](Engine::GameObject& object, const Engine::AssetPayloads::PropertyList& stored) {
        // Added before the stored list is read, so a setting that the list leaves out keeps its
        // initial value.
        C* component = object.AddComponent<C>();
        for (const auto& [key, text] : stored) {
          const Setting<C>* setting = nullptr;
          for (const Setting<C>& candidate : settings) {
            if (key == candidate.name) setting = &candidate;
          }
          // An unknown name costs a warning, not the component: a stored TintNoiseTexture lands
          // here because the lists leave it out, and the properties after it are still applied.
          if (setting == nullptr) {
            Engine::Console::Warning(std::string(typeName) + " has no setting '" + key + "'; ignored");
          } else if (!Apply(*component, *setting, text)) {
            Engine::Console::Warning(fmt::format("{}.{}: '{}' is not a {}; ignored", typeName, key, text,
                                                 setting->toggle != nullptr ? "true or false" : "number"));
          }
        }
        return component;
      });
}

// Calls visit(typeName, settings) for each of the seven components.
template <class Visit>
void ForEachComponent(Visit&& visit) {
  using S = AGGlobalSettings;
  // Each list has its own component type, so the visitor has to be generic. A new float or bool
  // field reaches Lua and the scenes only once it is listed here, under the name that scripts and
  // stored data use.
  visit("AGGlobalSettings",
        std::vector<Setting<S>>{Number("AOIntensity", &S::AOIntensity),
                                Number("TranslucencyIntensity", &S::TranslucencyIntensity),
                                Number("TranslucencyDistance", &S::TranslucencyDistance),
                                Toggle("EnableTintColor", &S::EnableTintColor),
                                Number("TintNoiseTile", &S::TintNoiseTile),
                                Number("TintNoiseContrast", &S::TintNoiseContrast)});
  using G = AGGlobalSnowGrass;
  visit("AGGlobalSnowGrass", std::vector<Setting<G>>{Number("SnowGrassIntensity", &G::SnowGrassIntensity),
                                                     Number("SnowGrassOffset", &G::SnowGrassOffset),
                                                     Number("SnowGrassContrast", &G::SnowGrassContrast)});
  using P = AGGlobalSnowProps;
  visit("AGGlobalSnowProps", std::vector<Setting<P>>{Number("SnowPropsIntensity", &P::SnowPropsIntensity),
                                                     Number("SnowPropsOffset", &P::SnowPropsOffset),
                                                     Number("SnowPropsContrast", &P::SnowPropsContrast)});
  using T = AGGlobalSnowTree;
  visit("AGGlobalSnowTree",
        std::vector<Setting<T>>{Number("SnowTreeIntensity", &T::SnowTreeIntensity),
                                Number("SnowTreeOffset", &T::SnowTreeOffset),
                                Number("SnowTreeContrast", &T::SnowTreeContrast),
                                Number("SnowTreeArrowDirection", &T::SnowTreeArrowDirection)});
  using H = AGGlobalSnowHeight;
  visit("AGGlobalSnowHeight", std::vector<Setting<H>>{Number("SnowMinimumHeight", &H::SnowMinimumHeight),
                                                      Number("SnowFadeHeight", &H::SnowFadeHeight)});
  using W = AGGlobalWind;
  visit("AGGlobalWind",
        std::vector<Setting<W>>{
            Toggle("EnableGlobalWind", &W::EnableGlobalWind),
            Number("WindTreeAmplitude", &W::WindTreeAmplitude), Number("WindTreeSpeed", &W::WindTreeSpeed),
            Number("WindTreeScale", &W::WindTreeScale), Number("WindTreeStiffness", &W::WindTreeStiffness),
            Number("WindGrassAmplitude", &W::WindGrassAmplitude),
            Number("WindGrassSpeed", &W::WindGrassSpeed), Number("WindGrassScale", &W::WindGrassScale),
            Number("WindGrassStiffness", &W::WindGrassStiffness)});
  using N = AGGlobalSnow;
  visit(
      "AGGlobalSnow",
      std::vector<Setting<N>>{
          Toggle("EnableGlobalWind", &N::EnableGlobalWind),
          Number("WindGrassAmplitude", &N::WindGrassAmplitude), Number("WindGrassSpeed", &N::WindGrassSpeed),
          Number("WindGrassScale", &N::WindGrassScale), Number("WindGrassStiffness", &N::WindGrassStiffness),
          Toggle("EnableTintColor", &N::EnableTintColor), Number("TintNoiseTile", &N::TintNoiseTile),
          Number("TintNoiseContrast", &N::TintNoiseContrast),
          Number("SnowPropsIntensity", &N::SnowPropsIntensity),
          Number("SnowPropsOffset", &N::SnowPropsOffset), Number("SnowPropsContrast", &N::SnowPropsContrast),
          Number("SnowMinimumHeight", &N::SnowMinimumHeight), Number("SnowFadeHeight", &N::SnowFadeHeight)});
}

}  // namespace

// Needs no Lua state, so it also serves a program that loads stored objects without running
// scripts.
void RegisterEnvironmentComponentTypes() {
  ForEachComponent([](const char* typeName, const auto& settings) { AddSceneType(typeName, settings); });
}

void RegisterEnvironmentGlobalsForLua(Binding::LuaState& lua) {
  ForEachComponent(
      [&lua](const char* typeName, const auto& settings) { AddLuaClass(lua, typeName, settings); });
  RegisterEnvironmentComponentTypes();
}

}  // namespace HarlGame

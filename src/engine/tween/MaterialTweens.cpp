/*
 * Builds tweens whose getter and setter read and write one property of a material. The public
 * functions check the pointer and supply the two accessors; Of wraps them around a handle, creates
 * the tween and makes the material its target. The handle is resolved at every call, so a tween
 * can outlast its material.
 */
#include "engine/tween/MaterialTweens.h"

#include <utility>

#include "engine/Errors.h"
#include "engine/tween/Tweens.h"

namespace Engine::Tweening {

namespace {

// Throws when the tween is created, so a null material is reported to the caller and not on a
// later frame.
Material& Checked(Material* material) {
  if (material == nullptr) throw ArgumentError("a material tween needs a material");
  return *material;
}

// When the handle no longer resolves, the getter gives a default value and the setter does
// nothing. T is named by the callers, since it fixes the type both accessors work with.
template <class T, class Get, class Set>
std::shared_ptr<Tweener<T>> Of(Material& material, Get get, Set set, const T& end, float duration) {
  Handle<Material> handle(&material);
  auto tween = Tweens::To<T>(
      [handle, get] {
        Material* m = handle.Get();
        return m != nullptr ? get(*m) : T{};
      },
      [handle, set](const T& value) {
        if (Material* m = handle.Get()) set(*m, value);
      },
      end, duration);
  tween->SetTarget(&material);
  return tween;
}

}  // namespace

std::shared_ptr<Tweener<Color>> MaterialColor(Material* material, const Color& end, float duration,
                                              const std::string& property) {
  return Of<Color>(
      Checked(material), [property](const Material& m) { return m.GetColor(property); },
      [property](Material& m, const Color& c) { m.SetColor(property, c); }, end, duration);
}

std::shared_ptr<Tweener<float>> MaterialFade(Material* material, float endAlpha, float duration,
                                             const std::string& property) {
  return Of<float>(
      Checked(material), [property](const Material& m) { return m.GetColor(property).a; },
      [property](Material& m, const float& alpha) {
        // Reads the colour again at each step and replaces only its alpha, so red, green and blue
        // changes made meanwhile survive.
        Color c = m.GetColor(property);
        c.a = alpha;
        m.SetColor(property, c);
      },
      endAlpha, duration);
}

std::shared_ptr<Tweener<float>> MaterialFloat(Material* material, const std::string& property, float end,
                                              float duration) {
  return Of<float>(
      Checked(material), [property](const Material& m) { return m.GetFloat(property); },
      [property](Material& m, const float& value) { m.SetFloat(property, value); }, end, duration);
}

}  // namespace Engine::Tweening

/*
 * Builds tweens that read and write a UI object's value through that object's own accessors. Each
 * shortcut rejects a null object through Checked, then passes a getter and a setter to Of, which
 * guards them with a handle and creates the tween through Tweens::To. The tween is therefore
 * already registered when it is returned, and the shortcuts set snapping or an axis constraint on
 * it afterwards.
 */
#include "engine/tween/UITweens.h"

#include <string>

#include "engine/Errors.h"
#include "engine/tween/Tweens.h"

namespace Engine::Tweening {

namespace {

template <class O>
O& Checked(O* object, const char* what) {
  if (object == nullptr) throw ArgumentError(std::string("a UI tween needs ") + what);
  return *object;
}

// A tween of one value of a UI object through its getter and setter, doing nothing once the object is gone.
template <class T, class O, class Get, class Set>
std::shared_ptr<Tweener<T>> Of(O& object, Get get, Set set, const T& end, float duration) {
  // The lambdas keep a handle, not the reference, because the tween can outlive the object and a
  // reference would then dangle.
  Handle<O> handle(&object);
  auto tween = Tweens::To<T>(
      [handle, get] {
        O* o = handle.Get();
        return o != nullptr ? get(*o) : T{};
      },
      [handle, set](const T& value) {
        if (O* o = handle.Get()) set(*o, value);
      },
      end, duration);
  // Without a target, Tweens::KillTarget and the other calls by target could not find this tween.
  tween->SetTarget(&object);
  return tween;
}

glm::vec2 Anchored(const RectTransform& r) {
  return r.anchoredPosition();
}
void SetAnchored(RectTransform& r, const glm::vec2& v) {
  r.SetAnchoredPosition(v);
}

}  // namespace

std::shared_ptr<Tweener<glm::vec2>> AnchorPos(RectTransform* rect, const glm::vec2& end, float duration,
                                              bool snapping) {
  auto tween = Of<glm::vec2>(Checked(rect, "a rectangle"), &Anchored, &SetAnchored, end, duration);
  tween->SetSnapping(snapping);
  return tween;
}

std::shared_ptr<Tweener<glm::vec2>> AnchorPosAxis(RectTransform* rect, int axis, float end, float duration,
                                                  bool snapping) {
  if (axis < 0 || axis > 1) throw ArgumentError("axis must be 0 (x) or 1 (y), not " + std::to_string(axis));
  glm::vec2 target(0.0f);
  // Axis 1 with end 40 gives (0, 40) and AxisConstraint::Y; the 0 only fills the axis left out.
  target[axis] = end;
  auto tween = AnchorPos(rect, target, duration, snapping);
  tween->SetAxisConstraint(axis == 0 ? AxisConstraint::X : AxisConstraint::Y);
  return tween;
}

std::shared_ptr<Tweener<glm::vec2>> SizeDelta(RectTransform* rect, const glm::vec2& end, float duration,
                                              bool snapping) {
  auto tween = Of<glm::vec2>(
      Checked(rect, "a rectangle"), [](const RectTransform& r) { return r.sizeDelta(); },
      [](RectTransform& r, const glm::vec2& v) { r.SetSizeDelta(v); }, end, duration);
  tween->SetSnapping(snapping);
  return tween;
}

std::shared_ptr<Tweener<Color>> ColorOf(UI::Graphic* graphic, const Color& end, float duration) {
  return Of<Color>(
      Checked(graphic, "a graphic"), [](const UI::Graphic& g) { return g.color(); },
      [](UI::Graphic& g, const Color& c) { g.SetColor(c); }, end, duration);
}

std::shared_ptr<Tweener<float>> Fade(UI::Graphic* graphic, float endAlpha, float duration) {
  return Of<float>(
      Checked(graphic, "a graphic"), [](const UI::Graphic& g) { return g.color().a; },
      [](UI::Graphic& g, const float& alpha) {
        // The colour is read afresh at every step, so red, green and blue changed meanwhile, say
        // by a ColorOf tween, are kept.
        Color c = g.color();
        c.a = alpha;
        g.SetColor(c);
      },
      endAlpha, duration);
}

}  // namespace Engine::Tweening

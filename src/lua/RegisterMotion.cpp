// The motion libraries as the scripts see them: the animation types under "Engine" (curves and keyframes,
// clips and their events, the clip player with its states, the animator with its controller and state
// info), the tweening library under "Engine.Tweening" (its entry Tweens, the tween types, settings, virtual
// tweens, the ease factory and the enumerations) and its shortcuts as methods of the engine types
// (transform:TweenMove(...)). Animation events call the function of that name in the Lua table of each
// script component (LuaBehaviour) of the animated object, as table:Function(event).
//
// Every tween reaches Lua as one class with every member: a method that belongs to one kind only (From on
// a tweener, Append on a sequence) raises an error naming the kind on the others. Chained calls return the
// tween itself, so `Tweens.To(...):SetEase(Ease.OutBack):SetLoops(2, LoopType.Yoyo)` reads as one
// statement. Ids are numbers or strings.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "binding/Callback.h"
#include "binding/Class.h"
#include "engine/Color.h"
#include "engine/Errors.h"
#include "engine/Transform.h"
#include "engine/anim/Animation.h"
#include "engine/anim/AnimationEvents.h"
#include "engine/anim/AnimationJson.h"
#include "engine/anim/Animator.h"
#include "engine/anim/SkeletonGraphic.h"
#include "engine/tween/MaterialTweens.h"
#include "engine/tween/PathTweens.h"
#include "engine/tween/TextTween.h"
#include "engine/tween/TransformTweens.h"
#include "engine/tween/TweenParams.h"
#include "engine/tween/Tweens.h"
#include "engine/tween/UITweens.h"
#include "engine/tween/VirtualTween.h"
#include "engine/ui/Image.h"
#include "lua/LuaBehaviour.h"
#include "lua/ScriptRegistrations.h"

namespace HarlGame {

namespace {

using Binding::Class;
using Binding::Enum;
namespace T = Engine::Tweening;
using TweenRef = std::shared_ptr<T::Tween>;
using Callback = std::function<void()>;

// A custom ease as a script value (from the ease factory).
struct CustomEase {
  // May be empty. Evaluate tests for that and then falls back to a straight line.
  T::EaseFunction function;
};

// Turns the reference a bound method receives back into a shared owner, which is what lets calls
// be chained. shared_from_this joins the existing ownership, while a new shared_ptr built from the
// address would start a second count and destroy the tween twice. The tween must already be owned
// by a shared_ptr, otherwise std::bad_weak_ptr is thrown.
TweenRef Self(T::Tween& tween) {
  return tween.shared_from_this();
}

// Gate for the members that exist on sequences alone. Scripts can call them on any tween, so the
// kind is checked at run time. Calling Append on a tweener raises "Append: only a sequence has
// it".
T::Sequence& AsSequence(T::Tween& tween, const char* member) {
  // The pointer form of dynamic_cast gives null on a mismatch, which leaves room for an error that
  // names the member. The reference form would throw a bare std::bad_cast.
  auto* sequence = dynamic_cast<T::Sequence*>(&tween);
  if (sequence == nullptr)
    throw Engine::InvalidOperationError(std::string(member) + ": only a sequence has it");
  return *sequence;
}

// Counterpart of AsSequence for tweener members that do not depend on the animated value's type,
// such as SetSnapping, SetAxisConstraint and From without a value. Members that take a value need
// the exact type and go through AsTweenerOf.
T::TweenerBase& AsTweener(T::Tween& tween, const char* member) {
  auto* tweener = dynamic_cast<T::TweenerBase*>(&tween);
  if (tweener == nullptr)
    throw Engine::InvalidOperationError(std::string(member) + ": only a tweener has it");
  return *tweener;
}

template <class V>
T::Tweener<V>& AsTweenerOf(T::Tween& tween, const char* member, const char* kind) {
  // The cast succeeds just for the exact value type: a Tweener<float> is not a Tweener<glm::vec3>.
  // Giving From a Vector3 on a number tween raises "From: the tween is not a tween of a Vector3",
  // and a sequence fails in the same way. kind serves the message and takes no part in the check.
  auto* tweener = dynamic_cast<T::Tweener<V>*>(&tween);
  if (tweener == nullptr) {
    throw Engine::InvalidOperationError(std::string(member) + ": the tween is not a tween of a " + kind);
  }
  return *tweener;
}

// From(value[, setImmediately[, relative]]) and ChangeEndValue(value) for one value type.
template <class V>
void AddValueMembers(Class<T::Tween>& type, const char* kind) {
  // Each call of this template adds another set of overloads under the same two names, so the type
  // of the script's value decides which V is asked for. The lambdas keep kind as a bare pointer
  // and outlive this call, so it has to be a string that lives as long as the bindings. The
  // callers pass literals.
  type.Method("From",
              [kind](T::Tween& self, const V& from) {
                AsTweenerOf<V>(self, "From", kind).From(from);
                return Self(self);
              })
      .Method("From",
              [kind](T::Tween& self, const V& from, bool setImmediately) {
                // The first boolean after a value is setImmediately, and relative comes second.
                // This differs from From(true) without a value, where the lone boolean means
                // relative.
                AsTweenerOf<V>(self, "From", kind).From(from, setImmediately);
                return Self(self);
              })
      .Method("From",
              [kind](T::Tween& self, const V& from, bool setImmediately, bool relative) {
                AsTweenerOf<V>(self, "From", kind).From(from, setImmediately, relative);
                return Self(self);
              })
      .Method("ChangeEndValue", [kind](T::Tween& self, const V& end) {
        AsTweenerOf<V>(self, "ChangeEndValue", kind).ChangeEndValue(end);
        return Self(self);
      });
}

// Tweens.To(getter, setter, endValue, duration) for one value type.
template <class V>
void AddTo(Class<T::Tweens>& type) {
  // Adds one To overload per value type. The getter and setter are plain functions and the
  // duration is a number in each of them, so endValue is the argument that tells the overloads
  // apart.
  type.StaticMethod(
      "To", [](std::function<V()> getter, std::function<void(V)> setter, const V& end, float duration) {
        // The script's setter is moved into the lambda given to the tween, so it stays alive for
        // as long as the tween holds that lambda. Wrapping the result in TweenRef presents it as a
        // plain Tween, the class on which the chainable members are registered.
        return TweenRef(T::Tweens::To<V>(
            std::move(getter), [setter = std::move(setter)](const V& v) { setter(v); }, end, duration));
      });
}

void RegisterEnums(Binding::LuaState& lua) {
  // The ease names go through a table and a loop, while the smaller enumerations below are chained
  // directly. An ease added to T::Ease stays unknown to scripts by name until it gets a row here.
  Enum<T::Ease> ease(lua, "Engine.Tweening.Ease");
  const std::pair<const char*, T::Ease> eases[] = {
      {"Unset", T::Ease::Unset},           {"Linear", T::Ease::Linear},
      {"InSine", T::Ease::InSine},         {"OutSine", T::Ease::OutSine},
      {"InOutSine", T::Ease::InOutSine},   {"InQuad", T::Ease::InQuad},
      {"OutQuad", T::Ease::OutQuad},       {"InOutQuad", T::Ease::InOutQuad},
      {"InCubic", T::Ease::InCubic},       {"OutCubic", T::Ease::OutCubic},
      {"InOutCubic", T::Ease::InOutCubic}, {"InQuart", T::Ease::InQuart},
      {"OutQuart", T::Ease::OutQuart},     {"InOutQuart", T::Ease::InOutQuart},
      {"InQuint", T::Ease::InQuint},       {"OutQuint", T::Ease::OutQuint},
      {"InOutQuint", T::Ease::InOutQuint}, {"InExpo", T::Ease::InExpo},
      {"OutExpo", T::Ease::OutExpo},       {"InOutExpo", T::Ease::InOutExpo},
      {"InCirc", T::Ease::InCirc},         {"OutCirc", T::Ease::OutCirc},
      {"InOutCirc", T::Ease::InOutCirc},   {"InElastic", T::Ease::InElastic},
      {"OutElastic", T::Ease::OutElastic}, {"InOutElastic", T::Ease::InOutElastic},
      {"InBack", T::Ease::InBack},         {"OutBack", T::Ease::OutBack},
      {"InOutBack", T::Ease::InOutBack},   {"InBounce", T::Ease::InBounce},
      {"OutBounce", T::Ease::OutBounce},   {"InOutBounce", T::Ease::InOutBounce},
      {"Custom", T::Ease::Custom},
  };
  for (const auto& [name, value] : eases) ease.Value(name, value);

  // The loop type is the second argument of SetLoops and the type of Tweens.defaultLoopType.
  // SetLoops called with a count alone keeps the loop type the tween already has.
  Enum<T::LoopType>(lua, "Engine.Tweening.LoopType")
      .Value("Restart", T::LoopType::Restart)
      .Value("Yoyo", T::LoopType::Yoyo)
      .Value("Incremental", T::LoopType::Incremental);
  Enum<T::UpdateType>(lua, "Engine.Tweening.UpdateType")
      .Value("Normal", T::UpdateType::Normal)
      .Value("Late", T::UpdateType::Late)
      .Value("Fixed", T::UpdateType::Fixed)
      .Value("Manual", T::UpdateType::Manual);
  // Type of Tweens.defaultAutoPlay, which reads and writes the library's shared defaults.
  Enum<T::AutoPlay>(lua, "Engine.Tweening.AutoPlay")
      .Value("None", T::AutoPlay::None)
      .Value("AutoPlaySequences", T::AutoPlay::AutoPlaySequences)
      .Value("AutoPlayTweeners", T::AutoPlay::AutoPlayTweeners)
      .Value("All", T::AutoPlay::All);
  Enum<T::AxisConstraint>(lua, "Engine.Tweening.AxisConstraint")
      .Value("None", T::AxisConstraint::None)
      .Value("X", T::AxisConstraint::X)
      .Value("Y", T::AxisConstraint::Y)
      .Value("Z", T::AxisConstraint::Z)
      .Value("W", T::AxisConstraint::W);
  Enum<T::LogBehaviour>(lua, "Engine.Tweening.LogBehaviour")
      .Value("Default", T::LogBehaviour::Default)
      .Value("Verbose", T::LogBehaviour::Verbose)
      .Value("ErrorsOnly", T::LogBehaviour::ErrorsOnly);
  Enum<T::RotateMode>(lua, "Engine.Tweening.RotateMode")
      .Value("Fast", T::RotateMode::Fast)
      .Value("FastBeyond360", T::RotateMode::FastBeyond360)
      .Value("WorldAxisAdd", T::RotateMode::WorldAxisAdd)
      .Value("LocalAxisAdd", T::RotateMode::LocalAxisAdd);
  Enum<T::PathType>(lua, "Engine.Tweening.PathType")
      .Value("Linear", T::PathType::Linear)
      .Value("CatmullRom", T::PathType::CatmullRom);
  Enum<T::PathMode>(lua, "Engine.Tweening.PathMode")
      .Value("Ignore", T::PathMode::Ignore)
      .Value("Full3D", T::PathMode::Full3D)
      .Value("TopDown2D", T::PathMode::TopDown2D)
      .Value("Sidescroller2D", T::PathMode::Sidescroller2D);
  // Passed to the longer forms of Tweens.Text, after the rich flag. The form that also takes a
  // string of characters hands that string on whatever the mode is.
  Enum<T::ScrambleMode>(lua, "Engine.Tweening.ScrambleMode")
      .Value("None", T::ScrambleMode::None)
      .Value("All", T::ScrambleMode::All)
      .Value("Uppercase", T::ScrambleMode::Uppercase)
      .Value("Lowercase", T::ScrambleMode::Lowercase)
      .Value("Numerals", T::ScrambleMode::Numerals)
      .Value("Custom", T::ScrambleMode::Custom);
  // Values of the tweenType property. Since tweens share one script class, a script can read it
  // before calling a member that exists on one kind alone and would raise an error on the others.
  Enum<T::TweenType>(lua, "Engine.Tweening.TweenType")
      .Value("Tweener", T::TweenType::Tweener)
      .Value("Sequence", T::TweenType::Sequence)
      .Value("Callback", T::TweenType::Callback);
}

void RegisterTween(Binding::LuaState& lua) {
  // No constructor is registered, so scripts receive a CustomEase from the EaseFactory methods and
  // pass it to SetEase or back into StopMotion.
  Class<CustomEase>(lua, "Engine.Tweening.CustomEase")
      .Method("Evaluate", [](const CustomEase& self, float t, float d) {
        // Without a function the ease is linear: 0.5 elapsed out of a duration of 2 gives 0.25.
        return self.function ? self.function(t, d) : t / d;
      });

  // Kept in a variable because the members are added in several groups and by helpers that take
  // the class. Further down some names appear twice, once as a lambda and once as a member
  // pointer, as with Restart, Goto and Kill. A pointer to a member function carries no default
  // arguments, so the lambda serves the short call and the pointer the full one.
  Class<T::Tween> tween(lua, "Engine.Tweening.Tween");
  // Settings.
  tween
      .Method("SetId",
              [](T::Tween& self, std::int64_t id) {
                // Ids come in two overloads because a tween id holds either an integer or a
                // string, and each keeps its own kind.
                self.SetId(id);
                return Self(self);
              })
      .Method("SetId",
              [](T::Tween& self, std::string id) {
                self.SetId(std::move(id));
                return Self(self);
              })
      .Property("id",
                [](const T::Tween& self) -> std::optional<std::string> {
                  // Reading an id gives text for both kinds, so the ids 7 and "7" look alike here
                  // even though the tween stores them differently. get_if returns null when the id
                  // holds another kind, which makes these tests safe to run one after the other.
                  if (const auto* text = std::get_if<std::string>(&self.Id())) return *text;
                  if (const auto* number = std::get_if<std::int64_t>(&self.Id()))
                    return std::to_string(*number);
                  // Reached when the id holds neither a string nor an integer, so a tween without
                  // either reports no id instead of an empty string or 0.
                  return std::nullopt;
                })
      .Method("SetTarget",
              [](T::Tween& self, Engine::Object* target) {
                // What the tween keeps is not handed out directly: the target property below runs
                // it through Object::Resolve on each read, so scripts get the result of a fresh
                // lookup.
                self.SetTarget(target);
                return Self(self);
              })
      .Property("target", [](const T::Tween& self) { return Engine::Object::Resolve(self.Target()); })
      .Method("SetLoops",
              [](T::Tween& self, int loops) {
                // Passes the present loop type along, so the short form changes the count alone.
                // SetLoops(2, LoopType.Yoyo) followed by SetLoops(5) ends as five yoyo loops.
                self.SetLoops(loops, self.GetLoopType());
                return Self(self);
              })
      .Method("SetLoops",
              [](T::Tween& self, int loops, T::LoopType type) {
                self.SetLoops(loops, type);
                return Self(self);
              })
      .Method("SetDelay",
              [](T::Tween& self, float delay) {
                self.SetDelay(delay);
                return Self(self);
              })
      .Method("SetAutoKill",
              [](T::Tween& self) {
                // Calling a switch without an argument turns it on. SetRelative and SetSpeedBased
                // follow the same convention, and false has to be given explicitly.
                self.SetAutoKill(true);
                return Self(self);
              })
      .Method("SetAutoKill",
              [](T::Tween& self, bool autoKill) {
                self.SetAutoKill(autoKill);
                return Self(self);
              })
      .Method("SetUpdate",
              [](T::Tween& self, bool ignoreTimeScale) {
                // The C++ call sets both the update type and the time scale flag, so each
                // one-argument form reads the other setting back from the tween.
                // SetUpdate(UpdateType.Late):SetUpdate(true) therefore ends as a late update that
                // ignores the time scale, in whichever order the two are called.
                self.SetUpdate(self.GetUpdateType(), ignoreTimeScale);
                return Self(self);
              })
      .Method("SetUpdate",
              [](T::Tween& self, T::UpdateType type) {
                self.SetUpdate(type, self.IgnoresTimeScale());
                return Self(self);
              })
      .Method("SetUpdate",
              [](T::Tween& self, T::UpdateType type, bool ignoreTimeScale) {
                self.SetUpdate(type, ignoreTimeScale);
                return Self(self);
              })
      .Method("SetEase",
              [](T::Tween& self, T::Ease ease) {
                self.SetEase(ease);
                return Self(self);
              })
      .Method("SetEase",
              [](T::Tween& self, T::Ease ease, float overshootOrAmplitude) {
                // One number fills the slot shared by overshoot and amplitude. The three-argument
                // form below uses the same slot for the amplitude and adds the period.
                self.SetEase(ease, overshootOrAmplitude);
                return Self(self);
              })
      .Method("SetEase",
              [](T::Tween& self, T::Ease ease, float amplitude, float period) {
                self.SetEase(ease, amplitude, period);
                return Self(self);
              })
      .Method("SetEase",
              [](T::Tween& self, const CustomEase& ease) {
                // Hands over the wrapped function itself. The CustomEase object is not kept, so a
                // script may drop it after this call.
                self.SetEase(ease.function);
                return Self(self);
              })
      .Method("SetEase",
              [](T::Tween& self, const Engine::AnimationCurve& curve) {
                // The curve's time runs over the tween's duration as 0..1.
                self.SetEase([curve](float elapsed, float duration) {
                  // The curve is captured by copy, because the reference is good for this call
                  // alone while the tween evaluates later. Edits a script makes to its curve
                  // afterwards do not reach the tween. With 0.5 elapsed of 2 the curve is read at
                  // 0.25. A zero duration would divide by zero, so the curve is read at its end,
                  // 1, instead.
                  return curve.Evaluate(duration > 0.0f ? elapsed / duration : 1.0f);
                });
                return Self(self);
              })
      .Method("SetEase",
              [](T::Tween& self, std::function<float(float, float)> ease) {
                // A script function gets the same pair as the curve wrapper above, elapsed time
                // and duration, and not a fraction. A linear ease is thus written as elapsed
                // divided by duration.
                self.SetEase(std::move(ease));
                return Self(self);
              })
      .Method("SetRelative",
              [](T::Tween& self) {
                self.SetRelative(true);
                return Self(self);
              })
      .Method("SetRelative",
              [](T::Tween& self, bool relative) {
                self.SetRelative(relative);
                return Self(self);
              })
      .Method("SetSpeedBased",
              [](T::Tween& self) {
                self.SetSpeedBased(true);
                return Self(self);
              })
      .Method("SetSpeedBased",
              [](T::Tween& self, bool speedBased) {
                self.SetSpeedBased(speedBased);
                return Self(self);
              })
      .Method("SetAs",
              [](T::Tween& self, const T::TweenParams& params) {
                // ApplyTo receives the tween while the settings are a const reference, so one
                // TweenParams object can be applied to several tweens in turn.
                params.ApplyTo(self);
                return Self(self);
              })
      .Property("timeScale", &T::Tween::TimeScale,
                [](T::Tween& self, float scale) { self.SetTimeScale(scale); });

  // Callbacks.
  const auto callback = [&tween](const char* name, T::Tween& (T::Tween::*set)(T::Tween::Callback)) {
    // The inner lambda captures the member pointer by value because it outlives this helper, while
    // tween is captured by reference and is used during registration alone. A call without a
    // function passes an empty Callback to the setter.
    tween.Method(name, [set](T::Tween& self, std::optional<Callback> fn) {
      (self.*set)(fn ? std::move(*fn) : Callback{});
      return Self(self);
    });
  };
  // A further callback needs one more line here, as long as its setter takes a Tween::Callback and
  // returns Tween&. Any other signature does not match the helper's parameter and fails to
  // compile.
  callback("OnStart", &T::Tween::OnStart);
  callback("OnPlay", &T::Tween::OnPlay);
  callback("OnPause", &T::Tween::OnPause);
  callback("OnUpdate", &T::Tween::OnUpdate);
  callback("OnStepComplete", &T::Tween::OnStepComplete);
  callback("OnComplete", &T::Tween::OnComplete);
  callback("OnKill", &T::Tween::OnKill);
  callback("OnRewind", &T::Tween::OnRewind);

  // Tweener members.
  tween
      .Method("From",
              [](T::Tween& self) {
                // Without a value there is no type to match, so the base class of all tweeners is
                // enough. The forms with a value are added by AddValueMembers.
                AsTweener(self, "From").From();
                return Self(self);
              })
      .Method("From",
              [](T::Tween& self, bool relative) {
                // Here the boolean stands alone and means relative. A boolean that follows a value
                // is setImmediately.
                AsTweener(self, "From").From(relative);
                return Self(self);
              })
      .Method("SetSnapping",
              [](T::Tween& self, bool snapping) {
                AsTweener(self, "SetSnapping").SetSnapping(snapping);
                return Self(self);
              })
      .Method("SetAxisConstraint", [](T::Tween& self, T::AxisConstraint axis) {
        AsTweener(self, "SetAxisConstraint").SetAxisConstraint(axis);
        return Self(self);
      });
  // These are the six value types for which RegisterEntry adds Tweens.To. Keep both lists in step:
  // a type present there but not here would give tweens whose From and ChangeEndValue do not
  // accept their own value type.
  AddValueMembers<float>(tween, "number");
  AddValueMembers<glm::vec2>(tween, "Vector2");
  AddValueMembers<glm::vec3>(tween, "Vector3");
  AddValueMembers<glm::vec4>(tween, "Vector4");
  AddValueMembers<Engine::Color>(tween, "Color");
  AddValueMembers<glm::quat>(tween, "Quaternion");

  // Sequence members.
  tween
      .Method("Append",
              [](T::Tween& self, const TweenRef& other) {
                // The argument may be any tween, another sequence included. The result is the
                // sequence and not the tween just added, so in seq:Append(a):Join(b) the Join acts
                // on seq.
                AsSequence(self, "Append").Append(other);
                return Self(self);
              })
      .Method("Prepend",
              [](T::Tween& self, const TweenRef& other) {
                AsSequence(self, "Prepend").Prepend(other);
                return Self(self);
              })
      .Method("Join",
              [](T::Tween& self, const TweenRef& other) {
                AsSequence(self, "Join").Join(other);
                return Self(self);
              })
      .Method("Insert",
              [](T::Tween& self, float at, const TweenRef& other) {
                // The position comes before the tween, and InsertCallback below has the same
                // order.
                AsSequence(self, "Insert").Insert(at, other);
                return Self(self);
              })
      .Method("AppendInterval",
              [](T::Tween& self, float seconds) {
                AsSequence(self, "AppendInterval").AppendInterval(seconds);
                return Self(self);
              })
      .Method("PrependInterval",
              [](T::Tween& self, float seconds) {
                AsSequence(self, "PrependInterval").PrependInterval(seconds);
                return Self(self);
              })
      .Method("AppendCallback",
              [](T::Tween& self, Callback fn) {
                // Sequence callbacks take a plain Callback, whereas OnStart and its relatives take
                // an optional one and so have a defined meaning for a call without a function.
                AsSequence(self, "AppendCallback").AppendCallback(std::move(fn));
                return Self(self);
              })
      .Method("PrependCallback",
              [](T::Tween& self, Callback fn) {
                AsSequence(self, "PrependCallback").PrependCallback(std::move(fn));
                return Self(self);
              })
      .Method("InsertCallback", [](T::Tween& self, float at, Callback fn) {
        AsSequence(self, "InsertCallback").InsertCallback(at, std::move(fn));
        return Self(self);
      });

  // Control and state.
  tween.Method("Play", &T::Tween::Play)
      .Method("Pause", &T::Tween::Pause)
      .Method("TogglePause", &T::Tween::TogglePause)
      .Method("PlayForward", &T::Tween::PlayForward)
      .Method("PlayBackwards", &T::Tween::PlayBackwards)
      .Method("Flip", &T::Tween::Flip)
      .Method("Restart", [](T::Tween& self) { self.Restart(); })
      .Method("Restart", &T::Tween::Restart)
      .Method("Rewind", [](T::Tween& self) { self.Rewind(); })
      .Method("Rewind", &T::Tween::Rewind)
      .Method("Complete", &T::Tween::Complete)
      .Method("Goto", [](T::Tween& self, float at) { self.Goto(at); })
      .Method("Goto", &T::Tween::Goto)
      .Method("Kill", [](T::Tween& self) { self.Kill(); })
      .Method("Kill", &T::Tween::Kill)
      .Method("IsActive", &T::Tween::IsActive)
      .Method("IsPlaying", &T::Tween::IsPlaying)
      .Method("IsComplete", &T::Tween::IsComplete)
      .Method("IsBackwards", &T::Tween::IsBackwards)
      .Method("IsInitialized", &T::Tween::IsInitialized)
      .Method("Duration", [](const T::Tween& self) { return self.Duration(); })
      .Method("Duration", &T::Tween::Duration)
      .Method("Elapsed", [](const T::Tween& self) { return self.Elapsed(); })
      .Method("Elapsed", &T::Tween::Elapsed)
      .Method("ElapsedPercentage", [](const T::Tween& self) { return self.ElapsedPercentage(); })
      .Method("ElapsedPercentage", &T::Tween::ElapsedPercentage)
      .Method("ElapsedDelay", &T::Tween::ElapsedDelay)
      .Method("CompletedLoops", &T::Tween::CompletedLoops)
      .Method("Loops", &T::Tween::Loops)
      .Property("tweenType", &T::Tween::Type);

  // These classes add no members of their own. They name the concrete types for functions that
  // return them undiluted, and take their members from Tween. They stand after the last member
  // added to Tween because a class copies its base's members when it is registered. A member added
  // to Tween further down would be absent from them.
  Class<T::TweenerBase>(lua, "Engine.Tweening.Tweener").Base<T::Tween>();
  Class<T::Tweener<glm::vec3>>(lua, "Engine.Tweening.Vector3Tweener").Base<T::TweenerBase>();
  Class<T::Sequence>(lua, "Engine.Tweening.Sequence").Base<T::Tween>();
}

void RegisterSettings(Binding::LuaState& lua) {
  using P = T::TweenParams;
  // A reusable bundle of settings that a script builds with the constructor and hands to SetAs.
  // Each setter returns the address of the reference the C++ setter gives back, so a chain keeps
  // working on the same object and makes no copies.
  Class<P> params(lua, "Engine.Tweening.TweenParams");
  params.Constructor<>()
      .Method("SetId", [](P& self, std::int64_t id) { return &self.SetId(id); })
      .Method("SetId", [](P& self, std::string id) { return &self.SetId(std::move(id)); })
      .Method("SetTarget", [](P& self, Engine::Object* target) { return &self.SetTarget(target); })
      .Method("SetLoops", [](P& self, int loops) { return &self.SetLoops(loops); })
      .Method("SetLoops", [](P& self, int loops, T::LoopType type) { return &self.SetLoops(loops, type); })
      .Method("SetDelay", [](P& self, float delay) { return &self.SetDelay(delay); })
      .Method("SetAutoKill", [](P& self, bool autoKill) { return &self.SetAutoKill(autoKill); })
      .Method("SetUpdate", [](P& self, T::UpdateType type) { return &self.SetUpdate(type); })
      .Method("SetUpdate",
              [](P& self, T::UpdateType type, bool unscaled) { return &self.SetUpdate(type, unscaled); })
      .Method("SetEase",
              [](P& self, T::Ease ease) {
                // NAN marks the numbers the script did not give: the second slot is overshoot or
                // amplitude, the third the period. NaN compares unequal even to itself, so code
                // that looks for it has to use isnan and not ==.
                return &self.SetEase(T::EaseSettings{ease, NAN, NAN, {}});
              })
      .Method("SetEase",
              [](P& self, T::Ease ease, float overshoot) {
                return &self.SetEase(T::EaseSettings{ease, overshoot, NAN, {}});
              })
      .Method("SetEase",
              [](P& self, T::Ease ease, float amplitude, float period) {
                return &self.SetEase(T::EaseSettings{ease, amplitude, period, {}});
              })
      .Method("SetEase",
              [](P& self, const CustomEase& ease) {
                // The function goes into the fourth slot together with Ease::Custom. The overloads
                // for named eases leave that slot empty.
                return &self.SetEase(T::EaseSettings{T::Ease::Custom, NAN, NAN, ease.function});
              })
      .Method("SetRelative", [](P& self, bool relative) { return &self.SetRelative(relative); })
      .Method("SetSpeedBased", [](P& self, bool speedBased) { return &self.SetSpeedBased(speedBased); })
      .Method("OnStart", [](P& self, Callback fn) { return &self.OnStart(std::move(fn)); })
      .Method("OnPlay", [](P& self, Callback fn) { return &self.OnPlay(std::move(fn)); })
      .Method("OnUpdate", [](P& self, Callback fn) { return &self.OnUpdate(std::move(fn)); })
      .Method("OnStepComplete", [](P& self, Callback fn) { return &self.OnStepComplete(std::move(fn)); })
      .Method("OnComplete", [](P& self, Callback fn) { return &self.OnComplete(std::move(fn)); })
      .Method("OnKill", [](P& self, Callback fn) { return &self.OnKill(std::move(fn)); })
      .Method("Clear", [](P& self) { return &self.Clear(); });

  // EaseSettings serves here as the C++ type behind the script name EaseFactory. No constructor or
  // field is registered, so scripts see a holder of static functions.
  Class<T::EaseSettings>(lua, "Engine.Tweening.EaseFactory")
      .StaticMethod(
          "StopMotion",
          [](int fps) {
            // The default ease is read when StopMotion is called, so a later change of
            // Tweens.defaultEaseType affects new calls and not the CustomEase already returned.
            // The ease type alone is taken from the defaults. Overshoot and period are passed as
            // not given.
            return CustomEase{T::StopMotion(fps, T::EaseSettings{T::Tweens::Defaults().ease, NAN, NAN, {}})};
          })
      .StaticMethod("StopMotion",
                    [](int fps, T::Ease ease) {
                      return CustomEase{T::StopMotion(fps, T::EaseSettings{ease, NAN, NAN, {}})};
                    })
      .StaticMethod("StopMotion", [](int fps, const CustomEase& ease) {
        // Since the argument and the result are both a CustomEase, the outcome of one StopMotion
        // call can be fed into another.
        return CustomEase{T::StopMotion(fps, T::EaseSettings{T::Ease::Custom, NAN, NAN, ease.function})};
      });

  // Tweens and calculations without an object to animate. Float delivers its values through a
  // function, EasedValue computes a number, and DelayedCall runs a function later.
  Class<T::VirtualTween>(lua, "Engine.Tweening.VirtualTween")
      .StaticMethod("Float",
                    [](float from, float to, float duration, std::function<void(float)> onUpdate) {
                      return TweenRef(T::VirtualTween::Float(from, to, duration, std::move(onUpdate)));
                    })
      .StaticMethod(
          "EasedValue",
          [](float from, float to, float percentage, T::Ease ease) {
            // Returns the eased number at once and creates no tween. The percentage comes from the
            // script, so nothing here advances with time.
            return T::VirtualTween::EasedValue(from, to, percentage, T::EaseSettings{ease, NAN, NAN, {}});
          })
      .StaticMethod("EasedValue",
                    [](float from, float to, float percentage, T::Ease ease, float overshoot) {
                      return T::VirtualTween::EasedValue(from, to, percentage,
                                                         T::EaseSettings{ease, overshoot, NAN, {}});
                    })
      .StaticMethod("DelayedCall",
                    [](float delay, Callback fn) { return T::Tweens::DelayedCall(delay, std::move(fn)); })
      .StaticMethod("DelayedCall", [](float delay, Callback fn, bool ignoreTimeScale) {
        // Both DelayedCall forms forward to Tweens::DelayedCall, just as the entry's own do, so
        // the two script names behave alike. The shorter form leaves the time scale choice to the
        // C++ default.
        return T::Tweens::DelayedCall(delay, std::move(fn), ignoreTimeScale);
      });
}

// Tweens.Name(id or target, ...): one overload per kind of key.
template <class F>
void AddKeyed(Class<T::Tweens>& type, const char* name, F byKey) {
  // byKey must be callable with a TweenId and with an Engine::Object*. It is copied into each of
  // the three lambdas because they outlive this call. Building the TweenId explicitly keeps
  // integer and string ids apart, as SetId does.
  type.StaticMethod(name, [byKey](std::int64_t id) { return byKey(T::TweenId(id)); })
      .StaticMethod(name, [byKey](std::string id) { return byKey(T::TweenId(std::move(id))); })
      .StaticMethod(name, [byKey](Engine::Object* target) { return byKey(target); });
}

// Turns the general object a script passed into the class a tween function needs. Null is rejected
// with the same error as a wrong class, since dynamic_cast of a null pointer yields null. Fade on
// something else raises "Fade: the object is not a graphic". The returned reference does not own
// the object.
template <class O>
O& Expect(Engine::Object* object, const char* function, const char* kind) {
  auto* typed = dynamic_cast<O*>(object);
  if (typed == nullptr) throw Engine::ArgumentError(std::string(function) + ": the object is not a " + kind);
  return *typed;
}

// Copies the array part of a Lua table, so changes a script makes to the table afterwards do not
// affect the points.
std::vector<glm::vec3> Waypoints(const Binding::LuaTable& table) {
  std::vector<glm::vec3> points;
  // Lua arrays start at 1, and the loop ends at the first index without a point. A gap cuts the
  // list short: points at 1, 2 and 4 give two waypoints. An empty table gives an empty list.
  for (lua_Integer i = 1;; ++i) {
    auto point = table.Get<std::optional<glm::vec3>>(i);
    if (!point) break;
    points.push_back(*point);
  }
  return points;
}

// Colour and fade on a graphic class, when it is registered (each class, since a class registered before
// this one copied its base's members then).
template <class G>
void AddGraphicTweens(Binding::LuaState& lua) {
  // A class the scripts do not know is skipped without an error, so the same registration works
  // whether or not the UI classes are present.
  if (Binding::Detail::ClassOf<G>(lua.Raw()) == nullptr) return;
  // Extend adds to the class already registered, so its existing members stay. The lambdas take G
  // itself, which matches the class the methods are attached to.
  Class<G>::Extend(lua)
      .Method("TweenColor",
              [](G& g, const Engine::Color& end, float d) { return TweenRef(T::ColorOf(&g, end, d)); })
      .Method("TweenFade", [](G& g, float alpha, float d) { return TweenRef(T::Fade(&g, alpha, d)); });
}

// Tweens of UI and material values: on the entry for any object, and as methods of those types when they
// are registered before this registration runs.
void RegisterUIShortcuts(Binding::LuaState& lua, Class<T::Tweens>& entry) {
  using Engine::RectTransform;
  using Engine::UI::Graphic;
  using Engine::UI::Text;
  // The entry's functions take any Engine::Object and check the class when called, so they do not
  // depend on which UI classes were registered. The trade-off is that a wrong object is noticed at
  // the call, through Expect.
  entry
      .StaticMethod("ToColor",
                    [](Engine::Object* graphic, const Engine::Color& end, float d) {
                      return TweenRef(T::ColorOf(&Expect<Graphic>(graphic, "ToColor", "graphic"), end, d));
                    })
      .StaticMethod("Fade",
                    [](Engine::Object* graphic, float alpha, float d) {
                      return TweenRef(T::Fade(&Expect<Graphic>(graphic, "Fade", "graphic"), alpha, d));
                    })
      .StaticMethod("Text",
                    [](Engine::Object* text, std::string end, float d) {
                      return TweenRef(T::TweenText(&Expect<Text>(text, "Text", "text"), std::move(end), d));
                    })
      .StaticMethod(
          "Text",
          [](Engine::Object* text, std::string end, float d, bool rich, T::ScrambleMode mode) {
            return TweenRef(T::TweenText(&Expect<Text>(text, "Text", "text"), std::move(end), d, rich, mode));
          })
      .StaticMethod("Text", [](Engine::Object* text, std::string end, float d, bool rich,
                               T::ScrambleMode mode, const std::string& chars) {
        // The character string is the last argument, so a script that wants it must also give the
        // rich flag and the mode.
        return TweenRef(
            T::TweenText(&Expect<Text>(text, "Text", "text"), std::move(end), d, rich, mode, chars));
      });

  entry
      .StaticMethod("MaterialColor",
                    [](Engine::Object* material, const Engine::Color& end, float d) {
                      // Without a property name the choice of property is left to the C++
                      // function's default. The next overload names it as the last argument.
                      return TweenRef(T::MaterialColor(
                          &Expect<Engine::Material>(material, "MaterialColor", "material"), end, d));
                    })
      .StaticMethod(
          "MaterialColor",
          [](Engine::Object* material, const Engine::Color& end, float d, const std::string& property) {
            return TweenRef(T::MaterialColor(&Expect<Engine::Material>(material, "MaterialColor", "material"),
                                             end, d, property));
          })
      .StaticMethod("MaterialFade",
                    [](Engine::Object* material, float alpha, float d) {
                      return TweenRef(T::MaterialFade(
                          &Expect<Engine::Material>(material, "MaterialFade", "material"), alpha, d));
                    })
      .StaticMethod(
          "MaterialFloat", [](Engine::Object* material, const std::string& property, float end, float d) {
            // A float has no form without a property name, and the name comes before the end value
            // here, while MaterialColor takes it last.
            return TweenRef(T::MaterialFloat(&Expect<Engine::Material>(material, "MaterialFloat", "material"),
                                             property, end, d));
          });

  // The rectangle tweens are put on Transform, so the call is possible on any transform and Expect
  // decides whether it is a RectTransform. On a plain one, TweenSizeDelta raises "TweenSizeDelta:
  // the object is not a rectangle". There is no check that Transform is registered, unlike for the
  // graphic classes, so that has to have happened earlier.
  auto transform = Class<Engine::Transform>::Extend(lua);
  transform
      .Method(
          "TweenAnchorPos",
          [](Engine::Transform& t, const glm::vec2& end, float d) {
            return TweenRef(T::AnchorPos(&Expect<RectTransform>(&t, "TweenAnchorPos", "rectangle"), end, d));
          })
      .Method("TweenAnchorPosX",
              [](Engine::Transform& t, float end, float d) {
                // The number after the rectangle selects the axis: 0 is x, and the Y method below
                // passes 1.
                return TweenRef(
                    T::AnchorPosAxis(&Expect<RectTransform>(&t, "TweenAnchorPosX", "rectangle"), 0, end, d));
              })
      .Method("TweenAnchorPosY",
              [](Engine::Transform& t, float end, float d) {
                return TweenRef(
                    T::AnchorPosAxis(&Expect<RectTransform>(&t, "TweenAnchorPosY", "rectangle"), 1, end, d));
              })
      .Method("TweenSizeDelta", [](Engine::Transform& t, const glm::vec2& end, float d) {
        return TweenRef(T::SizeDelta(&Expect<RectTransform>(&t, "TweenSizeDelta", "rectangle"), end, d));
      });
  // Builds the function behind both path methods, which differ in the local flag alone. local is
  // captured by value because the returned lambda outlives this scope.
  const auto path = [](bool local) {
    return
        [local](Engine::Transform& t, Binding::LuaTable points, float d, std::optional<T::PathType> type,
                std::optional<T::PathMode> mode, std::optional<float> lookAhead, std::optional<bool> closed) {
          // The arguments after the duration are optional one by one, so no overload per
          // combination is needed. With none given the path is linear, Full3D and open, with a
          // look-ahead of -1. To set closed alone, a script leaves nil in the three places before
          // it.
          T::PathOptions options;
          options.type = type.value_or(T::PathType::Linear);
          options.mode = mode.value_or(T::PathMode::Full3D);
          options.lookAhead = lookAhead.value_or(-1.0f);
          options.closed = closed.value_or(false);
          // The waypoints are read from the table before the tween is made, so the tween holds its
          // own copy of them.
          return TweenRef(T::MovePath(&t, Waypoints(points), d, options, local));
        };
  };
  transform.Method("TweenPath", path(false)).Method("TweenLocalPath", path(true));

  // Another graphic class that scripts should be able to tween by method needs its own line here,
  // even when it derives from Graphic.
  AddGraphicTweens<Graphic>(lua);
  AddGraphicTweens<Engine::UI::Image>(lua);
  AddGraphicTweens<Engine::UI::RawImage>(lua);
  AddGraphicTweens<Text>(lua);
  // TweenText belongs to Text alone, so it stands outside the shared template and repeats the
  // check for a registered class.
  if (Binding::Detail::ClassOf<Text>(lua.Raw()) != nullptr) {
    Class<Text>::Extend(lua).Method("TweenText", [](Text& t, std::string end, float d) {
      return TweenRef(T::TweenText(&t, std::move(end), d));
    });
  }
  // Same guard for materials. The methods take the material directly, so no Expect is needed, and
  // color and fade use the default property. A named property for those is available through the
  // entry's MaterialColor, or as TweenFloat for a number.
  if (Binding::Detail::ClassOf<Engine::Material>(lua.Raw()) != nullptr) {
    Class<Engine::Material>::Extend(lua)
        .Method("TweenColor", [](Engine::Material& m, const Engine::Color& end,
                                 float d) { return TweenRef(T::MaterialColor(&m, end, d)); })
        .Method("TweenFade", [](Engine::Material& m, float alpha,
                                float d) { return TweenRef(T::MaterialFade(&m, alpha, d)); })
        .Method("TweenFloat", [](Engine::Material& m, const std::string& property, float end, float d) {
          return TweenRef(T::MaterialFloat(&m, property, end, d));
        });
  }
}

void RegisterEntry(Binding::LuaState& lua) {
  using W = T::Tweens;
  // The entry class is kept in a variable because AddTo, AddKeyed and RegisterUIShortcuts all add
  // to this same object.
  Class<W> entry(lua, "Engine.Tweening.Tweens");
  // One To overload per value type. The list matches the AddValueMembers calls in RegisterTween.
  AddTo<float>(entry);
  AddTo<glm::vec2>(entry);
  AddTo<glm::vec3>(entry);
  AddTo<glm::vec4>(entry);
  AddTo<Engine::Color>(entry);
  AddTo<glm::quat>(entry);
  entry
      .StaticMethod(
          "ToAlpha",
          [](std::function<Engine::Color()> getter, std::function<void(Engine::Color)> setter, float end,
             float duration) {
            // The end value is a single number, but the getter and setter exchange whole colors. A
            // script's setter therefore gets a complete Color to assign, not an alpha.
            return TweenRef(W::ToAlpha(
                std::move(getter), [setter = std::move(setter)](const Engine::Color& c) { setter(c); }, end,
                duration));
          })
      .StaticMethod("Sequence", &W::NewSequence)
      .StaticMethod("DelayedCall",
                    [](float delay, Callback fn) { return W::DelayedCall(delay, std::move(fn)); })
      .StaticMethod("DelayedCall", [](float delay, Callback fn, bool ignoreTimeScale) {
        return W::DelayedCall(delay, std::move(fn), ignoreTimeScale);
      });

  // Lets AddKeyed treat an id and a target through one callable: overload resolution picks byId
  // for a TweenId and byTarget for an object pointer. Both are plain function pointers that return
  // int, so lambdas stored here must capture nothing.
  struct ById {
    int (*byId)(const T::TweenId&);
    int (*byTarget)(const Engine::Object*);
    int operator()(const T::TweenId& id) const { return byId(id); }
    int operator()(const Engine::Object* target) const { return byTarget(target); }
  };
  // KillTarget and Kill also accept a complete flag, so their addresses do not fit ById's
  // one-argument pointers. The lambdas drop the flag and leave it to its default.
  AddKeyed(entry, "Kill",
           ById{[](const T::TweenId& id) { return W::Kill(id); },
                [](const Engine::Object* o) { return W::KillTarget(o); }});
  // These functions already have the exact signatures ById stores, so their addresses go in
  // directly and their int result reaches the script unchanged.
  AddKeyed(entry, "Play", ById{&W::Play, &W::PlayTarget});
  AddKeyed(entry, "Pause", ById{&W::Pause, &W::PauseTarget});
  AddKeyed(entry, "Complete", ById{&W::Complete, &W::CompleteTarget});
  AddKeyed(entry, "Restart", ById{&W::Restart, &W::RestartTarget});
  AddKeyed(entry, "Rewind", ById{&W::Rewind, &W::RewindTarget});
  // The int conversion fits the answer to ById's return type, so scripts receive a number here and
  // not a boolean.
  AddKeyed(entry, "IsTweening",
           ById{[](const T::TweenId& id) { return int(W::IsTweening(id)); },
                [](const Engine::Object* o) { return int(W::IsTweeningTarget(o)); }});
  // AddKeyed registers one-argument forms alone, so the versions with a complete flag are added by
  // hand for the same three kinds of key. The default properties further down call Defaults() on
  // each access and write through it, so a script's change is seen by C++ code that reads the same
  // settings, such as StopMotion without an ease.
  entry.StaticMethod("Kill", [](std::int64_t id, bool complete) { return W::Kill(id, complete); })
      .StaticMethod("Kill", [](std::string id, bool complete) { return W::Kill(std::move(id), complete); })
      .StaticMethod("Kill",
                    [](Engine::Object* target, bool complete) { return W::KillTarget(target, complete); })
      .StaticMethod("KillAll", [] { return W::KillAll(); })
      .StaticMethod("KillAll", &W::KillAll)
      .StaticMethod("PlayAll", &W::PlayAll)
      .StaticMethod("PauseAll", &W::PauseAll)
      .StaticMethod("TotalActiveTweens", &W::TotalActiveTweens)
      .StaticMethod("TotalPlayingTweens", &W::TotalPlayingTweens)
      .StaticMethod("ManualUpdate", &W::ManualUpdate)
      .StaticField("timeScale", &W::timeScale)
      .StaticField("fixedDeltaTime", &W::fixedDeltaTime)
      .StaticField("logBehaviour", &W::logBehaviour)
      .StaticProperty(
          "defaultEaseType", [] { return W::Defaults().ease; },
          [](T::Ease ease) { W::Defaults().ease = ease; })
      .StaticProperty(
          "defaultEaseOvershootOrAmplitude", [] { return W::Defaults().overshootOrAmplitude; },
          [](float value) { W::Defaults().overshootOrAmplitude = value; })
      .StaticProperty(
          "defaultEasePeriod", [] { return W::Defaults().period; },
          [](float value) { W::Defaults().period = value; })
      .StaticProperty(
          "defaultAutoPlay", [] { return W::Defaults().autoPlay; },
          [](T::AutoPlay value) { W::Defaults().autoPlay = value; })
      .StaticProperty(
          "defaultAutoKill", [] { return W::Defaults().autoKill; },
          [](bool value) { W::Defaults().autoKill = value; })
      .StaticProperty(
          "defaultLoopType", [] { return W::Defaults().loopType; },
          [](T::LoopType value) { W::Defaults().loopType = value; })
      .StaticProperty(
          "defaultUpdateType", [] { return W::Defaults().updateType; },
          [](T::UpdateType value) { W::Defaults().updateType = value; })
      .StaticProperty(
          "defaultTimeScaleIndependent", [] { return W::Defaults().ignoreTimeScale; },
          [](bool value) { W::Defaults().ignoreTimeScale = value; });
  // Passes on the same entry object, so Fade, Text and the material functions land on Tweens
  // beside To and Sequence.
  RegisterUIShortcuts(lua, entry);
}

void RegisterTransformShortcuts(Binding::LuaState& lua) {
  using Engine::Transform;
  // Extends Transform once more, after RegisterUIShortcuts has added the rectangle and path
  // methods to it. The method names do not overlap.
  auto type = Class<Transform>::Extend(lua);
  // Pairs each name suffix with the axis index the C++ functions expect: 0, 1 and 2 for x, y and
  // z.
  const auto axes = {std::pair{"X", 0}, std::pair{"Y", 1}, std::pair{"Z", 2}};
  // The result is returned as the C++ function's own type, without the TweenRef conversion used
  // for UI tweens. The form without snap leaves that choice to the default of T::Move.
  type.Method("TweenMove", [](Transform& t, const glm::vec3& end, float d) { return T::Move(&t, end, d); })
      .Method("TweenMove", [](Transform& t, const glm::vec3& end, float d,
                              bool snap) { return T::Move(&t, end, d, snap); })
      .Method("TweenLocalMove",
              [](Transform& t, const glm::vec3& end, float d) { return T::LocalMove(&t, end, d); })
      .Method("TweenLocalMove", [](Transform& t, const glm::vec3& end, float d, bool snap) {
        return T::LocalMove(&t, end, d, snap);
      });
  for (const auto& [suffix, axis] : axes) {
    // The copy is needed because a structured binding cannot be captured by a lambda before C++20.
    // Capturing it by value also fixes the axis for each method, since the lambdas run long after
    // the loop has ended.
    const int a = axis;
    // The suffix completes the name: for "Y" and axis 1 this pass registers TweenMoveY,
    // TweenLocalMoveY and TweenScaleY. The two move methods get a second form with snap, and scale
    // has none.
    type.Method(std::string("TweenMove") + suffix,
                [a](Transform& t, float end, float d) { return T::MoveAxis(&t, a, end, d); })
        .Method(std::string("TweenMove") + suffix,
                [a](Transform& t, float end, float d, bool snap) { return T::MoveAxis(&t, a, end, d, snap); })
        .Method(std::string("TweenLocalMove") + suffix,
                [a](Transform& t, float end, float d) { return T::LocalMoveAxis(&t, a, end, d); })
        .Method(std::string("TweenLocalMove") + suffix,
                [a](Transform& t, float end, float d, bool snap) {
                  return T::LocalMoveAxis(&t, a, end, d, snap);
                })
        .Method(std::string("TweenScale") + suffix,
                [a](Transform& t, float end, float d) { return T::ScaleAxis(&t, a, end, d); });
  }
  // Rotation by a vector and by a quaternion have separate names, not overloads. TweenScale
  // accepts one number as well, which glm::vec3(end) spreads over the axes, so 2 becomes (2, 2,
  // 2). TweenKill and the control methods after it look tweens up by this Transform as their
  // target, so a tween whose target was set to another object is not affected.
  type.Method("TweenRotate",
              [](Transform& t, const glm::vec3& end, float d) { return T::Rotate(&t, end, d); })
      .Method("TweenRotate", &T::Rotate)
      .Method("TweenLocalRotate",
              [](Transform& t, const glm::vec3& end, float d) { return T::LocalRotate(&t, end, d); })
      .Method("TweenLocalRotate", &T::LocalRotate)
      .Method("TweenRotateQuaternion", [](Transform& t, const glm::quat& end,
                                          float d) { return TweenRef(T::RotateQuaternion(&t, end, d)); })
      .Method("TweenLocalRotateQuaternion",
              [](Transform& t, const glm::quat& end, float d) {
                // The conversion to TweenRef gives the script a plain Tween, with From for
                // Quaternion among its overloads.
                return TweenRef(T::LocalRotateQuaternion(&t, end, d));
              })
      .Method("TweenScale", [](Transform& t, const glm::vec3& end, float d) { return T::Scale(&t, end, d); })
      .Method("TweenScale", [](Transform& t, float end, float d) { return T::Scale(&t, glm::vec3(end), d); })
      .Method("TweenKill", [](Transform& t) { return T::Tweens::KillTarget(&t); })
      .Method("TweenKill", [](Transform& t, bool complete) { return T::Tweens::KillTarget(&t, complete); })
      .Method("TweenComplete", [](Transform& t) { return T::Tweens::CompleteTarget(&t); })
      .Method("TweenPause", [](Transform& t) { return T::Tweens::PauseTarget(&t); })
      .Method("TweenPlay", [](Transform& t) { return T::Tweens::PlayTarget(&t); })
      .Method("TweenRestart", [](Transform& t) { return T::Tweens::RestartTarget(&t); })
      .Method("TweenRewind", [](Transform& t) { return T::Tweens::RewindTarget(&t); });
}

void RegisterCurves(Binding::LuaState& lua) {
  using Engine::AnimationCurve;
  using Engine::Keyframe;
  // Shared by the curve's preWrapMode and postWrapMode and by the wrapMode fields of clips,
  // animation states and the Animation component.
  Enum<Engine::WrapMode>(lua, "Engine.WrapMode")
      .Value("Default", Engine::WrapMode::Default)
      .Value("Once", Engine::WrapMode::Once)
      .Value("Clamp", Engine::WrapMode::Clamp)
      .Value("Loop", Engine::WrapMode::Loop)
      .Value("PingPong", Engine::WrapMode::PingPong)
      .Value("ClampForever", Engine::WrapMode::ClampForever);
  Enum<Engine::WeightedMode>(lua, "Engine.WeightedMode")
      .Value("None", Engine::WeightedMode::None)
      .Value("In", Engine::WeightedMode::In)
      .Value("Out", Engine::WeightedMode::Out)
      .Value("Both", Engine::WeightedMode::Both);

  // Scripts make keys with a static New that has one overload per number of arguments: none, time
  // and value, or these with both tangents. Weights and weightedMode have no place in New and are
  // set as fields afterwards.
  Class<Keyframe>(lua, "Engine.Keyframe")
      .StaticMethod("New", [] { return Keyframe(); })
      .StaticMethod("New", [](float time, float value) { return Keyframe(time, value); })
      .StaticMethod(
          "New", [](float time, float value, float in, float out) { return Keyframe(time, value, in, out); })
      .Field("time", &Keyframe::time)
      .Field("value", &Keyframe::value)
      .Field("inTangent", &Keyframe::inTangent)
      .Field("outTangent", &Keyframe::outTangent)
      .Field("inWeight", &Keyframe::inWeight)
      .Field("outWeight", &Keyframe::outWeight)
      .Field("weightedMode", &Keyframe::weightedMode);

  Class<AnimationCurve>(lua, "Engine.AnimationCurve")
      .StaticMethod("New", [] { return AnimationCurve(); })
      .StaticMethod("New",
                    [](Binding::LuaTable keys) {
                      // Reads the keys as Waypoints does, from index 1 up to the first gap, so a
                      // missing entry drops the ones after it. An empty table makes a curve from
                      // an empty list.
                      std::vector<Keyframe> list;
                      for (lua_Integer i = 1;; ++i) {
                        auto key = keys.Get<std::optional<Keyframe>>(i);
                        if (!key) break;
                        list.push_back(*key);
                      }
                      return AnimationCurve(std::move(list));
                    })
      .StaticMethod("Linear", &AnimationCurve::Linear)
      .StaticMethod("EaseInOut", &AnimationCurve::EaseInOut)
      .StaticMethod("Constant", &AnimationCurve::Constant)
      .Method("Evaluate", &AnimationCurve::Evaluate)
      .Method("AddKey",
              [](AnimationCurve& self, float time, float value) { return self.AddKey(time, value); })
      .Method("AddKey", [](AnimationCurve& self, const Keyframe& key) { return self.AddKey(key); })
      .Method("MoveKey", &AnimationCurve::MoveKey)
      .Method("RemoveKey", &AnimationCurve::RemoveKey)
      .Method("SmoothTangents", &AnimationCurve::SmoothTangents)
      .Method("GetKey",
              [](const AnimationCurve& self, int index) -> std::optional<Keyframe> {
                // Indexes start at 0 here, unlike in Lua tables: a curve of length 3 has keys 0 to
                // 2. Anything else returns no value, because the vector access below does no
                // checking of its own.
                if (index < 0 || index >= self.Length()) return std::nullopt;
                // The key is returned by value, so changing its fields in a script leaves the
                // curve as it was. The change has to go back through a method of the curve.
                return self.Keys()[static_cast<std::size_t>(index)];
              })
      .Property("length", &AnimationCurve::Length)
      .Field("preWrapMode", &AnimationCurve::preWrapMode)
      .Field("postWrapMode", &AnimationCurve::postWrapMode);
}

void RegisterClips(Binding::LuaState& lua) {
  using Engine::AnimationClip;
  using Engine::AnimationEvent;
  // functionName is the key DeliverAnimationEvent looks up in a script's table. The handler
  // receives the event as a whole and reads the string, float and int parameters from it.
  Class<AnimationEvent>(lua, "Engine.AnimationEvent")
      .StaticMethod("New", [] { return AnimationEvent(); })
      .Field("time", &AnimationEvent::time)
      .Field("functionName", &AnimationEvent::functionName)
      .Field("stringParameter", &AnimationEvent::stringParameter)
      .Field("floatParameter", &AnimationEvent::floatParameter)
      .Field("intParameter", &AnimationEvent::intParameter);

  Class<AnimationClip>(lua, "Engine.AnimationClip")
      .Base<Engine::Object>()
      .StaticMethod("New", [] { return AnimationClip::Create(); })
      .StaticMethod("New", [](std::string name) { return AnimationClip::Create(std::move(name)); })
      .StaticMethod("FromJson",
                    [](std::string_view json) {
                      // The parser reports failure through a null value plus a text. The text is
                      // turned into an exception here, so a script gets the reason as an error and
                      // never a null clip.
                      auto parsed = Engine::ParseAnimationClip(json);
                      if (parsed.value == nullptr) throw Engine::ArgumentError(parsed.error);
                      return parsed.value;
                    })
      .Property("length", &AnimationClip::Length, &AnimationClip::SetLength)
      .Field("frameRate", &AnimationClip::frameRate)
      .Field("wrapMode", &AnimationClip::wrapMode)
      .Method("SetCurve",
              [](AnimationClip& self, std::string path, std::string property,
                 const Engine::AnimationCurve& curve) {
                // A lambda stands in for the member pointer so that the two strings, received by
                // value, can be moved on. The curve is passed by reference.
                self.SetCurve(std::move(path), std::move(property), curve);
              })
      .Method("ClearCurves", &AnimationClip::ClearCurves)
      .Method("AddEvent", &AnimationClip::AddEvent);

  using Engine::AnimationState;
  Enum<Engine::AnimationBlendMode>(lua, "Engine.AnimationBlendMode")
      .Value("Blend", Engine::AnimationBlendMode::Blend)
      .Value("Additive", Engine::AnimationBlendMode::Additive);
  Enum<Engine::PlayMode>(lua, "Engine.PlayMode")
      .Value("StopSameLayer", Engine::PlayMode::StopSameLayer)
      .Value("StopAll", Engine::PlayMode::StopAll);
  // No New is registered, since scripts obtain a state from the Animation component with GetState.
  // clip and length have a getter alone, while time and normalizedTime can be set as well.
  Class<AnimationState>(lua, "Engine.AnimationState")
      .Base<Engine::Object>()
      .Property("clip", &AnimationState::GetClip)
      .Property("length", &AnimationState::Length)
      .Property("time", &AnimationState::GetTime, &AnimationState::SetTime)
      .Property("normalizedTime", &AnimationState::GetNormalizedTime, &AnimationState::SetNormalizedTime)
      .Field("speed", &AnimationState::speed)
      .Field("weight", &AnimationState::weight)
      .Field("enabled", &AnimationState::enabled)
      .Field("wrapMode", &AnimationState::wrapMode)
      .Field("blendMode", &AnimationState::blendMode)
      .Field("layer", &AnimationState::layer);

  using Engine::Animation;
  using Engine::PlayMode;
  // Several methods below are lambdas with fewer arguments than the C++ function, which lets its
  // default arguments apply. isPlaying without a name is a property, while IsPlaying with a clip
  // name is a method.
  Class<Animation>(lua, "Engine.Animation")
      .Base<Engine::Behaviour>()
      .StaticMethod("Create",
                    [](Engine::GameObject* go) {
                      // The check comes first because the object is dereferenced on the next line.
                      // A nil object thus becomes a script error that names the function.
                      if (go == nullptr) throw Engine::ArgumentError("Animation.Create: the object is null");
                      // Create can be called repeatedly: it returns the component the object
                      // already has and adds one when there is none, so a second call does not
                      // lead to two players on one object. Animator.Create works the same way.
                      Animation* existing = go->GetComponent<Animation>();
                      return existing != nullptr ? existing : go->AddComponent<Animation>();
                    })
      .Property("clip", &Animation::GetClip, &Animation::SetClip)
      .Field("playAutomatically", &Animation::playAutomatically)
      .Field("wrapMode", &Animation::wrapMode)
      .Property("isPlaying", [](const Animation& self) { return self.IsPlaying(); })
      .Method("AddClip", [](Animation& self, Engine::AnimationClip* clip) { self.AddClip(clip); })
      .Method("AddClip", [](Animation& self, Engine::AnimationClip* clip,
                            std::string name) { self.AddClip(clip, std::move(name)); })
      .Method("RemoveClip", [](Animation& self, std::string_view name) { self.RemoveClip(name); })
      .Method("GetClipCount", &Animation::GetClipCount)
      .Method("GetState", &Animation::GetState)
      .Method("Play", [](Animation& self) { return self.Play(); })
      .Method("Play", [](Animation& self, std::string_view name) { return self.Play(name); })
      .Method("Play",
              [](Animation& self, std::string_view name, PlayMode mode) { return self.Play(name, mode); })
      .Method("CrossFade", [](Animation& self, std::string_view name) { self.CrossFade(name); })
      .Method("CrossFade",
              [](Animation& self, std::string_view name, float fade) { self.CrossFade(name, fade); })
      .Method("CrossFade", [](Animation& self, std::string_view name, float fade,
                              PlayMode mode) { self.CrossFade(name, fade, mode); })
      .Method("Blend", [](Animation& self, std::string_view name) { self.Blend(name); })
      .Method("Blend", [](Animation& self, std::string_view name, float weight) { self.Blend(name, weight); })
      .Method("Blend", [](Animation& self, std::string_view name, float weight,
                          float fade) { self.Blend(name, weight, fade); })
      .Method("Stop", [](Animation& self) { self.Stop(); })
      .Method("Stop", [](Animation& self, std::string_view name) { self.Stop(name); })
      .Method("Rewind", [](Animation& self) { self.Rewind(); })
      .Method("Rewind", [](Animation& self, std::string_view name) { self.Rewind(name); })
      .Method("IsPlaying", [](const Animation& self, std::string_view name) { return self.IsPlaying(name); })
      .Method("Sample", &Animation::Sample);
}

void RegisterAnimator(Binding::LuaState& lua) {
  using Engine::Animator;
  using Engine::AnimatorStateInfo;
  Class<Engine::AnimatorController>(lua, "Engine.AnimatorController")
      .Base<Engine::Object>()
      // The controller's source form; `clips` maps the clip names its states use to clips.
      .StaticMethod("FromJson",
                    [](std::string_view json, Binding::LuaTable clips) {
                      // The parser asks for clips by name through this lambda, which looks them up
                      // in the script's table. It captures the table by reference, which is good
                      // while this call lasts, so the parser must not keep the function for later
                      // use.
                      auto parsed = Engine::ParseAnimatorController(json, [&clips](std::string_view name) {
                        return clips.Get<Engine::AnimationClip*>(name);
                      });
                      // As with clips, a failed parse becomes a script error that carries the
                      // parser's text.
                      if (parsed.value == nullptr) throw Engine::ArgumentError(parsed.error);
                      return parsed.value;
                    })
      .Property("layerCount", [](const Engine::AnimatorController& self) { return int(self.layers.size()); })
      .Property("parameterCount",
                [](const Engine::AnimatorController& self) { return int(self.parameters.size()); });

  // Fields are read-only, so a script cannot assign to a state info and expect the animator to
  // follow. Changes go through Play, CrossFade and the parameter setters of the Animator.
  Class<AnimatorStateInfo>(lua, "Engine.AnimatorStateInfo")
      .ReadOnlyField("fullPathHash", &AnimatorStateInfo::fullPathHash)
      .ReadOnlyField("shortNameHash", &AnimatorStateInfo::shortNameHash)
      .ReadOnlyField("tagHash", &AnimatorStateInfo::tagHash)
      .ReadOnlyField("normalizedTime", &AnimatorStateInfo::normalizedTime)
      .ReadOnlyField("length", &AnimatorStateInfo::length)
      .ReadOnlyField("speed", &AnimatorStateInfo::speed)
      .ReadOnlyField("loop", &AnimatorStateInfo::loop)
      .Method("IsName", &AnimatorStateInfo::IsName)
      .Method("IsTag", &AnimatorStateInfo::IsTag);

  // The script name Update is bound to Animator::Step, so a search for Update in the C++ class
  // does not lead to it. Play, CrossFade and CrossFadeInFixedTime each have shorter forms for the
  // defaults of layer and the later arguments.
  Class<Animator>(lua, "Engine.Animator")
      .Base<Engine::Behaviour>()
      .StaticMethod("Create",
                    [](Engine::GameObject* go) {
                      if (go == nullptr) throw Engine::ArgumentError("Animator.Create: the object is null");
                      // Reuses the present component, so the controller and parameters set on it
                      // earlier are not lost to a second Animator.
                      Animator* existing = go->GetComponent<Animator>();
                      return existing != nullptr ? existing : go->AddComponent<Animator>();
                    })
      .StaticMethod("StringToHash", &Engine::AnimatorStringToHash)
      .Property("runtimeAnimatorController", &Animator::GetController, &Animator::SetController)
      .Field("speed", &Animator::speed)
      .Property("layerCount", &Animator::LayerCount)
      .Method("Play", [](Animator& self, std::string_view state) { return self.Play(state); })
      .Method("Play",
              [](Animator& self, std::string_view state, int layer) { return self.Play(state, layer); })
      .Method("Play", &Animator::Play)
      .Method("CrossFade",
              [](Animator& self, std::string_view state, float d) { return self.CrossFade(state, d); })
      .Method("CrossFade", [](Animator& self, std::string_view state, float d,
                              int layer) { return self.CrossFade(state, d, layer); })
      .Method("CrossFade", &Animator::CrossFade)
      .Method("CrossFadeInFixedTime", [](Animator& self, std::string_view state,
                                         float d) { return self.CrossFadeInFixedTime(state, d); })
      .Method("CrossFadeInFixedTime", [](Animator& self, std::string_view state, float d,
                                         int layer) { return self.CrossFadeInFixedTime(state, d, layer); })
      .Method("CrossFadeInFixedTime", &Animator::CrossFadeInFixedTime)
      .Method("SetFloat", &Animator::SetFloat)
      .Method("SetInteger", &Animator::SetInteger)
      .Method("SetBool", &Animator::SetBool)
      .Method("SetTrigger", &Animator::SetTrigger)
      .Method("ResetTrigger", &Animator::ResetTrigger)
      .Method("GetFloat", &Animator::GetFloat)
      .Method("GetInteger", &Animator::GetInteger)
      .Method("GetBool", &Animator::GetBool)
      .Method("GetCurrentAnimatorStateInfo", &Animator::GetCurrentAnimatorStateInfo)
      .Method("GetNextAnimatorStateInfo", &Animator::GetNextAnimatorStateInfo)
      .Method("IsInTransition", &Animator::IsInTransition)
      .Method("GetLayerIndex", &Animator::GetLayerIndex)
      .Method("GetLayerWeight", &Animator::GetLayerWeight)
      .Method("SetLayerWeight", &Animator::SetLayerWeight)
      .Method("Update", &Animator::Step);
}

void RegisterSkeletal(Binding::LuaState& lua) {
  using Engine::Skeletal::SkeletonEvent;
  using Engine::Skeletal::SkeletonGraphic;
  // Common way to the animation runner for the members below. The explicit reference return type
  // matters: without it the lambda would return a copy, and changes such as defaultMix would be
  // lost. It captures nothing, so copying it into each member's lambda is cheap and leaves no tie
  // to this function's scope.
  const auto state = [](SkeletonGraphic& self) -> Engine::Skeletal::AnimationStateRunner& {
    // AnimationState() is dereferenced on the next line, so a graphic without a skeleton has to be
    // refused before that. Scripts get an error instead of a crash.
    if (!self.IsValid()) throw Engine::InvalidOperationError("the skeleton graphic has no skeleton");
    return *self.AnimationState();
  };
  Class<SkeletonGraphic>(lua, "Engine.Skeletal.SkeletonGraphic")
      .Base<Engine::Behaviour>()
      // The skeleton's JSON form (docs/formats.md) and, optionally, the atlas texture of its regions.
      .StaticMethod("Create",
                    [](Engine::GameObject* go, std::string_view json, std::optional<Engine::Object*> atlas) {
                      // The object is checked first, then the JSON, then the atlas, and the
                      // component is touched last. A call that fails in one of these checks leaves
                      // the object as it was.
                      if (go == nullptr)
                        throw Engine::ArgumentError("SkeletonGraphic.Create: the object is null");
                      std::string error;
                      auto data = Engine::Skeletal::SkeletonData::Parse(json, error);
                      if (!data) throw Engine::ArgumentError(error);
                      // Three cases are told apart: an atlas left out and an atlas that is null
                      // both give a null texture and are accepted, while an object that is not a
                      // Texture2D is an error.
                      auto* texture = atlas ? dynamic_cast<Engine::Texture2D*>(*atlas) : nullptr;
                      if (atlas && *atlas != nullptr && texture == nullptr) {
                        throw Engine::ArgumentError("SkeletonGraphic.Create: the atlas is not a texture");
                      }
                      // An existing graphic is reused and initialized with the new skeleton, so
                      // Create also serves to replace the skeleton of an object.
                      SkeletonGraphic* graphic = go->GetComponent<SkeletonGraphic>();
                      if (graphic == nullptr) graphic = go->AddComponent<SkeletonGraphic>();
                      // Ownership of the parsed data moves into the graphic, so data must not be
                      // used after this line.
                      graphic->Initialize(std::move(data), texture);
                      return graphic;
                    })
      .Field("timeScale", &SkeletonGraphic::timeScale)
      .Field("freeze", &SkeletonGraphic::freeze)
      .Property(
          "defaultMix", [state](SkeletonGraphic& self) { return state(self).defaultMix; },
          [state](SkeletonGraphic& self, float seconds) { state(self).defaultMix = seconds; })
      .Method("SetAnimation",
              [state](SkeletonGraphic& self, int track, std::string_view name, bool loop) {
                // The runner returns a track entry, which is not exposed. Scripts get true when
                // there is one and false when the runner returned null.
                return state(self).SetAnimation(track, name, loop) != nullptr;
              })
      .Method("AddAnimation",
              [state](SkeletonGraphic& self, int track, std::string_view name, bool loop) {
                return state(self).AddAnimation(track, name, loop) != nullptr;
              })
      .Method("AddAnimation",
              [state](SkeletonGraphic& self, int track, std::string_view name, bool loop, float delay) {
                // The form with a delay passes it on as given. The shorter one leaves the delay to
                // the runner's default.
                return state(self).AddAnimation(track, name, loop, delay) != nullptr;
              })
      .Method("ClearTrack", [state](SkeletonGraphic& self, int track) { state(self).ClearTrack(track); })
      .Method("ClearTracks", [state](SkeletonGraphic& self) { state(self).ClearTracks(); })
      .Method("SetMix", [state](SkeletonGraphic& self, std::string_view from, std::string_view to,
                                float seconds) { state(self).SetMix(from, to, seconds); })
      .Method("GetCurrentAnimation",
              [state](SkeletonGraphic& self, int track) -> std::optional<std::string> {
                // A track without a current entry gives no value, so a script can tell it from an
                // animation whose name is empty. The name is copied, which keeps the result usable
                // after the entry has gone.
                auto entry = state(self).Current(track);
                if (!entry) return std::nullopt;
                return entry->animation->name;
              })
      .Method("GetBoneWorldPosition",
              [](SkeletonGraphic& self, std::string_view bone) -> std::optional<glm::vec2> {
                // Does not use the state helper: a graphic without a skeleton and an unknown bone
                // name both give no value, where the track methods would raise an error. The test
                // of IsValid has to come before GetSkeleton is dereferenced.
                Engine::Skeletal::Bone* found = self.IsValid() ? self.GetSkeleton()->FindBone(bone) : nullptr;
                if (found == nullptr) return std::nullopt;
                return glm::vec2(found->worldX, found->worldY);
              })
      .Method("Step", &SkeletonGraphic::Step)
      // Listeners: fn(track, animationName); events fn(track, name, int, float, string).
      .Method("OnStart",
              [state](SkeletonGraphic& self, std::function<void(int, std::string)> fn) {
                // Assignment replaces the listener set before, so there is one start listener per
                // graphic, and the same goes for the other three kinds. The script function is
                // moved into the listener and lives as long as it is set.
                state(self).listener.start = [fn = std::move(fn)](int track, const std::string& name) {
                  // Calling an empty std::function would throw std::bad_function_call, so an empty
                  // one makes a listener that does nothing.
                  if (fn) fn(track, name);
                };
              })
      .Method("OnComplete",
              [state](SkeletonGraphic& self, std::function<void(int, std::string)> fn) {
                state(self).listener.complete = [fn = std::move(fn)](int track, const std::string& name) {
                  if (fn) fn(track, name);
                };
              })
      .Method("OnEnd",
              [state](SkeletonGraphic& self, std::function<void(int, std::string)> fn) {
                state(self).listener.end = [fn = std::move(fn)](int track, const std::string& name) {
                  if (fn) fn(track, name);
                };
              })
      .Method("OnEvent", [state](SkeletonGraphic& self,
                                 std::function<void(int, std::string, int, float, std::string)> fn) {
        // This function registers no script class for SkeletonEvent, so its fields are handed over
        // as separate arguments.
        state(self).listener.event = [fn = std::move(fn)](int track, const SkeletonEvent& e) {
          if (fn) fn(track, e.name, e.intValue, e.floatValue, e.stringValue);
        };
      });
}

// table:Function(event) for every script component of the object whose table has that function.
void DeliverAnimationEvent(Engine::GameObject& object, const Engine::AnimationEvent& event) {
  // An object may carry several script components, and each one that has the function is called,
  // in the order GetComponents returns them.
  for (LuaBehaviour* behaviour : object.GetComponents<LuaBehaviour>()) {
    // Tested anew for each component, so one that an earlier handler in this loop has marked for
    // destruction is no longer called. A component without a Lua table has nothing to look the
    // function up in.
    if (behaviour->IsDestroyPending() || behaviour->luaModule.Empty()) continue;
    // Asking for an optional makes a missing function an ordinary case: that component is passed
    // over and the event is not an error.
    const auto function = behaviour->luaModule.Get<std::optional<Binding::LuaFunction>>(event.functionName);
    // The table goes first, so a handler declared with a colon receives it as self and the event
    // as its argument.
    if (function) function->Call(behaviour->luaModule, event);
  }
}

}  // namespace

// Runs after the engine, UI and material classes have been registered: Transform is extended
// without a check, and the graphic, text and material methods are left out for classes not known
// yet.
void RegisterMotion(Binding::LuaState& lua) {
  RegisterCurves(lua);
  RegisterClips(lua);
  RegisterAnimator(lua);
  RegisterSkeletal(lua);
  // The receiver is a plain function without a Lua state of its own, because it reaches the
  // scripts through each behaviour's luaModule.
  Engine::AnimationEvents::SetReceiver(&DeliverAnimationEvent);
  RegisterEnums(lua);
  RegisterTween(lua);
  RegisterSettings(lua);
  // Also adds the rectangle, path, graphic and material shortcuts, through its call of
  // RegisterUIShortcuts. The remaining Transform methods follow in the next step.
  RegisterEntry(lua);
  RegisterTransformShortcuts(lua);
}

}  // namespace HarlGame

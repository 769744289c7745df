#pragma once
// A tween of one value, read through a getter and written through a setter: numbers, vectors, colours and
// rotations. The start value is read when the tween first starts (after its delay), so a tween created now
// starts from wherever the value is then. From-tweens swap the ends: they go from the given value to the
// value found at start, and with setImmediately show the given value at once. Relative tweens take the end
// as an offset from the start; speed-based tweens take the duration as units per second. Main thread only.
#include <functional>
#include <optional>
#include <utility>

#include "engine/tween/Tween.h"
#include "engine/tween/TweenValue.h"

namespace Engine::Tweening {

// What every tweener offers whatever its value type.
class TweenerBase : public Tween {
 public:
  TweenType Type() const override { return TweenType::Tweener; }
  // Goes from the current value (plus the end, when relative) to the end given at creation.
  virtual TweenerBase& From(bool relative = false) = 0;
  virtual TweenerBase& SetAxisConstraint(AxisConstraint axis) = 0;
  virtual TweenerBase& SetSnapping(bool snapping) = 0;
};

template <class T>
class Tweener final : public TweenerBase {
 public:
  using Getter = std::function<T()>;
  using Setter = std::function<void(const T&)>;
  using Values = TweenValue<T>;

  Tweener(Getter getter, Setter setter, T endValue, float duration)
      : m_getter(std::move(getter)), m_setter(std::move(setter)), m_end(endValue) {
    m_duration = std::max(0.0f, duration);
  }

  Tweener& From(bool relative = false) override {
    if (IsInitialized()) return *this;
    m_from = true;
    m_relative = relative;
    return *this;
  }
  // Goes from the given value (an offset from the current one, when relative).
  Tweener& From(T fromValue, bool setImmediately = true, bool relative = false) {
    if (IsInitialized()) return *this;
    From(relative);
    m_fromValue = fromValue;
    if (setImmediately && m_setter) {
      const T current = m_getter();
      m_setter(relative ? Values::Sum(current, fromValue) : fromValue);
      m_fromShown = true;
      m_fromCurrent = current;
    }
    return *this;
  }
  Tweener& SetAxisConstraint(AxisConstraint axis) override {
    m_axis = axis;
    return *this;
  }
  Tweener& SetSnapping(bool snapping) override {
    m_snapping = snapping;
    return *this;
  }
  // A new end; the next start (or a restart) goes there.
  Tweener& ChangeEndValue(T endValue) {
    m_end = endValue;
    RequireStartup();
    return *this;
  }

  const T& StartValue() const { return m_startValue; }
  const T& EndValue() const { return m_endValue; }

 protected:
  bool Startup() override {
    if (!m_getter || !m_setter) return false;
    const T current = m_fromShown ? m_fromCurrent : m_getter();
    if (m_from) {
      // The end is where the value is now; the start is the given value, or the end given at creation.
      const T given = m_fromValue ? *m_fromValue : m_end;
      m_startValue = m_relative ? Values::Sum(current, given) : given;
      m_endValue = current;
    } else {
      m_startValue = current;
      m_endValue = m_relative ? Values::Sum(current, m_end) : m_end;
    }
    // An axis-constrained tween changes only its axes.
    if (m_axis != AxisConstraint::None) m_endValue = Values::Constrain(m_endValue, m_startValue, m_axis);
    m_change = Values::Difference(m_endValue, m_startValue);
    if (m_speedBased) {
      const float speed = m_speed ? *m_speed : m_duration;
      m_speed = speed;
      m_duration = speed > 0.0f ? Values::Distance(m_change) / speed : 0.0f;
    }
    return true;
  }

  void Render(int, float, int toLoop, float toPosition, bool) override {
    if (!m_setter) return;
    float amount = m_duration > 0.0f ? Evaluate(m_ease, LocalPosition(toLoop, toPosition), m_duration)
                                     : (IsComplete() ? 1.0f : 0.0f);
    if (GetLoopType() == LoopType::Incremental) amount += static_cast<float>(toLoop);
    T value = Values::Along(m_startValue, m_change, amount);
    if (m_snapping) value = Values::Snap(value);
    if (m_axis != AxisConstraint::None) value = Values::Constrain(value, m_getter(), m_axis);
    m_setter(value);
  }

  void ResetStartup() override {
    // A from-tween keeps its ends; a relative one measures again from where the value is at its next start.
    if (m_relative && !m_from) RequireStartup();
  }

  void ReleaseValues() override {
    m_getter = nullptr;
    m_setter = nullptr;
  }

 private:
  Getter m_getter;
  Setter m_setter;
  T m_end;
  T m_startValue{};
  T m_endValue{};
  T m_change{};
  std::optional<T> m_fromValue;
  std::optional<float> m_speed;
  T m_fromCurrent{};
  bool m_from = false;
  bool m_fromShown = false;
  bool m_snapping = false;
  AxisConstraint m_axis = AxisConstraint::None;
};

}  // namespace Engine::Tweening

/*
 * Builds tweens that read and write one property of a transform. The public functions check their
 * arguments and hand a getter and setter pair to Of, which wraps them in a handle so that they can
 * run after the transform is gone. Axis versions build on the full-vector ones and then narrow
 * them with a constraint. Rotations given as Euler angles go through RotateWith, which picks the
 * type of value to tween by mode.
 */
#include "engine/tween/TransformTweens.h"

#include <utility>

#include "engine/Errors.h"
#include "engine/tween/Tweens.h"

namespace Engine::Tweening {

namespace {

Transform& Checked(Transform* transform) {
  if (transform == nullptr) throw ArgumentError("a transform tween needs a transform");
  return *transform;
}

// The shift gives 2, 4 and 8 for axes 0, 1 and 2, so it depends on AxisConstraint keeping those
// values for x, y and z. The range check also protects the callers, which use the axis as an index
// into a vector.
AxisConstraint ConstraintOf(int axis) {
  if (axis < 0 || axis > 2)
    throw ArgumentError("axis must be 0 (x), 1 (y) or 2 (z), not " + std::to_string(axis));
  return static_cast<AxisConstraint>(2 << axis);
}

// A tween of one transform value through a getter and a setter that do nothing once it is gone.
template <class T, class Get, class Set>
std::shared_ptr<Tweener<T>> Of(Transform& transform, Get get, Set set, const T& end, float duration) {
  // The lambdas capture the handle and look the transform up on each call; capturing the reference
  // would leave it dangling once the transform is destroyed.
  Handle<Transform> handle(&transform);
  auto tween = Tweens::To<T>(
      [handle, get] {
        Transform* t = handle.Get();
        return t != nullptr ? get(*t) : T{};
      },
      [handle, set](const T& value) {
        if (Transform* t = handle.Get()) set(*t, value);
      },
      end, duration);
  tween->SetTarget(&transform);
  return tween;
}

glm::vec3 WorldPosition(const Transform& t) {
  return t.GetPosition();
}
void SetWorldPosition(Transform& t, const glm::vec3& v) {
  t.SetPosition(v);
}
// This reads a place in space; inside Tween's own classes the same name means the time within a
// loop.
glm::vec3 LocalPosition(const Transform& t) {
  return t.localPosition;
}
void SetLocalPosition(Transform& t, const glm::vec3& v) {
  t.localPosition = v;
}

glm::quat Radians(const glm::vec3& degrees) {
  return glm::quat(glm::radians(degrees));
}

// The result is a plain TweenPtr because the modes tween different types: Fast a quaternion, the
// others a vector of angles.
TweenPtr RotateWith(Transform& transform, const glm::vec3& endEuler, float duration, RotateMode mode,
                    bool local) {
  switch (mode) {
    case RotateMode::Fast:
      return local ? LocalRotateQuaternion(&transform, Radians(endEuler), duration)
                   : RotateQuaternion(&transform, Radians(endEuler), duration);
    case RotateMode::FastBeyond360:
      if (local) {
        // Tweening the three angles as numbers keeps whole turns, which a quaternion cannot hold:
        // as an orientation, 720 degrees is the same as 0.
        return Of<glm::vec3>(
            transform, [](const Transform& t) { return t.GetLocalEulerAngles(); },
            [](Transform& t, const glm::vec3& v) { t.SetLocalEulerAngles(v); }, endEuler, duration);
      }
      return Of<glm::vec3>(
          transform, [](const Transform& t) { return t.GetEulerAngles(); },
          [](Transform& t, const glm::vec3& v) { t.SetEulerAngles(v); }, endEuler, duration);
    case RotateMode::WorldAxisAdd:
    case RotateMode::LocalAxisAdd: {
      // The tweened value is the angle added so far; the rotation found at start is kept beside it.
      auto base = std::make_shared<glm::quat>(1.0f, 0.0f, 0.0f, 0.0f);
      const bool aboutWorld = mode == RotateMode::WorldAxisAdd;
      return Of<glm::vec3>(
          transform,
          [base, local](const Transform& t) {
            *base = local ? t.localRotation : t.GetRotation();
            // The tween starts from zero added angle, whatever the rotation is. With an end of (0,
            // 360, 0), the halfway value is a 180 degree turn from the base, and the end is the
            // base orientation again.
            return glm::vec3(0.0f);
          },
          [base, local, aboutWorld](Transform& t, const glm::vec3& added) {
            const glm::quat turn = Radians(added);
            // A turn multiplied on the left acts about the fixed axes of the space the base is
            // given in; on the right it acts about the axes already turned by the base. The
            // product always starts from the stored base, so rounding does not build up from frame
            // to frame.
            const glm::quat rotation = aboutWorld ? turn * *base : *base * turn;
            if (local) {
              t.localRotation = rotation;
            } else {
              t.SetRotation(rotation);
            }
          },
          endEuler, duration);
    }
  }
  // Reached only by a value outside the enumerators, since each case above returns.
  return nullptr;
}

}  // namespace

std::shared_ptr<Tweener<glm::vec3>> Move(Transform* transform, const glm::vec3& end, float duration,
                                         bool snapping) {
  auto tween = Of<glm::vec3>(Checked(transform), &WorldPosition, &SetWorldPosition, end, duration);
  tween->SetSnapping(snapping);
  return tween;
}

std::shared_ptr<Tweener<glm::vec3>> MoveAxis(Transform* transform, int axis, float end, float duration,
                                             bool snapping) {
  // The axis is checked first, so a bad one throws before a tween is made or the vector is
  // indexed.
  const AxisConstraint constraint = ConstraintOf(axis);
  // The zeros are placeholders: the constraint set below names the one component that is meant, so
  // they are not a destination for the other axes.
  glm::vec3 target(0.0f);
  target[axis] = end;
  auto tween = Move(transform, target, duration, snapping);
  tween->SetAxisConstraint(constraint);
  return tween;
}

std::shared_ptr<Tweener<glm::vec3>> LocalMove(Transform* transform, const glm::vec3& end, float duration,
                                              bool snapping) {
  auto tween = Of<glm::vec3>(Checked(transform), &LocalPosition, &SetLocalPosition, end, duration);
  tween->SetSnapping(snapping);
  return tween;
}

std::shared_ptr<Tweener<glm::vec3>> LocalMoveAxis(Transform* transform, int axis, float end, float duration,
                                                  bool snapping) {
  // As in MoveAxis, this must come before the indexing; the end value is in the parent's space.
  const AxisConstraint constraint = ConstraintOf(axis);
  glm::vec3 target(0.0f);
  target[axis] = end;
  auto tween = LocalMove(transform, target, duration, snapping);
  tween->SetAxisConstraint(constraint);
  return tween;
}

TweenPtr Rotate(Transform* transform, const glm::vec3& endEuler, float duration, RotateMode mode) {
  return RotateWith(Checked(transform), endEuler, duration, mode, false);
}

TweenPtr LocalRotate(Transform* transform, const glm::vec3& endEuler, float duration, RotateMode mode) {
  return RotateWith(Checked(transform), endEuler, duration, mode, true);
}

std::shared_ptr<Tweener<glm::quat>> RotateQuaternion(Transform* transform, const glm::quat& end,
                                                     float duration) {
  return Of<glm::quat>(
      Checked(transform), [](const Transform& t) { return t.GetRotation(); },
      [](Transform& t, const glm::quat& q) { t.SetRotation(q); }, end, duration);
}

std::shared_ptr<Tweener<glm::quat>> LocalRotateQuaternion(Transform* transform, const glm::quat& end,
                                                          float duration) {
  // The local rotation is used directly, so a parent that turns during the tween carries the
  // transform along with it.
  return Of<glm::quat>(
      Checked(transform), [](const Transform& t) { return t.localRotation; },
      [](Transform& t, const glm::quat& q) { t.localRotation = q; }, end, duration);
}

std::shared_ptr<Tweener<glm::vec3>> Scale(Transform* transform, const glm::vec3& end, float duration) {
  return Of<glm::vec3>(
      Checked(transform), [](const Transform& t) { return t.localScale; },
      [](Transform& t, const glm::vec3& v) { t.localScale = v; }, end, duration);
}

std::shared_ptr<Tweener<glm::vec3>> ScaleAxis(Transform* transform, int axis, float end, float duration) {
  // Same order as in MoveAxis: an axis of 3 throws here and never reaches target[axis].
  const AxisConstraint constraint = ConstraintOf(axis);
  glm::vec3 target(0.0f);
  target[axis] = end;
  auto tween = Scale(transform, target, duration);
  tween->SetAxisConstraint(constraint);
  return tween;
}

}  // namespace Engine::Tweening

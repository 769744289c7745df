/*
 * Evaluates keyframe curves: a time outside the keys is first wrapped or clamped into their range,
 * then a binary search finds the two keys around it and the segment between them is computed. The
 * search needs keys in time order, so adding keys either sorts the list or inserts at the sorted
 * place. Segment evaluation and time wrapping are free functions that need no curve object.
 */
#include "engine/anim/AnimationCurve.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace Engine {

namespace {

// The modes are bits: In is 1 and Out is 2, so Both (3) passes the test for either side.
bool Weighted(WeightedMode mode, WeightedMode side) {
  return (static_cast<int>(mode) & static_cast<int>(side)) != 0;
}

float Bezier(float p0, float p1, float p2, float p3, float u) {
  const float v = 1.0f - u;
  return v * v * v * p0 + 3.0f * v * v * u * p1 + 3.0f * v * u * u * p2 + u * u * u * p3;
}

}  // namespace

float EvaluateSegment(const Keyframe& a, const Keyframe& b, float time) {
  const float span = b.time - a.time;
  // Two keys at the same time form a jump to the right value; returning here also avoids dividing
  // by zero below.
  if (span <= 0.0f) return b.value;
  // Tested before any arithmetic, since an infinite tangent would turn the formulas below into
  // infinities or NaN.
  if (std::isinf(a.outTangent) || std::isinf(b.inTangent)) return a.value;
  const bool weighted =
      Weighted(a.weightedMode, WeightedMode::Out) || Weighted(b.weightedMode, WeightedMode::In);
  if (!weighted) {
    const float s = (time - a.time) / span;
    const float s2 = s * s;
    const float s3 = s2 * s;
    // Tangents are slopes per unit of time, while s runs from 0 to 1, so they are scaled by the
    // span: slope 2 over a span of 0.5 becomes 1.
    const float m0 = a.outTangent * span;
    const float m1 = b.inTangent * span;
    return (2 * s3 - 3 * s2 + 1) * a.value + (s3 - 2 * s2 + s) * m0 + (-2 * s3 + 3 * s2) * b.value +
           (s3 - s2) * m1;
  }
  // A Bezier in time and value: find the parameter whose time is `time` (time grows along the segment, as
  // the handles stay inside it), then read its value.
  const float w0 =
      Weighted(a.weightedMode, WeightedMode::Out) ? std::clamp(a.outWeight, 0.0f, 1.0f) : 1.0f / 3.0f;
  const float w1 =
      Weighted(b.weightedMode, WeightedMode::In) ? std::clamp(b.inWeight, 0.0f, 1.0f) : 1.0f / 3.0f;
  // Keys at times 0 and 3 with weights of 1/3 get handle times 1 and 2; time then grows evenly
  // with u, and the first guess below is already right.
  const float x0 = a.time, x1 = a.time + w0 * span, x2 = b.time - w1 * span, x3 = b.time;
  const float y0 = a.value, y1 = a.value + w0 * span * a.outTangent, y2 = b.value - w1 * span * b.inTangent,
              y3 = b.value;
  // Bisection from a linear first guess: each pass keeps the half that holds `time`. The loop
  // count bounds the work when float rounding keeps the tolerance out of reach.
  float low = 0.0f, high = 1.0f, u = (time - a.time) / span;
  for (int i = 0; i < 32; ++i) {
    const float x = Bezier(x0, x1, x2, x3, u);
    if (std::abs(x - time) < 1e-6f * std::max(1.0f, span)) break;
    (x < time ? low : high) = u;
    u = (low + high) / 2.0f;
  }
  return Bezier(y0, y1, y2, y3, u);
}

float WrapTime(float time, float start, float end, WrapMode mode) {
  const float length = end - start;
  if (length <= 0.0f) return start;
  if (mode == WrapMode::Loop) {
    // fmod keeps the sign of its first argument, hence the correction: in the range 0 to 2, time
    // -0.5 gives -0.5 and then 1.5.
    float local = std::fmod(time - start, length);
    if (local < 0.0f) local += length;
    return start + local;
  }
  if (mode == WrapMode::PingPong) {
    float local = std::fmod(time - start, 2.0f * length);
    if (local < 0.0f) local += 2.0f * length;
    // The second half of the double period is mirrored: with start 0 and length 2, time 3 becomes
    // 4 - 3 = 1.
    return start + (local <= length ? local : 2.0f * length - local);
  }
  return std::clamp(time, start, end);
}

AnimationCurve::AnimationCurve(std::vector<Keyframe> keys) : m_keys(std::move(keys)) {
  Sort();
}

AnimationCurve AnimationCurve::Linear(float t0, float v0, float t1, float v1) {
  const float slope = t1 != t0 ? (v1 - v0) / (t1 - t0) : 0.0f;
  return AnimationCurve({Keyframe(t0, v0, 0.0f, slope), Keyframe(t1, v1, slope, 0.0f)});
}

AnimationCurve AnimationCurve::EaseInOut(float t0, float v0, float t1, float v1) {
  return AnimationCurve({Keyframe(t0, v0, 0.0f, 0.0f), Keyframe(t1, v1, 0.0f, 0.0f)});
}

AnimationCurve AnimationCurve::Constant(float t0, float t1, float value) {
  return AnimationCurve({Keyframe(t0, value), Keyframe(t1, value)});
}

void AnimationCurve::Sort() {
  // A stable sort keeps keys of equal time in the order given, which decides the values on either
  // side of a jump.
  std::stable_sort(m_keys.begin(), m_keys.end(),
                   [](const Keyframe& a, const Keyframe& b) { return a.time < b.time; });
}

void AnimationCurve::SetKeys(std::vector<Keyframe> keys) {
  m_keys = std::move(keys);
  Sort();
}

int AnimationCurve::AddKey(const Keyframe& key) {
  const auto at = std::lower_bound(m_keys.begin(), m_keys.end(), key.time,
                                   [](const Keyframe& k, float time) { return k.time < time; });
  if (at != m_keys.end() && at->time == key.time) return -1;
  const auto inserted = m_keys.insert(at, key);
  return static_cast<int>(inserted - m_keys.begin());
}

int AnimationCurve::MoveKey(int index, const Keyframe& key) {
  if (index < 0 || index >= Length()) return -1;
  // Removed before the insert, so a key that keeps its time does not collide with itself in
  // AddKey.
  m_keys.erase(m_keys.begin() + index);
  const int at = AddKey(key);
  return at;
}

void AnimationCurve::RemoveKey(int index) {
  if (index >= 0 && index < Length()) m_keys.erase(m_keys.begin() + index);
}

void AnimationCurve::SmoothTangents(int index, float weight) {
  if (index < 0 || index >= Length()) return;
  Keyframe& key = m_keys[static_cast<std::size_t>(index)];
  // At either end the missing neighbour is the key itself, so the slope becomes one-sided; a lone
  // key gets span 0 and slope 0.
  const Keyframe& before = m_keys[static_cast<std::size_t>(std::max(index - 1, 0))];
  const Keyframe& after = m_keys[static_cast<std::size_t>(std::min(index + 1, Length() - 1))];
  const float span = after.time - before.time;
  const float slope = span > 0.0f ? (after.value - before.value) / span : 0.0f;
  key.inTangent = key.outTangent = slope * (1.0f - std::clamp(weight, 0.0f, 1.0f));
}

float AnimationCurve::EvaluateInside(float time) const {
  // These two returns guarantee that the search below finds a right key that has a left neighbour.
  if (time <= m_keys.front().time) return m_keys.front().value;
  if (time >= m_keys.back().time) return m_keys.back().value;
  const auto right = std::upper_bound(m_keys.begin(), m_keys.end(), time,
                                      [](float t, const Keyframe& k) { return t < k.time; });
  return EvaluateSegment(*(right - 1), *right, time);
}

float AnimationCurve::Evaluate(float time) const {
  if (m_keys.empty()) return 0.0f;
  if (m_keys.size() == 1) return m_keys.front().value;
  const float start = StartTime();
  const float end = EndTime();
  // A time exactly on the last key is not wrapped, so a looping curve still returns its last value
  // there.
  if (time < start) time = WrapTime(time, start, end, preWrapMode);
  if (time > end) time = WrapTime(time, start, end, postWrapMode);
  return EvaluateInside(time);
}

}  // namespace Engine

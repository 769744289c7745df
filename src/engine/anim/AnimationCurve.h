#pragma once
// A curve of keyframes: a value over time, shaped between keys by each key's tangents. Between two keys the
// curve is a cubic Hermite segment of the left key's out tangent and the right key's in tangent; a weighted
// tangent makes it a cubic Bezier whose handle reaches `weight` of the segment's length along that tangent
// (1/3 is the Hermite shape). An infinite tangent holds the left key's value up to the right key (a step).
// Outside its keys the curve repeats as its wrap modes say. A value type, any thread.
#include <vector>

namespace Engine {

// How a curve, a clip or a state goes on past its end: Once/Clamp stop there (Once ends the state),
// ClampForever holds the last value for ever, Loop starts again, PingPong plays back and forth. Default
// takes the owner's mode (the clip's for a state, Clamp for a curve).
enum class WrapMode { Default = 0, Once = 1, Clamp = 1, Loop = 2, PingPong = 4, ClampForever = 8 };

enum class WeightedMode { None = 0, In = 1, Out = 2, Both = 3 };

struct Keyframe {
  float time = 0.0f;
  float value = 0.0f;
  float inTangent = 0.0f;
  float outTangent = 0.0f;
  float inWeight = 1.0f / 3.0f;
  float outWeight = 1.0f / 3.0f;
  WeightedMode weightedMode = WeightedMode::None;

  Keyframe() = default;
  Keyframe(float t, float v) : time(t), value(v) {}
  Keyframe(float t, float v, float in, float out) : time(t), value(v), inTangent(in), outTangent(out) {}
  bool operator==(const Keyframe&) const = default;
};

class AnimationCurve {
 public:
  AnimationCurve() = default;
  explicit AnimationCurve(std::vector<Keyframe> keys);

  // A straight line, and an S-curve with flat ends, from (t0, v0) to (t1, v1).
  static AnimationCurve Linear(float t0, float v0, float t1, float v1);
  static AnimationCurve EaseInOut(float t0, float v0, float t1, float v1);
  static AnimationCurve Constant(float t0, float t1, float value);

  float Evaluate(float time) const;

  const std::vector<Keyframe>& Keys() const { return m_keys; }
  void SetKeys(std::vector<Keyframe> keys);
  int Length() const { return static_cast<int>(m_keys.size()); }
  // Adds a key in time order; -1 (and nothing added) when a key has that time already.
  int AddKey(const Keyframe& key);
  int AddKey(float time, float value) { return AddKey(Keyframe(time, value)); }
  // Replaces key `index`; returns its index after re-sorting.
  int MoveKey(int index, const Keyframe& key);
  void RemoveKey(int index);
  // Tangents that follow the neighbouring keys (Catmull-Rom style), flattened by `weight`; 0 keeps them.
  void SmoothTangents(int index, float weight);

  WrapMode preWrapMode = WrapMode::Clamp;
  WrapMode postWrapMode = WrapMode::Clamp;

  float StartTime() const { return m_keys.empty() ? 0.0f : m_keys.front().time; }
  float EndTime() const { return m_keys.empty() ? 0.0f : m_keys.back().time; }

  bool operator==(const AnimationCurve&) const = default;

 private:
  float EvaluateInside(float time) const;
  void Sort();

  std::vector<Keyframe> m_keys;
};

// The value of the segment from `a` to `b` at `time` (a.time <= time <= b.time).
float EvaluateSegment(const Keyframe& a, const Keyframe& b, float time);
// `time` brought inside [start, end] by the wrap mode (Loop, PingPong; the others clamp).
float WrapTime(float time, float start, float end, WrapMode mode);

}  // namespace Engine

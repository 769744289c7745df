/*
 * Holds the running impulses of all sources in one shared list. ImpulseSource appends to it, and
 * ImpulseListener::OffsetAt drops ended entries and sums what the rest contribute at a position.
 */
#include "engine/vcam/CameraImpulse.h"

#include <algorithm>
#include <cmath>

#include "engine/Time.h"

namespace Engine {

namespace {

struct RunningImpulse {
  double startTime = 0.0;
  glm::vec3 position{0.0f};
  glm::vec3 velocity{0.0f};
  ImpulseDefinition definition;
};

std::vector<RunningImpulse>& Running() {
  static std::vector<RunningImpulse> impulses;
  return impulses;
}

// With radius 100 and dissipation 1000, a distance of 600 gives 1 - 500 / 1000 = 0.5. The early
// returns also keep a zero dissipation distance out of the division.
float DistanceFactor(const ImpulseDefinition& definition, float distance) {
  if (distance <= definition.impactRadius) return 1.0f;
  if (definition.dissipationDistance <= 0.0f) return 0.0f;
  return std::max(0.0f, 1.0f - (distance - definition.impactRadius) / definition.dissipationDistance);
}

}  // namespace

// Strict comparisons keep a zero attack or decay time from being divided by. With the defaults, t
// = 0.55 leaves 0.35 of the 0.7 decay, so the value is 0.5.
float ImpulseEnvelope::ValueAt(float t) const {
  if (t < 0.0f) return 0.0f;
  if (t < attackTime) return t / attackTime;
  t -= attackTime;
  if (t <= sustainTime) return 1.0f;
  t -= sustainTime;
  if (t < decayTime) return 1.0f - t / decayTime;
  return 0.0f;
}

void ImpulseSource::GenerateImpulseAt(const glm::vec3& position, const glm::vec3& velocity) {
  Running().push_back({Time::timeAsDouble(), position, velocity, definition});
}

glm::vec3 ImpulseListener::OffsetAt(const glm::vec3& position) const {
  auto& impulses = Running();
  const double now = Time::timeAsDouble();
  // Ended impulses are removed here, not on a timer, so RunningCount can include them until a
  // listener next asks.
  impulses.erase(std::remove_if(impulses.begin(), impulses.end(),
                                [now](const RunningImpulse& impulse) {
                                  return now - impulse.startTime > impulse.definition.timeEnvelope.Duration();
                                }),
                 impulses.end());
  glm::vec3 offset{0.0f};
  for (const auto& impulse : impulses) {
    // Subtracted as doubles before narrowing, so the wave stays smooth when the engine time is
    // large.
    const auto t = static_cast<float>(now - impulse.startTime);
    const ImpulseDefinition& d = impulse.definition;
    const float wave = std::sin(2.0f * 3.14159265f * ImpulseDefinition::kBaseFrequency * d.frequencyGain * t);
    offset += impulse.velocity * (d.amplitudeGain * d.timeEnvelope.ValueAt(t) * wave *
                                  DistanceFactor(d, glm::distance(position, impulse.position)));
  }
  return offset * gain;
}

namespace CameraImpulses {
int RunningCount() {
  return static_cast<int>(Running().size());
}
void Clear() {
  Running().clear();
}
}  // namespace CameraImpulses

}  // namespace Engine

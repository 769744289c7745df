#pragma once
// Camera shake. An impulse source emits impulses: each starts at a world position with a velocity and
// follows the source's definition at the time it was emitted. An impulse listener (on the brain's object
// or on the live virtual camera's object) feels the sum of all running impulses at its place as a position
// offset, which the brain adds to the output camera.
//
// One impulse's offset at time t after its start: velocity × amplitudeGain × envelope(t) ×
// sin(2π × kBaseFrequency × frequencyGain × t), attenuated by distance: full within impactRadius, fading
// linearly to nothing over the next dissipationDistance. The envelope rises linearly over attackTime, holds
// 1 for sustainTime and falls linearly to 0 over decayTime. Times are the scaled engine time. Main thread
// only.
#include <vector>

#include <glm/glm.hpp>

#include "engine/Component.h"

namespace Engine {

struct ImpulseEnvelope {
  float attackTime = 0.0f;
  float sustainTime = 0.2f;
  float decayTime = 0.7f;
  float Duration() const { return attackTime + sustainTime + decayTime; }
  float ValueAt(float t) const;
};

struct ImpulseDefinition {
  static constexpr float kBaseFrequency = 10.0f;  // Hz at a frequency gain of 1
  float amplitudeGain = 1.0f;
  float frequencyGain = 1.0f;
  ImpulseEnvelope timeEnvelope;
  float impactRadius = 100.0f;
  float dissipationDistance = 1000.0f;
};

class ImpulseSource final : public Behaviour {
 public:
  const char* TypeName() const override { return "ImpulseSource"; }
  ImpulseDefinition definition;
  void GenerateImpulseAt(const glm::vec3& position, const glm::vec3& velocity);

 private:
  friend class Object;
  ImpulseSource() = default;
};

class ImpulseListener final : public Behaviour {
 public:
  const char* TypeName() const override { return "ImpulseListener"; }
  float gain = 1.0f;
  // The summed offset of every running impulse felt at `position`; ended impulses are dropped.
  glm::vec3 OffsetAt(const glm::vec3& position) const;

 private:
  friend class Object;
  ImpulseListener() = default;
};

namespace CameraImpulses {
// Running impulses (for tests and diagnostics).
int RunningCount();
void Clear();
}  // namespace CameraImpulses

}  // namespace Engine

#pragma once
// A small CPU particle emitter drawn as camera-facing quads.
//
// While playing, it emits `rateOverTime` particles per second plus its bursts (at their times within each
// cycle of `duration` seconds; a non-looping system stops after one cycle and lets its particles die).
// Particles start at the object's position, fly within a cone of `coneAngle` degrees around its forward
// axis at `startSpeed`, fall with `gravityModifier` times 9.81, and live `startLifetime` seconds; size and
// colour move linearly from their start to their end values over a particle's life. Positions are in
// world space. The random sequence comes from `randomSeed`, so a run repeats exactly. Quads of one system
// share one draw call. Main thread only.
#include <cstdint>
#include <vector>

#include <glm/glm.hpp>

#include "engine/Color.h"
#include "engine/render/Renderer.h"

namespace Engine {

class ParticleSystem final : public Renderer {
 public:
  struct Burst {
    float time = 0.0f;
    int count = 0;
  };
  struct Particle {
    glm::vec3 position{0.0f};
    glm::vec3 velocity{0.0f};
    float age = 0.0f;
    float lifetime = 1.0f;
  };

  const char* TypeName() const override { return "ParticleSystem"; }

  float duration = 5.0f;
  bool loop = true;
  bool playOnAwake = true;  // starts playing in its first frame
  float startLifetime = 5.0f;
  float startSpeed = 5.0f;
  float startSize = 1.0f;
  float endSize = 1.0f;
  Color startColor = Color::White();
  Color endColor = Color::White();
  float rateOverTime = 10.0f;
  std::vector<Burst> bursts;
  float coneAngle = 25.0f;
  float gravityModifier = 0.0f;
  int maxParticles = 1000;
  std::uint32_t randomSeed = 1;

  void Play();
  // Stops emitting; living particles play out.
  void Stop();
  // Removes every particle.
  void Clear();
  // Emits `count` particles now.
  void Emit(int count);
  // Advances the system by `seconds` (the frame loop does this every frame with the frame's delta).
  void Simulate(float seconds);
  bool isPlaying() const { return m_playing; }
  bool isStopped() const { return !m_playing && m_particles.empty(); }
  int particleCount() const { return static_cast<int>(m_particles.size()); }
  const std::vector<Particle>& particles() const { return m_particles; }
  float time() const { return m_time; }

  void OnStart() override;
  void OnUpdate() override;
  void Collect(const Camera& camera, std::vector<RenderItem>& items) override;
  void Draw(const RenderItem& item, const glm::mat4& viewProjection, DrawList& batch) override;
  bool Batches() const override { return true; }

 private:
  friend class Object;
  ParticleSystem();
  float Random();
  void Spawn();

  std::vector<Particle> m_particles;
  bool m_playing = false;
  float m_time = 0.0f;
  float m_emitDebt = 0.0f;
  std::uint32_t m_random = 1;
  glm::vec3 m_cameraRight{1, 0, 0};
  glm::vec3 m_cameraUp{0, 1, 0};
  glm::vec3 m_cameraForward{0, 0, 1};
};

}  // namespace Engine

/*
 * Moves, ages and emits particles on the CPU, then turns the living ones into camera-facing quads.
 * OnUpdate hands the frame's delta to Simulate, which spawns through Emit and Spawn as the cycle
 * clock m_time and the fraction m_emitDebt advance. For each camera, Collect must run before Draw,
 * because it stores the camera axes from which Draw builds the quads.
 */
#include "engine/render/ParticleSystem.h"

#include <cmath>

#include "engine/Time.h"
#include "engine/Transform.h"
#include "engine/render/Camera.h"
#include "engine/render/DrawList.h"

namespace Engine {

namespace {
Material* DefaultParticleMaterial() {
  static Handle<Material> material;
  if (Material* live = material.Get()) return live;
  Material* made = Material::Create(Shader::Find("Particles/Default"));
  made->SetName("Particles-Default");
  material = made;
  return made;
}
}  // namespace

ParticleSystem::ParticleSystem() {
  SetSharedMaterial(DefaultParticleMaterial());
}

void ParticleSystem::OnStart() {
  if (playOnAwake) Play();
}

void ParticleSystem::Play() {
  if (!m_playing) {
    m_playing = true;
    m_time = 0.0f;
    m_emitDebt = 0.0f;
    // Seed 0 becomes 1, because the xorshift in Random() can never leave a zero state.
    m_random = randomSeed != 0 ? randomSeed : 1;
    for (const Burst& burst : bursts) {
      if (burst.time <= 0.0f) Emit(burst.count);
    }
  }
}

void ParticleSystem::Stop() {
  m_playing = false;
}

void ParticleSystem::Clear() {
  m_particles.clear();
}

// xorshift32: small, fast and the same on every machine.
float ParticleSystem::Random() {
  m_random ^= m_random << 13;
  m_random ^= m_random >> 17;
  m_random ^= m_random << 5;
  // 24 bits fit a float exactly, so the result lies in [0, 1) and cannot round up to 1.
  return static_cast<float>(m_random & 0xffffff) / static_cast<float>(0x1000000);
}

void ParticleSystem::Spawn() {
  // At the limit the spawn is dropped before any random number is drawn, so it does not advance
  // the sequence.
  if (static_cast<int>(m_particles.size()) >= maxParticles) return;
  const Transform* transform = GetTransform();
  // The square root keeps directions from crowding at the axis: with a 25 degree cone, a draw of
  // 0.25 gives 12.5 degrees, not 6.25.
  const float spread = glm::radians(coneAngle) * std::sqrt(Random());
  const float around = Random() * 6.2831853f;
  const glm::vec3 local(std::sin(spread) * std::cos(around), std::sin(spread) * std::sin(around),
                        std::cos(spread));
  Particle particle;
  particle.position = transform->GetPosition();
  particle.velocity = transform->GetRotation() * local * startSpeed;
  particle.lifetime = startLifetime;
  m_particles.push_back(particle);
}

void ParticleSystem::Emit(int count) {
  for (int i = 0; i < count; ++i) Spawn();
}

void ParticleSystem::Simulate(float seconds) {
  if (seconds <= 0.0f) return;
  const glm::vec3 gravity(0.0f, -9.81f * gravityModifier, 0.0f);
  for (Particle& p : m_particles) {
    p.age += seconds;
    p.velocity += gravity * seconds;
    p.position += p.velocity * seconds;
  }
  // Runs before emission, so the dead free their places under maxParticles and new particles start
  // at age 0.
  std::erase_if(m_particles, [](const Particle& p) { return p.age >= p.lifetime; });
  if (!m_playing) return;
  const float before = m_time;
  m_time += seconds;
  for (const Burst& burst : bursts) {
    // The half-open range (before, m_time] fires a burst once per pass; bursts at time 0 are left
    // to Play() and the loop wrap.
    if (burst.time > 0.0f && burst.time > before && burst.time <= m_time) Emit(burst.count);
  }
  m_emitDebt += rateOverTime * seconds;
  // Whole particles are spawned and the fraction carried over: at 10 per second and 0.016 s steps,
  // the seventh step reaches 1.12, spawns one and keeps 0.12.
  while (m_emitDebt >= 1.0f) {
    Spawn();
    m_emitDebt -= 1.0f;
  }
  if (m_time >= duration) {
    if (loop) {
      // With a duration of 5, a step from 4.9 to 5.1 wraps to 0.1, and bursts timed from 0 to 0.1
      // then fire for the new cycle.
      m_time = std::fmod(m_time, duration);
      for (const Burst& burst : bursts) {
        if (burst.time <= m_time) Emit(burst.count);
      }
    } else {
      m_playing = false;
    }
  }
}

void ParticleSystem::OnUpdate() {
  Simulate(Time::deltaTime());
}

void ParticleSystem::Collect(const Camera& camera, std::vector<RenderItem>& items) {
  if (m_particles.empty()) return;
  const glm::quat rotation = camera.GetTransform()->GetRotation();
  m_cameraRight = rotation * glm::vec3(1, 0, 0);
  m_cameraUp = rotation * glm::vec3(0, 1, 0);
  m_cameraForward = rotation * glm::vec3(0, 0, 1);
  Renderer::Collect(camera, items);
}

void ParticleSystem::Draw(const RenderItem& item, const glm::mat4& /*viewProjection*/, DrawList& batch) {
  for (const Particle& p : m_particles) {
    // A lifetime of zero counts as fully aged, which avoids dividing by zero.
    const float t = p.lifetime > 0.0f ? std::clamp(p.age / p.lifetime, 0.0f, 1.0f) : 1.0f;
    const float half = 0.5f * (startSize + (endSize - startSize) * t);
    const Color32 tint = ToColor32(Color::Lerp(startColor, endColor, t));
    const glm::vec3 r = m_cameraRight * half;
    const glm::vec3 u = m_cameraUp * half;
    Vertex corners[4];
    corners[0].position = p.position - r - u, corners[0].uv = {0, 0};
    corners[1].position = p.position + r - u, corners[1].uv = {1, 0};
    corners[2].position = p.position + r + u, corners[2].uv = {1, 1};
    corners[3].position = p.position - r + u, corners[3].uv = {0, 1};
    for (Vertex& v : corners) {
      v.color = tint;
      v.normal = -m_cameraForward;
    }
    batch.AddQuad(corners, item.material, item.material->mainTexture());
  }
}

}  // namespace Engine

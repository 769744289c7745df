#pragma once
// A component that walks its scene object over the navigation mesh: SetDestination finds a path, and each
// frame's update moves the object along its corners at `speed` units per second until it is within
// `stoppingDistance` of the destination (measured along the path). Main thread only.
#include <optional>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/Component.h"

namespace Engine::Nav {

class NavMeshAgent final : public Behaviour {
 public:
  const char* TypeName() const override { return "NavMeshAgent"; }

  float speed = 3.5f;
  float stoppingDistance = 0.0f;
  bool isStopped = false;  // keeps the path but does not move

  // Finds a path from where the object stands; false (and no path) when the destination cannot be reached.
  bool SetDestination(const glm::vec3& target);
  void ResetPath();
  // The path from the object to `target`, or none (NavMesh::CalculatePath from the object's position).
  std::optional<std::vector<glm::vec3>> CalculatePath(const glm::vec3& target) const;

  bool hasPath() const { return !m_corners.empty(); }
  const glm::vec3& destination() const { return m_destination; }
  // What is left of the path (0 without one).
  float remainingDistance() const;
  // The corners still ahead, the next one first.
  const std::vector<glm::vec3>& PathCorners() const { return m_corners; }
  const glm::vec3& velocity() const { return m_velocity; }

  // Moves the object `seconds` worth of walking along the path; the update calls it with the frame time.
  void Advance(float seconds);

 protected:
  void OnUpdate() override;

 private:
  glm::vec3 m_destination{0.0f};
  std::vector<glm::vec3> m_corners;
  glm::vec3 m_velocity{0.0f};
};

}  // namespace Engine::Nav

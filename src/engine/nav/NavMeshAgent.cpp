/*
 * Moves an object along the corners of a path from NavMesh, with the list of corners ahead as its
 * main state. SetDestination fills the list, and each update has Advance take corners off its
 * front as they are reached. An empty list means no path, whether the agent arrived, was reset or
 * found no way.
 */
#include "engine/nav/NavMeshAgent.h"

#include <glm/geometric.hpp>

#include "engine/GameObject.h"
#include "engine/Time.h"
#include "engine/Transform.h"
#include "engine/nav/NavMesh.h"

namespace Engine::Nav {

namespace {
// Closer than this to where it should stop, an agent has arrived (the walk itself adds rounding).
constexpr float kArrived = 1e-3f;
}  // namespace

std::optional<std::vector<glm::vec3>> NavMeshAgent::CalculatePath(const glm::vec3& target) const {
  return NavMesh::CalculatePath(GetTransform()->GetPosition(), target);
}

// The old path is dropped and the destination replaced even when no path is found. A path of a
// single corner leaves nothing to walk: the result is true while hasPath() is false.
bool NavMeshAgent::SetDestination(const glm::vec3& target) {
  auto path = CalculatePath(target);
  m_destination = target;
  m_velocity = glm::vec3(0.0f);
  if (!path) {
    m_corners.clear();
    return false;
  }
  m_corners.assign(path->begin() + 1, path->end());  // the first corner is where the object stands
  return true;
}

void NavMeshAgent::ResetPath() {
  m_corners.clear();
  m_velocity = glm::vec3(0.0f);
}

float NavMeshAgent::remainingDistance() const {
  // The straight line to the next corner plus the legs after it: 3 to the corner and a leg of 4
  // make 7.
  if (m_corners.empty()) return 0.0f;
  float distance = glm::distance(GetTransform()->GetPosition(), m_corners.front());
  for (std::size_t i = 1; i < m_corners.size(); ++i)
    distance += glm::distance(m_corners[i - 1], m_corners[i]);
  return distance;
}

void NavMeshAgent::OnUpdate() {
  Advance(Time::deltaTime());
}

void NavMeshAgent::Advance(float seconds) {
  // Cleared first, so a stopped or pathless agent reports no velocity.
  m_velocity = glm::vec3(0.0f);
  if (isStopped || m_corners.empty()) return;
  Transform* transform = GetTransform();
  glm::vec3 position = transform->GetPosition();
  const glm::vec3 start = position;
  // Walk no further than leaves `stoppingDistance` of the path.
  float budget = std::min(speed * seconds, std::max(0.0f, remainingDistance() - stoppingDistance));
  // One step may pass several corners: with 0.35 to walk and a corner 0.2 away, the corner is
  // reached and 0.15 goes into the next leg. A corner at zero distance takes the first branch, so
  // the division never has a zero length.
  while (budget > 0.0f && !m_corners.empty()) {
    const glm::vec3 toCorner = m_corners.front() - position;
    const float length = glm::length(toCorner);
    if (length <= budget) {
      position = m_corners.front();
      budget -= length;
      m_corners.erase(m_corners.begin());
    } else {
      position += toCorner * (budget / length);
      budget = 0.0f;
    }
  }
  transform->SetPosition(position);
  // Net displacement over the step, so it is below `speed` when the step rounds a corner. A step
  // of zero time leaves it at zero.
  if (seconds > 0.0f) m_velocity = (position - start) / seconds;
  // remainingDistance reads the transform, so the new position has to be set before this.
  if (m_corners.empty() || remainingDistance() <= stoppingDistance + kArrived) m_corners.clear();
}

}  // namespace Engine::Nav

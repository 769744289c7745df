/*
 * Moves a transform along a path by tweening one number, the share of the path's length travelled,
 * from 0 to 1. The tween's getter builds the Path from the current position and the waypoints, and
 * the setter looks up the point for each share, so the getter has to run first. Path samples its
 * curve once into a table of cumulative lengths, which At searches to turn a distance back into a
 * segment and a position on it.
 */
#include "engine/tween/PathTweens.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/Errors.h"
#include "engine/tween/Tweens.h"

namespace Engine::Tweening {

Path::Path(std::vector<glm::vec3> points, PathType type, bool closed, int resolution)
    : m_points(std::move(points)), m_type(type), m_closed(closed), m_resolution(std::max(1, resolution)) {
  // The start is repeated as the last point, so the closing stretch is an ordinary segment: 4
  // points become 5, with 4 segments.
  if (m_closed && m_points.size() > 1) m_points.push_back(m_points.front());
  const int segments = static_cast<int>(m_points.size()) - 1;
  const int steps = m_type == PathType::Linear ? 1 : m_resolution;
  // The table starts with 0 and gains one entry per sample, so 3 points on an open spline at
  // resolution 10 give 21 entries. With no points it holds just the 0 and no segment is measured.
  m_lengths.push_back(0.0f);
  glm::vec3 last = m_points.empty() ? glm::vec3(0.0f) : m_points.front();
  for (int s = 0; s < segments; ++s) {
    for (int i = 1; i <= steps; ++i) {
      const glm::vec3 p = OnSegment(s, static_cast<float>(i) / steps);
      m_lengths.push_back(m_lengths.back() + glm::distance(last, p));
      last = p;
    }
  }
}

// Needs a segment from 0 to the point count less 2, as it reads the point after it. The spline
// form gives p1 at t = 0 and p2 at t = 1, so neighbouring segments join.
glm::vec3 Path::OnSegment(int segment, float t) const {
  const int count = static_cast<int>(m_points.size());
  const glm::vec3& p1 = m_points[static_cast<std::size_t>(segment)];
  const glm::vec3& p2 = m_points[static_cast<std::size_t>(segment) + 1];
  if (m_type == PathType::Linear) return p1 + (p2 - p1) * t;
  // The ends are mirrored (or wrapped round on a closed path) to give the spline its outer control points.
  const auto at = [&](int i) -> glm::vec3 {
    // On a closed path the first and last points are the same, so the neighbour before the start
    // is the last but one: for A B C A that is C, and past the end it is B.
    if (i < 0)
      return m_closed && count > 2 ? m_points[static_cast<std::size_t>(count - 2)]
                                   : 2.0f * m_points[0] - m_points[1];
    if (i >= count)
      return m_closed && count > 2 ? m_points[1] : 2.0f * m_points[count - 1] - m_points[count - 2];
    return m_points[static_cast<std::size_t>(i)];
  };
  const glm::vec3 p0 = at(segment - 1);
  const glm::vec3 p3 = at(segment + 2);
  const float t2 = t * t;
  const float t3 = t2 * t;
  return 0.5f * ((2.0f * p1) + (-p0 + p2) * t + (2.0f * p0 - 5.0f * p1 + 4.0f * p2 - p3) * t2 +
                 (-p0 + 3.0f * p1 - 3.0f * p2 + p3) * t3);
}

glm::vec3 Path::At(float share) const {
  if (m_points.empty()) return glm::vec3(0.0f);
  if (m_points.size() == 1 || Length() <= 0.0f) return m_points.front();
  const float distance = std::clamp(share, 0.0f, 1.0f) * Length();
  // The first sample at or beyond the distance. For a straight path with lengths 0, 1, 4, share
  // 0.5 means distance 2: index 2, one third of the way through segment 1. The clamp to 1 below
  // covers distance 0, which would have no sample before it.
  const auto upper = std::lower_bound(m_lengths.begin(), m_lengths.end(), distance);
  const std::size_t index =
      std::clamp<std::size_t>(static_cast<std::size_t>(upper - m_lengths.begin()), 1, m_lengths.size() - 1);
  const float before = m_lengths[index - 1];
  const float span = m_lengths[index] - before;
  // Coinciding points give a span of 0, which must not be divided by.
  const float within = span > 0.0f ? (distance - before) / span : 0.0f;
  const int steps = m_type == PathType::Linear ? 1 : m_resolution;
  // Each segment owns `steps` intervals: with 10 steps, index 13 is interval 12, so segment 1 with
  // t between 0.2 and 0.3.
  const int segment = static_cast<int>((index - 1) / static_cast<std::size_t>(steps));
  const float t = (static_cast<float>((index - 1) % static_cast<std::size_t>(steps)) + within) / steps;
  return OnSegment(segment, t);
}

std::shared_ptr<Tweener<float>> MovePath(Transform* transform, std::vector<glm::vec3> waypoints,
                                         float duration, PathOptions options, bool local) {
  if (transform == nullptr) throw ArgumentError("a path tween needs a transform");
  if (waypoints.empty()) throw ArgumentError("a path needs at least one waypoint");
  Handle<Transform> handle(transform);
  // A shared cell that both lambdas hold: empty until the getter fills it, and the setter does
  // nothing before that.
  auto path = std::make_shared<std::unique_ptr<Path>>();
  const auto position = [local](const Transform& t) { return local ? t.localPosition : t.GetPosition(); };
  auto tween = Tweens::To<float>(
      [handle, path, waypoints = std::move(waypoints), options, position] {
        // The path starts where the transform is when the tween starts.
        Transform* t = handle.Get();
        std::vector<glm::vec3> points;
        // If the transform is already gone, the first waypoint stands in, so the path still has a
        // start.
        points.push_back(t != nullptr ? position(*t) : waypoints.front());
        points.insert(points.end(), waypoints.begin(), waypoints.end());
        *path = std::make_unique<Path>(std::move(points), options.type, options.closed, options.resolution);
        return 0.0f;
      },
      [handle, path, options, local](const float& share) {
        Transform* t = handle.Get();
        if (t == nullptr || !*path) return;
        const glm::vec3 here = (*path)->At(share);
        if (local) {
          t->localPosition = here;
        } else {
          t->SetPosition(here);
        }
        if (options.lookAhead < 0.0f || options.mode == PathMode::Ignore) return;
        // A look-ahead of 0 still looks a tiny share forward, giving the direction of travel. The
        // target stops at the path's end, so the direction shrinks to nothing there.
        glm::vec3 direction = (*path)->At(std::min(1.0f, share + std::max(options.lookAhead, 1e-4f))) - here;
        if (options.mode == PathMode::TopDown2D) direction.y = 0.0f;
        if (options.mode == PathMode::Sidescroller2D) direction.z = 0.0f;
        // Too short to give a direction, as at the end of the path; the last rotation is kept.
        if (glm::dot(direction, direction) < 1e-10f) return;
        if (options.mode == PathMode::Sidescroller2D) {
          // Facing along +x, turned about z.
          const float angle = std::atan2(direction.y, direction.x);
          const glm::quat rotation = glm::angleAxis(angle, glm::vec3(0, 0, 1));
          if (local) {
            t->localRotation = rotation;
          } else {
            t->SetRotation(rotation);
          }
          return;
        }
        t->LookAt(t->GetPosition() + direction);
      },
      1.0f, duration);
  tween->SetTarget(transform);
  return tween;
}

}  // namespace Engine::Tweening

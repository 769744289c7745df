#pragma once
// Tweens along a path of waypoints: straight segments (Linear) or a Catmull-Rom spline through every point,
// at constant speed along the path's length (measured once, when the tween starts: the path begins where
// the transform is then). The orientation may follow the path: with a look-ahead the transform faces the
// point that far ahead (as a share of the path), in full 3D, or turned only about the axis its 2D mode
// keeps (TopDown2D: about y; Sidescroller2D: about z). Main thread only.
#include <memory>
#include <vector>

#include <glm/glm.hpp>

#include "engine/Transform.h"
#include "engine/tween/Tweener.h"

namespace Engine::Tweening {

enum class PathType { Linear, CatmullRom };
enum class PathMode { Ignore, Full3D, TopDown2D, Sidescroller2D };

struct PathOptions {
  PathType type = PathType::Linear;
  PathMode mode = PathMode::Full3D;
  bool closed = false;      // back to the start at the end
  float lookAhead = -1.0f;  // share of the path (0..1) to look ahead; below 0 keeps the rotation
  int resolution = 10;      // samples per Catmull-Rom segment for the length table
};

// A path from its points, measured for constant-speed travel.
class Path {
 public:
  Path(std::vector<glm::vec3> points, PathType type, bool closed, int resolution);
  // The point at a share (0..1) of the path's length.
  glm::vec3 At(float share) const;
  float Length() const { return m_lengths.empty() ? 0.0f : m_lengths.back(); }

 private:
  glm::vec3 OnSegment(int segment, float t) const;
  std::vector<glm::vec3> m_points;
  PathType m_type;
  bool m_closed;
  int m_resolution;
  std::vector<float> m_lengths;  // cumulative length at each sample
};

// The tweened value is the share of the path travelled (0..1).
std::shared_ptr<Tweener<float>> MovePath(Transform* transform, std::vector<glm::vec3> waypoints,
                                         float duration, PathOptions options = {}, bool local = false);

}  // namespace Engine::Tweening

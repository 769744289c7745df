#pragma once
// Shortcut tweens of a transform's position, rotation and scale, world and local. Each is a tweener whose
// target is the transform, so it is found and killed with the transform (Tweens::KillTarget) and dies
// quietly when the transform's object is destroyed. Main thread only.
#include <memory>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/Transform.h"
#include "engine/tween/Tweener.h"

namespace Engine::Tweening {

// How a rotation given as Euler angles (degrees) is reached:
//   Fast           the shortest way to the end orientation (never more than 180° about any axis);
//   FastBeyond360  through the Euler angles themselves, so 0 -> 720 turns twice;
//   WorldAxisAdd   adds the angles about the world axes to the rotation found at start;
//   LocalAxisAdd   adds them about the transform's own axes.
enum class RotateMode { Fast, FastBeyond360, WorldAxisAdd, LocalAxisAdd };

std::shared_ptr<Tweener<glm::vec3>> Move(Transform* transform, const glm::vec3& end, float duration,
                                         bool snapping = false);
std::shared_ptr<Tweener<glm::vec3>> MoveAxis(Transform* transform, int axis, float end, float duration,
                                             bool snapping = false);
std::shared_ptr<Tweener<glm::vec3>> LocalMove(Transform* transform, const glm::vec3& end, float duration,
                                              bool snapping = false);
std::shared_ptr<Tweener<glm::vec3>> LocalMoveAxis(Transform* transform, int axis, float end, float duration,
                                                  bool snapping = false);
TweenPtr Rotate(Transform* transform, const glm::vec3& endEuler, float duration,
                RotateMode mode = RotateMode::Fast);
TweenPtr LocalRotate(Transform* transform, const glm::vec3& endEuler, float duration,
                     RotateMode mode = RotateMode::Fast);
std::shared_ptr<Tweener<glm::quat>> RotateQuaternion(Transform* transform, const glm::quat& end,
                                                     float duration);
std::shared_ptr<Tweener<glm::quat>> LocalRotateQuaternion(Transform* transform, const glm::quat& end,
                                                          float duration);
std::shared_ptr<Tweener<glm::vec3>> Scale(Transform* transform, const glm::vec3& end, float duration);
std::shared_ptr<Tweener<glm::vec3>> ScaleAxis(Transform* transform, int axis, float end, float duration);

}  // namespace Engine::Tweening

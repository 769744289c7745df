/*
 * Finds states, parameters and clips by walking the controller's vectors in order. Of two entries
 * with the same name the first wins, a miss gives -1, and an index stays good only while its
 * vector keeps its order.
 */
#include "engine/anim/AnimatorController.h"

#include <algorithm>
#include <utility>

namespace Engine {

int AnimatorStringToHash(std::string_view name) {
  std::uint32_t hash = 2166136261u;
  for (const char c : name) {
    // The cast stops a byte above 127 from being sign-extended where char is signed, which would
    // flip the upper 24 bits and change the hash.
    hash ^= static_cast<unsigned char>(c);
    hash *= 16777619u;
  }
  return static_cast<int>(hash);
}

int AnimatorLayer::FindState(std::string_view stateName) const {
  for (std::size_t i = 0; i < states.size(); ++i) {
    if (states[i].name == stateName) return static_cast<int>(i);
  }
  return -1;
}

AnimatorController* AnimatorController::Create(std::string name) {
  return Object::Create<AnimatorController>(std::move(name));
}

int AnimatorController::FindParameter(std::string_view name) const {
  for (std::size_t i = 0; i < parameters.size(); ++i) {
    if (parameters[i].name == name) return static_cast<int>(i);
  }
  return -1;
}

int AnimatorController::FindParameter(int hash) const {
  for (std::size_t i = 0; i < parameters.size(); ++i) {
    if (AnimatorStringToHash(parameters[i].name) == hash) return static_cast<int>(i);
  }
  return -1;
}

std::vector<AnimationClip*> AnimatorController::Clips() const {
  std::vector<AnimationClip*> clips;
  for (const AnimatorLayer& layer : layers) {
    for (const AnimatorState& state : layer.states) {
      AnimationClip* clip = state.clip.Get();
      // A state without a clip adds nothing, and repeats are dropped, so clips come in order of
      // first use.
      if (clip != nullptr && std::find(clips.begin(), clips.end(), clip) == clips.end())
        clips.push_back(clip);
    }
  }
  return clips;
}

}  // namespace Engine

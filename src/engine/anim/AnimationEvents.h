#pragma once
// Delivery of animation events. The engine knows no scripts: the script host installs the receiver that
// calls the event's function on the object's script component. Without a receiver events are dropped.
// Main thread only.
#include <functional>

#include "engine/anim/AnimationClip.h"

namespace Engine {

class GameObject;

class AnimationEvents {
 public:
  using Receiver = std::function<void(GameObject&, const AnimationEvent&)>;
  static void SetReceiver(Receiver receiver);

  // Fires, in play order, the clip's events that playback passed going from play position `from` to `to`
  // (seconds since the start, loops unrolled; `to` > `from`). An exception from the receiver is reported
  // on the error channel.
  static void FireBetween(GameObject& object, const AnimationClip& clip, double from, double to,
                          WrapMode mode);
};

}  // namespace Engine

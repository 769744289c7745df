/*
 * Works out which clip events lie between two play positions and hands each to the one receiver
 * shared by the whole program. Positions are unrolled seconds, so a repeating clip is walked cycle
 * by cycle. A window leaves out its start and includes its end, so windows that follow on from
 * each other do not repeat an event on their common boundary.
 */
#include "engine/anim/AnimationEvents.h"

#include <cmath>
#include <exception>
#include <string>
#include <utility>

#include "engine/Console.h"
#include "engine/GameObject.h"

namespace Engine {

namespace {

AnimationEvents::Receiver& CurrentReceiver() {
  static AnimationEvents::Receiver receiver;
  return receiver;
}

void Deliver(GameObject& object, const AnimationEvent& event) {
  try {
    CurrentReceiver()(object, event);
  } catch (const std::exception& e) {
    Console::Error("Animation event '" + event.functionName + "' failed: " + e.what());
  }
}

}  // namespace

void AnimationEvents::SetReceiver(Receiver receiver) {
  CurrentReceiver() = std::move(receiver);
}

void AnimationEvents::FireBetween(GameObject& object, const AnimationClip& clip, double from, double to,
                                  WrapMode mode) {
  if (!CurrentReceiver() || clip.Events().empty() || !(to > from)) return;
  const double length = clip.Length();
  // The receiver may destroy the object while events are still left, so the handle is asked again
  // before each delivery.
  const Handle<GameObject> alive(&object);
  const bool repeats = (mode == WrapMode::Loop || mode == WrapMode::PingPong) && length > 0.0;
  if (!repeats) {
    for (const AnimationEvent& event : clip.Events()) {
      if (event.time > from && event.time <= to && alive) Deliver(object, event);
    }
    return;
  }
  // Each cycle of the clip (two lengths for ping-pong: forwards, then back), at most a few per frame.
  const double cycle = mode == WrapMode::PingPong ? 2.0 * length : length;
  const double first = std::floor(from / cycle);
  // At most five cycles are walked, which bounds a long step over a very short clip; events beyond
  // them are dropped.
  const double last = std::min(std::floor(to / cycle), first + 4.0);
  for (double k = first; k <= last; ++k) {
    const double base = k * cycle;
    for (const AnimationEvent& event : clip.Events()) {
      const double at = base + event.time;
      if (at > from && at <= to && alive) Deliver(object, event);
    }
    if (mode != WrapMode::PingPong) continue;
    // On the way back times are mirrored: with length 2, an event at 0.5 fires at 0.5 and 3.5. One
    // at the very end is skipped here, because the forward pass has fired it at the turn.
    for (auto event = clip.Events().rbegin(); event != clip.Events().rend(); ++event) {
      const double at = base + 2.0 * length - event->time;
      if (at > from && at <= to && event->time < length && alive) Deliver(object, *event);
    }
  }
}

}  // namespace Engine

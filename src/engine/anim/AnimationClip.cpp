/*
 * Keeps a clip's curves and events in the shape playback relies on: SetCurve leaves one curve per
 * path and property, and AddEvent keeps events sorted by time. Length is worked out from both
 * lists on each call, so edits need no bookkeeping for it.
 */
#include "engine/anim/AnimationClip.h"

#include <algorithm>
#include <utility>

namespace Engine {

AnimationClip* AnimationClip::Create(std::string name) {
  return Object::Create<AnimationClip>(std::move(name));
}

float AnimationClip::Length() const {
  float length = m_length;
  for (const auto& curve : m_curves) length = std::max(length, curve.curve.EndTime());
  for (const auto& event : m_events) length = std::max(length, event.time);
  return length;
}

void AnimationClip::SetCurve(std::string path, std::string property, AnimationCurve curve) {
  // Counted before the lookup, so removing a curve that was not there also bumps the revision.
  ++m_revision;
  const auto same = std::find_if(m_curves.begin(), m_curves.end(), [&](const ClipCurve& existing) {
    return existing.path == path && existing.property == property;
  });
  if (curve.Length() == 0) {
    if (same != m_curves.end()) m_curves.erase(same);
    return;
  }
  if (same != m_curves.end()) {
    same->curve = std::move(curve);
  } else {
    m_curves.push_back(ClipCurve{std::move(path), std::move(property), std::move(curve)});
  }
}

void AnimationClip::AddEvent(AnimationEvent event) {
  // upper_bound places an event behind those of equal time, so simultaneous events keep the order
  // they were added in.
  const auto at = std::upper_bound(m_events.begin(), m_events.end(), event.time,
                                   [](float time, const AnimationEvent& e) { return time < e.time; });
  m_events.insert(at, std::move(event));
}

}  // namespace Engine

/*
 * Builds a timeline while the sequence is unlocked, then plays it by turning its own moves into
 * moves of its children. Each tween added goes through Adopt, which takes control of it, and
 * Place, which keeps the children sorted by start and stretches the duration. Once started, Render
 * cuts a move into one stretch per loop, and Walk carries each stretch to the children and the
 * timed callbacks. Releasing the children waits until no walk is running, because a callback may
 * kill the sequence while its lists are being iterated.
 */
#include "engine/tween/Sequence.h"

#include <algorithm>
#include <utility>

namespace Engine::Tweening {

// The checks come before the first change, so a refused tween stays as it was. Setting m_nested
// makes controls such as Play, Pause and Kill do nothing on the tween, which leaves its movement
// to the sequence's MoveTo calls.
bool Sequence::Adopt(const TweenPtr& tween) {
  if (!tween || tween.get() == this || IsInitialized() || !tween->IsActive() || tween->m_nested) return false;
  tween->m_nested = true;
  tween->m_playing = false;
  if (tween->m_loops < 0) tween->m_loops = 1;
  return true;
}

// On a timeline 2 s long, appending a 1 s tween with a 0.5 s delay puts it at 2.5 and makes the
// duration 3.5.
void Sequence::Place(const TweenPtr& tween, float start) {
  start += tween->m_delay;  // in a sequence the delay is the tween's place
  tween->m_delay = 0.0f;
  tween->m_elapsedDelay = 0.0f;
  // upper_bound places a tween after those with an equal start, so the one added last is also
  // moved last going forwards.
  const auto at = std::upper_bound(m_children.begin(), m_children.end(), start,
                                   [](float time, const Child& child) { return time < child.start; });
  m_children.insert(at, Child{tween, start});
  m_lastStart = start;
  m_duration = std::max(m_duration, start + static_cast<float>(tween->FullDuration()));
}

void Sequence::ShiftAll(float seconds) {
  for (auto& child : m_children) child.start += seconds;
  for (auto& timed : m_callbacks) timed.at += seconds;
  m_duration += seconds;
  m_lastStart += seconds;
}

Sequence& Sequence::Append(const TweenPtr& tween) {
  if (Adopt(tween)) Place(tween, m_duration);
  return *this;
}

Sequence& Sequence::Prepend(const TweenPtr& tween) {
  if (!Adopt(tween)) return *this;
  // The delay must be read before Place clears it: a 1 s tween with a 0.5 s delay shifts the rest
  // by 1.5 and itself starts at 0.5.
  ShiftAll(static_cast<float>(tween->FullDuration()) + tween->m_delay);
  Place(tween, 0.0f);
  return *this;
}

Sequence& Sequence::Join(const TweenPtr& tween) {
  if (Adopt(tween)) Place(tween, m_lastStart);
  return *this;
}

Sequence& Sequence::Insert(float at, const TweenPtr& tween) {
  if (Adopt(tween)) Place(tween, std::max(0.0f, at));
  return *this;
}

Sequence& Sequence::AppendInterval(float seconds) {
  if (!IsInitialized()) m_duration += std::max(0.0f, seconds);
  return *this;
}

Sequence& Sequence::PrependInterval(float seconds) {
  if (!IsInitialized()) ShiftAll(std::max(0.0f, seconds));
  return *this;
}

Sequence& Sequence::AppendCallback(Callback callback) {
  return InsertCallback(m_duration, std::move(callback));
}

Sequence& Sequence::PrependCallback(Callback callback) {
  return InsertCallback(0.0f, std::move(callback));
}

Sequence& Sequence::InsertCallback(float at, Callback callback) {
  if (IsInitialized() || !callback) return *this;
  at = std::max(0.0f, at);
  const auto place = std::upper_bound(m_callbacks.begin(), m_callbacks.end(), at,
                                      [](float time, const TimedCallback& timed) { return time < timed.at; });
  m_callbacks.insert(place, TimedCallback{at, std::move(callback)});
  m_duration = std::max(m_duration, at);
  return *this;
}

bool Sequence::Startup() {
  return true;
}

// With Yoyo and a duration of 2, going from loop 0 at 1.5 to loop 1 at 0.5 walks 1.5 to 2, then 2
// back to 1.5.
void Sequence::Render(int fromLoop, float fromPosition, int toLoop, float toPosition, bool callbacks) {
  if (fromLoop == toLoop) {
    Walk(LocalPosition(fromLoop, fromPosition), LocalPosition(toLoop, toPosition), callbacks);
    return;
  }
  const bool restarts = GetLoopType() != LoopType::Yoyo;
  if (toLoop > fromLoop) {
    Walk(LocalPosition(fromLoop, fromPosition), LocalPosition(fromLoop, m_duration), callbacks);
    for (int loop = fromLoop + 1; loop <= toLoop && IsActive(); ++loop) {
      if (restarts) Walk(m_duration, 0.0f, false);
      Walk(LocalPosition(loop, 0.0f), LocalPosition(loop, loop == toLoop ? toPosition : m_duration),
           callbacks);
    }
  } else {
    Walk(LocalPosition(fromLoop, fromPosition), LocalPosition(fromLoop, 0.0f), callbacks);
    for (int loop = fromLoop - 1; loop >= toLoop && IsActive(); --loop) {
      if (restarts) Walk(0.0f, m_duration, false);
      Walk(LocalPosition(loop, m_duration), LocalPosition(loop, loop == toLoop ? toPosition : 0.0f),
           callbacks);
    }
  }
}

void Sequence::Walk(float from, float to, bool callbacks) {
  if (from == to) return;
  ++m_walking;
  WalkChildren(from, to, callbacks);
  if (--m_walking == 0 && m_releasePending) ReleaseValues();
}

void Sequence::WalkChildren(float from, float to, bool callbacks) {
  const bool forwards = to > from;
  const auto moveChild = [&](Child& child) {
    Tween& tween = *child.tween;
    if (!tween.IsActive()) return;
    if (!tween.m_started && to <= child.start) return;  // not reached yet
    // A child at 2 lasting 1 s gets target 1 when the walk ends at 5, and 0 when it ends at 1.
    const double target = std::clamp(static_cast<double>(to - child.start), 0.0, tween.FullDuration());
    if (tween.m_started && target == tween.FullPosition()) return;
    tween.MoveTo(target, callbacks);
  };
  // Callbacks may add nothing (the sequence is locked once started), so plain iteration is safe.
  if (forwards) {
    for (auto& child : m_children) {
      moveChild(child);
      if (!IsActive()) return;
    }
    if (!callbacks) return;
    for (auto& timed : m_callbacks) {
      // The range leaves out its start and includes its end, so walks 0 to 1 and 1 to 2 fire a
      // callback at 1 once. Time 0 needs its own case, as no forward walk starts before it.
      if ((timed.at > from || (timed.at == 0.0f && from == 0.0f)) && timed.at <= to) Fire(timed.callback);
      if (!IsActive()) return;
    }
  } else {
    for (auto child = m_children.rbegin(); child != m_children.rend(); ++child) {
      moveChild(*child);
      if (!IsActive()) return;
    }
    if (!callbacks) return;
    for (auto timed = m_callbacks.rbegin(); timed != m_callbacks.rend(); ++timed) {
      if (timed->at < from && timed->at >= to) Fire(timed->callback);
      if (!IsActive()) return;
    }
  }
}

void Sequence::ReleaseValues() {
  m_releasePending = m_walking > 0;
  if (m_releasePending) return;
  for (auto& child : m_children) child.tween->KillQuietly();
  m_children.clear();
  m_callbacks.clear();
}

}  // namespace Engine::Tweening

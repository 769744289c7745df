/*
 * Turns readings of the installed clock into per-frame time values held in static fields.
 * BeginFrame measures the step since the previous reading, limits it, scales it and adds it to the
 * running totals; Reset and SetClock restart that measurement from the clock's current reading.
 */
#include "engine/Time.h"

#include <algorithm>

namespace Engine {

namespace {
std::shared_ptr<Clock>& CurrentClock() {
  static std::shared_ptr<Clock> clock = std::make_shared<SystemClock>();
  return clock;
}
}  // namespace

namespace {
std::chrono::steady_clock::time_point ProcessStart() {
  static const auto start = std::chrono::steady_clock::now();
  return start;
}
// Taken while the program loads, before anything reads the clock.
[[maybe_unused]] const auto g_processStart = ProcessStart();
}  // namespace

double SystemClock::NowSeconds() const {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - ProcessStart()).count();
}

void Time::SetClock(std::shared_ptr<Clock> clock) {
  CurrentClock() = clock ? std::move(clock) : std::make_shared<SystemClock>();
  // Must follow the assignment, since Reset takes the start-up instant from the new clock.
  Reset();
}

Clock& Time::GetClock() {
  return *CurrentClock();
}

double Time::realtimeSinceStartupAsDouble() {
  return GetClock().NowSeconds() - s_startup;
}

void Time::BeginFrame() {
  const double now = GetClock().NowSeconds();
  if (!s_started) {
    // The first frame has no previous frame to measure against.
    s_started = true;
    s_lastFrame = now;
  }
  // A clock set backwards counts as no elapsed time.
  const double elapsed = std::max(0.0, now - s_lastFrame);
  s_lastFrame = now;
  // The cap comes before scaling: with a cap of 0.25, a 2 second gap at scale 0.5 gives deltas of
  // 0.25 and 0.125.
  s_unscaledDeltaTime = static_cast<float>(std::min<double>(elapsed, s_maximumDeltaTime));
  s_deltaTime = s_unscaledDeltaTime * s_timeScale;
  s_unscaledTime += s_unscaledDeltaTime;
  s_time += s_deltaTime;
  ++s_frameCount;
}

void Time::Reset() {
  s_time = s_unscaledTime = 0.0;
  s_deltaTime = s_unscaledDeltaTime = 0.0f;
  s_frameCount = 0;
  s_timeScale = 1.0f;
  s_startup = GetClock().NowSeconds();
  s_lastFrame = s_startup;
  s_started = false;
}

}  // namespace Engine

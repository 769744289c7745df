#pragma once
// The engine clock. A Clock supplies real time; the frame loop samples it once at the start of each frame
// and derives the frame's time values. Tests install a ManualClock and advance it between frames.
// Main thread only, except realtimeSinceStartup which reads the clock live.
#include <atomic>
#include <chrono>
#include <memory>

namespace Engine {

class Clock {
 public:
  virtual ~Clock() = default;
  virtual double NowSeconds() const = 0;  // monotonic
};

// Seconds since the process started.
class SystemClock final : public Clock {
 public:
  double NowSeconds() const override;
};

class ManualClock final : public Clock {
 public:
  double NowSeconds() const override { return m_now.load(); }
  void Advance(double seconds) { m_now.store(m_now.load() + seconds); }
  void Set(double seconds) { m_now.store(seconds); }

 private:
  std::atomic<double> m_now{0.0};
};

class Time {
 public:
  static float time() { return static_cast<float>(s_time); }  // scaled time at the start of this frame
  static double timeAsDouble() { return s_time; }
  static float deltaTime() { return s_deltaTime; }
  static float unscaledTime() { return static_cast<float>(s_unscaledTime); }
  static float unscaledDeltaTime() { return s_unscaledDeltaTime; }
  // Live, not sampled per frame; counted in double precision from the start-up instant (the process
  // start, unless a clock was installed since).
  static float realtimeSinceStartup() { return static_cast<float>(realtimeSinceStartupAsDouble()); }
  static double realtimeSinceStartupAsDouble();
  static int frameCount() { return s_frameCount; }
  static float timeScale() { return s_timeScale; }
  static void SetTimeScale(float scale) { s_timeScale = scale < 0.0f ? 0.0f : scale; }
  // Frames longer than this count as this long (a debugger stop does not make time jump).
  static float maximumDeltaTime() { return s_maximumDeltaTime; }
  static void SetMaximumDeltaTime(float seconds) { s_maximumDeltaTime = seconds; }

  // Installs the clock; the start-up instant becomes the clock's current reading.
  static void SetClock(std::shared_ptr<Clock> clock);
  static Clock& GetClock();

  // Called by the frame loop at the start of each frame.
  static void BeginFrame();
  // Back to the values before the first frame (test isolation, a fresh start).
  static void Reset();

 private:
  static inline double s_time = 0.0;
  static inline double s_unscaledTime = 0.0;
  static inline float s_deltaTime = 0.0f;
  static inline float s_unscaledDeltaTime = 0.0f;
  static inline int s_frameCount = 0;
  static inline float s_timeScale = 1.0f;
  static inline float s_maximumDeltaTime = 1.0f / 3.0f;
  static inline double s_startup = 0.0;
  static inline double s_lastFrame = 0.0;
  static inline bool s_started = false;
};

}  // namespace Engine

#pragma once
// The device's calendar clock, counted in ticks of 100 nanoseconds since 0001-01-01 00:00:00 of the
// proleptic Gregorian calendar: the unit of pause times and of the cache-busting "?time=" of requests.
// Unlike the engine clock (engine/Time.h) it follows the calendar, so it moves while the application is
// paused. A source can replace the system clock, so tests move the calendar by hand.
//
// Thread rules: main thread only (the source is plain state).
#include <chrono>
#include <cstdint>
#include <ctime>
#include <functional>
#include <utility>

namespace Engine {

class WallClock {
 public:
  using Source = std::function<std::chrono::system_clock::time_point()>;

  static constexpr std::int64_t TicksPerMillisecond = 10'000;
  static constexpr std::int64_t TicksPerSecond = 10'000'000;
  // Ticks from 0001-01-01 to 1970-01-01.
  static constexpr std::int64_t UnixEpochTicks = 621'355'968'000'000'000;

  static std::int64_t UtcNowTicks() { return ToTicks(Now()); }
  // The local calendar time: UTC moved by the zone's offset at this instant.
  static std::int64_t LocalNowTicks() {
    const auto now = Now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    std::tm local{};
    localtime_r(&seconds, &local);
    return ToTicks(now) + static_cast<std::int64_t>(local.tm_gmtoff) * TicksPerSecond;
  }

  // Replaces the source; an empty one restores the system clock.
  static void SetSource(Source source) { s_source = std::move(source); }

 private:
  static std::chrono::system_clock::time_point Now() {
    return s_source ? s_source() : std::chrono::system_clock::now();
  }
  static std::int64_t ToTicks(std::chrono::system_clock::time_point time) {
    const auto sinceEpoch = std::chrono::duration_cast<std::chrono::nanoseconds>(time.time_since_epoch());
    return UnixEpochTicks + sinceEpoch.count() / 100;
  }

  static inline Source s_source;
};

}  // namespace Engine

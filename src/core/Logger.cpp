/*
 * Holds the logger's shared handler, builds the line prefix and raises failed assertions. A caller
 * copies the handler pointer under the lock and calls it after the lock is released, so a handler
 * can log again without deadlocking on that mutex.
 */
#include "core/Logger.h"

#include <chrono>
#include <mutex>
#include <utility>

#include <fmt/format.h>

#include "engine/Console.h"

namespace HarlGame::Core {

namespace {

// A function-local static is built on first use, so logging during another file's static
// initialisation works.
std::mutex& HandlerMutex() {
  static std::mutex mutex;
  return mutex;
}

// Touch the returned reference only while holding HandlerMutex.
std::shared_ptr<ILogHandler>& HandlerSlot() {
  static std::shared_ptr<ILogHandler> handler;
  return handler;
}

std::tm LocalTimeNow() {
  const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  std::tm local{};
  // localtime_r fills the caller's buffer; localtime would share one between threads.
  localtime_r(&now, &local);
  return local;
}

}  // namespace

std::string FormatLogTimestamp(const std::tm& localTime) {
  // Hours 0 and 12 both give 12, and 13 gives 1.
  const int hour12 = localTime.tm_hour % 12 == 0 ? 12 : localTime.tm_hour % 12;
  // tm_year counts from 1900, so 2024 is stored as 124 and prints as 24; tm_mon starts at 0.
  return fmt::format("{:02}-{:02}-{:02} {:02}:{:02}:{:02}", localTime.tm_year % 100, localTime.tm_mon + 1,
                     localTime.tm_mday, hour12, localTime.tm_min, localTime.tm_sec);
}

void Logger::SetLevel(std::uint32_t level) {
  level_.store(level, std::memory_order_relaxed);
  // Calls Log directly, past the level flags, so even a mask of 0 is announced.
  if (auto handler = CurrentHandler())
    Log(*handler, LogLevel::NONE, fmt::format("set log level to {}", level));
  m_levelDebug.store((level & 1u) != 0, std::memory_order_relaxed);
  m_levelInfo.store((level & 2u) != 0, std::memory_order_relaxed);
  m_levelWarning.store((level & 4u) != 0, std::memory_order_relaxed);
  m_levelError.store((level & 8u) != 0, std::memory_order_relaxed);
  m_levelFatal.store((level & 16u) != 0, std::memory_order_relaxed);
}

bool Logger::IsSetLevel(std::uint32_t level) {
  return (level_.load(std::memory_order_relaxed) & level) != 0;
}

void Logger::SetLogHandler(std::shared_ptr<ILogHandler> handler) {
  if (!handler) throw Engine::ArgumentError("log handler is null");
  std::lock_guard lock(HandlerMutex());
  HandlerSlot() = std::move(handler);
}

std::shared_ptr<ILogHandler> Logger::CurrentHandler() {
  std::lock_guard lock(HandlerMutex());
  // The returned copy shares ownership, keeping the handler alive if another thread replaces it
  // meanwhile.
  return HandlerSlot();
}

void Logger::Log(ILogHandler& handler, LogLevel level, std::string_view body) {
  std::string line = LogLevelName(level);
  line += '|';
  line += FormatLogTimestamp(LocalTimeNow());
  line += '|';
  line += body;
  handler.Log(level, line);
}

void Logger::Assert(bool expr) {
  if (expr || !m_levelFatal.load(std::memory_order_relaxed)) return;
  RaiseAssert("assert failed");
}

void Logger::RaiseAssert(std::string text) {
  text += '\n';
  text += Engine::Console::CurrentStackTrace();
  if (auto handler = CurrentHandler()) Log(*handler, LogLevel::FATAL, text);
  throw FatalError(text);
}

}  // namespace HarlGame::Core

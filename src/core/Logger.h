#pragma once
// The host's levelled logging facade.
//
// Each enabled call hands one line to the installed handler: the level name, "|", the local time as
// "yy-MM-dd hh:mm:ss" (12-hour clock, no AM/PM mark), "|", then the message. Messages with arguments use
// composite formatting (core/LogFormat.h); the one-argument forms of Info, Warning, Error and Fatal log
// their object's text unchanged ("<Null>" for an absent object). Debug always formats.
//
// FATAL doubles as the host's assertion and hard-error mechanism: Fatal and a failed Assert log at FATAL and
// then raise FatalError, whose message is the text without the line prefix. With FATAL switched off they do
// nothing at all and the caller carries on.
//
// Every level is enabled from the start. Until a handler is installed, lines go nowhere (and are not even
// formatted), but Fatal and failed assertions still raise.
//
// Thread rules: every operation may be called from any thread; the handler must accept calls from any
// thread. The level flags are atomics and the handler is swapped under a lock, so changing the mask or the
// handler while other threads log is safe, though a line being written may still see the old setting.
#include <atomic>
#include <cstdint>
#include <ctime>
#include <memory>
#include <string>
#include <string_view>

#include "core/FatalError.h"
#include "core/ILogHandler.h"
#include "core/LogFormat.h"
#include "core/LogLevel.h"

namespace HarlGame::Core {

class Logger {
 public:
  // Stores the mask, writes "set log level to {0}" at NONE (it always reaches the handler), then enables
  // each level by its bit: 1 DEBUG, 2 INFO, 4 WARNING, 8 ERROR, 16 FATAL (which also governs Assert).
  static void SetLevel(std::uint32_t level);
  // True when the mask last given to SetLevel shares a bit with `level`.
  static bool IsSetLevel(std::uint32_t level);
  // Raises Engine::ArgumentError "log handler is null" for a null handler and keeps the old one.
  static void SetLogHandler(std::shared_ptr<ILogHandler> handler);

  template <class... Args>
  static void Debug(std::string_view message, const Args&... args) {
    if (!m_levelDebug.load(std::memory_order_relaxed)) return;
    Write(LogLevel::DEBUG, [&] { return FormatComposite(message, args...); });
  }
  template <class Message, class... Args>
  static void Info(const Message& message, const Args&... args) {
    if (!m_levelInfo.load(std::memory_order_relaxed)) return;
    Write(LogLevel::INFO, [&] { return Body(message, args...); });
  }
  template <class Message, class... Args>
  static void Warning(const Message& message, const Args&... args) {
    if (!m_levelWarning.load(std::memory_order_relaxed)) return;
    Write(LogLevel::WARNING, [&] { return Body(message, args...); });
  }
  template <class Message, class... Args>
  static void Error(const Message& message, const Args&... args) {
    if (!m_levelError.load(std::memory_order_relaxed)) return;
    Write(LogLevel::ERROR, [&] { return Body(message, args...); });
  }
  // Logs at FATAL and raises FatalError with the message alone; does nothing when FATAL is off.
  template <class Message, class... Args>
  static void Fatal(const Message& message, const Args&... args) {
    if (!m_levelFatal.load(std::memory_order_relaxed)) return;
    std::string body = Body(message, args...);
    if (auto handler = CurrentHandler()) Log(*handler, LogLevel::FATAL, body);
    throw FatalError(body);
  }

  // A false `expr` with FATAL on logs and raises "assert failed" + "\n" + the current stack trace.
  static void Assert(bool expr);
  // The same with "assert failed: " + the formatted message before the line break.
  template <class... Args>
  static void Assert(bool expr, std::string_view errFromat, const Args&... args) {
    if (expr || !m_levelFatal.load(std::memory_order_relaxed)) return;
    RaiseAssert("assert failed: " + FormatComposite(errFromat, args...));
  }

 private:
  template <class Message, class... Args>
  static std::string Body(const Message& message, const Args&... args) {
    if constexpr (sizeof...(Args) == 0) {
      return ObjectText(message);
    } else {
      return FormatComposite(message, args...);
    }
  }

  // The body is only built when a handler will receive it.
  template <class MakeBody>
  static void Write(LogLevel level, const MakeBody& makeBody) {
    if (auto handler = CurrentHandler()) Log(*handler, level, makeBody());
  }

  static std::shared_ptr<ILogHandler> CurrentHandler();
  // Hands prefix + body to the handler; it does not look at the level flags.
  static void Log(ILogHandler& handler, LogLevel level, std::string_view body);
  [[noreturn]] static void RaiseAssert(std::string text);

  static inline std::atomic<std::uint32_t> level_{static_cast<std::uint32_t>(LogLevel::ALL)};
  static inline std::atomic<bool> m_levelDebug{true};
  static inline std::atomic<bool> m_levelInfo{true};
  static inline std::atomic<bool> m_levelError{true};
  static inline std::atomic<bool> m_levelWarning{true};
  static inline std::atomic<bool> m_levelFatal{true};
};

// The line's time stamp for a local time: "yy-MM-dd hh:mm:ss", the hour on the 12-hour clock (01 to 12).
std::string FormatLogTimestamp(const std::tm& localTime);

}  // namespace HarlGame::Core

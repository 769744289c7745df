#pragma once
// The engine's console: three output channels (plain, warning, error) and the log-message event.
// Thread rules: every function may be called from any thread. Listeners of the log-message event run on
// the thread that wrote the message, so they must be thread-safe themselves.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace Engine {

enum class LogType { Log, Warning, Error, Assert, Exception };

const char* LogTypeName(LogType type);

// (text, stack trace, type); the stack trace is empty when the writer had none.
using LogMessageListener = std::function<void(const std::string&, const std::string&, LogType)>;
// Where finished console lines go; the default writes each line to standard error.
using ConsoleSink = std::function<void(LogType, std::string_view text, std::string_view stackTrace)>;

namespace Console {

void Log(std::string_view text);
void Warning(std::string_view text);
void Error(std::string_view text);
// Writes with an explicit type and stack trace (assertions, exceptions, script errors with a traceback).
void Write(LogType type, std::string_view text, std::string_view stackTrace = {});

// Returns an id for RemoveLogMessageListener.
std::uint64_t AddLogMessageListener(LogMessageListener listener);
void RemoveLogMessageListener(std::uint64_t id);

// A line as the standard-error output writes it: "[warning] " or "[error] " before the text of those
// channels, the stack trace on the lines after it, a newline at the end.
std::string FormatLine(LogType type, std::string_view text, std::string_view stackTrace = {});

// Replaces the output sink; an empty sink restores standard error. Returns the previous sink.
ConsoleSink SetSink(ConsoleSink sink);

// The stack trace attached to assertions; the Lua host installs one that returns the script traceback.
using StackTraceProvider = std::function<std::string()>;
void SetStackTraceProvider(StackTraceProvider provider);
std::string CurrentStackTrace();

}  // namespace Console
}  // namespace Engine

/*
 * Sends each message to one sink, or to stderr when none is set, and then to the registered
 * listeners. The shared state sits behind one mutex; Write and CurrentStackTrace copy what they
 * need under it and call the copies after releasing it. A callback may therefore log or change the
 * listeners without deadlock, though a listener that logs on every message would recurse without
 * end.
 */
#include "engine/Console.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace Engine {

const char* LogTypeName(LogType type) {
  switch (type) {
    case LogType::Log:
      return "log";
    case LogType::Warning:
      return "warning";
    case LogType::Error:
      return "error";
    case LogType::Assert:
      return "assert";
    case LogType::Exception:
      return "exception";
  }
  // A value outside the enumerators is named like a plain message.
  return "log";
}

namespace {

struct ConsoleState {
  std::mutex mutex;  // guards everything below; never held while a listener or the sink runs
  ConsoleSink sink;
  // Shared pointers let Write copy the list cheaply and keep a listener alive if it is removed
  // while a message is being delivered.
  std::vector<std::pair<std::uint64_t, std::shared_ptr<LogMessageListener>>> listeners;
  // Ids start at 1, and removing a listener does not free its id for reuse.
  std::uint64_t nextId = 1;
  Console::StackTraceProvider stackTrace;
};

ConsoleState& State() {
  // Built on first use, so code that runs during static initialisation can already log.
  static ConsoleState state;
  return state;
}

std::mutex& StderrMutex() {
  static std::mutex mutex;
  return mutex;
}

void WriteToStderr(LogType type, std::string_view text, std::string_view stackTrace) {
  // The whole entry, trace included, is built first and written under one lock, so entries from
  // two threads do not mix.
  const std::string line = Console::FormatLine(type, text, stackTrace);
  std::lock_guard lock(StderrMutex());
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}

}  // namespace

namespace Console {

// Each channel has its own recognisable mark so a person (or a test) can tell them apart in one stream.
std::string FormatLine(LogType type, std::string_view text, std::string_view stackTrace) {
  // A warning "low" without a trace gives "[warning] low" and a line break; errors, asserts and
  // exceptions share one mark.
  std::string line;
  switch (type) {
    case LogType::Log:
      break;
    case LogType::Warning:
      line = "[warning] ";
      break;
    case LogType::Error:
    case LogType::Assert:
    case LogType::Exception:
      line = "[error] ";
      break;
  }
  line.append(text).append("\n");
  if (!stackTrace.empty()) line.append(stackTrace).append("\n");
  return line;
}

void Log(std::string_view text) {
  Write(LogType::Log, text);
}
void Warning(std::string_view text) {
  Write(LogType::Warning, text);
}
void Error(std::string_view text) {
  Write(LogType::Error, text);
}

void Write(LogType type, std::string_view text, std::string_view stackTrace) {
  ConsoleSink sink;
  std::vector<std::shared_ptr<LogMessageListener>> listeners;
  {
    auto& state = State();
    std::lock_guard lock(state.mutex);
    sink = state.sink;
    listeners.reserve(state.listeners.size());
    // This snapshot decides who gets the message: a listener added during delivery waits for the
    // next one, and one removed meanwhile may still be called.
    for (auto& entry : state.listeners) listeners.push_back(entry.second);
  }
  if (sink) {
    sink(type, text, stackTrace);
  } else {
    WriteToStderr(type, text, stackTrace);
  }
  // Spares the two string copies when nobody listens.
  if (listeners.empty()) return;
  const std::string textCopy(text);
  const std::string stackCopy(stackTrace);
  for (auto& listener : listeners) (*listener)(textCopy, stackCopy, type);
}

std::uint64_t AddLogMessageListener(LogMessageListener listener) {
  auto& state = State();
  std::lock_guard lock(state.mutex);
  const auto id = state.nextId++;
  state.listeners.emplace_back(id, std::make_shared<LogMessageListener>(std::move(listener)));
  return id;
}

void RemoveLogMessageListener(std::uint64_t id) {
  auto& state = State();
  std::lock_guard lock(state.mutex);
  // An unknown id matches nothing, so removing the same listener twice has no effect.
  std::erase_if(state.listeners, [id](const auto& entry) { return entry.first == id; });
}

ConsoleSink SetSink(ConsoleSink sink) {
  auto& state = State();
  std::lock_guard lock(state.mutex);
  // Hands back the earlier sink so that the caller can restore it later; setting an empty one
  // returns output to stderr.
  return std::exchange(state.sink, std::move(sink));
}

void SetStackTraceProvider(StackTraceProvider provider) {
  auto& state = State();
  std::lock_guard lock(state.mutex);
  state.stackTrace = std::move(provider);
}

std::string CurrentStackTrace() {
  StackTraceProvider provider;
  {
    auto& state = State();
    std::lock_guard lock(state.mutex);
    provider = state.stackTrace;
  }
  // Without a provider the trace is empty, and FormatLine then adds no line for it.
  return provider ? provider() : std::string();
}

}  // namespace Console
}  // namespace Engine

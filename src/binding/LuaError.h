#pragma once
// The error a call into Lua raises when the script fails: the script's message and the traceback taken
// where the error was raised. what() holds both, so a plain report of the exception shows where it came from.
#include <string>

#include "engine/Errors.h"

namespace Binding {

class LuaError : public Engine::Error {
 public:
  LuaError(std::string message, std::string traceback)
      : Engine::Error(traceback.empty() ? message : message + "\n" + traceback),
        m_message(std::move(message)),
        m_traceback(std::move(traceback)) {}

  const std::string& Message() const { return m_message; }
  // "stack traceback:\n\t..." as Lua writes it; empty when none was taken (a chunk that failed to compile).
  const std::string& Traceback() const { return m_traceback; }

 private:
  std::string m_message;
  std::string m_traceback;
};

}  // namespace Binding

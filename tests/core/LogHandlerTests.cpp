/*
 * Checks which console channel the log handler picks for each level and that the text arrives
 * unchanged.
 */
#include "core/LogHandler.h"

#include <gtest/gtest.h>

#include "core/CoreTestSupport.h"

namespace HarlGame::Core {
namespace {

// INFO is expected on the error channel, while the two combined values, NONE and ALL, fall back to
// the plain one.
TEST(LogHandler, SendsEachLevelToItsConsoleChannel) {
  struct Case {
    LogLevel level;
    Engine::LogType channel;
  };
  const Case cases[] = {
      {LogLevel::NONE, Engine::LogType::Log},    {LogLevel::DEBUG, Engine::LogType::Log},
      {LogLevel::INFO, Engine::LogType::Error},  {LogLevel::WARNING, Engine::LogType::Warning},
      {LogLevel::ERROR, Engine::LogType::Error}, {LogLevel::FATAL, Engine::LogType::Error},
      {LogLevel::ALL, Engine::LogType::Log},
  };
  Testing::ConsoleCapture console;
  LogHandler handler;
  for (const auto& c : cases) handler.Log(c.level, "line " + LogLevelName(c.level));

  const auto entries = console.Entries();
  // Stops the test on a wrong count, because the loop uses one index for both lists.
  ASSERT_EQ(entries.size(), std::size(cases));
  for (std::size_t i = 0; i < entries.size(); ++i) {
    EXPECT_EQ(entries[i].type, cases[i].channel) << LogLevelName(cases[i].level);
    EXPECT_EQ(entries[i].text, "line " + LogLevelName(cases[i].level));
  }
}

}  // namespace
}  // namespace HarlGame::Core

/*
 * Tests the console's two hooks: listeners that receive each logged line, and the provider that
 * supplies stack trace text. Both are process-wide, so each test removes what it has installed.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "engine/Console.h"
#include "support/EngineFixture.h"

namespace {

TEST(ConsoleTest, LogMessageEventReceivesEveryLineFromEveryThread) {
  TestSupport::ConsoleCapture capture;
  // Listeners may be called on the logging threads, so the counters are atomic.
  std::atomic<int> logs{0}, warnings{0}, errors{0};
  const auto id = Engine::Console::AddLogMessageListener(
      [&](const std::string&, const std::string&, Engine::LogType type) {
        if (type == Engine::LogType::Log) ++logs;
        if (type == Engine::LogType::Warning) ++warnings;
        if (type == Engine::LogType::Error) ++errors;
      });
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([] {
      for (int i = 0; i < 250; ++i) {
        Engine::Console::Log("plain");
        Engine::Console::Warning("careful");
        Engine::Console::Error("broken");
      }
    });
  }
  for (auto& thread : threads) thread.join();
  Engine::Console::RemoveLogMessageListener(id);
  // Logged after the removal: the capture still sees it, but the listener's count must stay at
  // 1000.
  Engine::Console::Log("after removal");
  EXPECT_EQ(logs, 1000);
  EXPECT_EQ(warnings, 1000);
  EXPECT_EQ(errors, 1000);
  // 4 threads × 250 rounds × 3 lines make 3000, plus the one after removal.
  EXPECT_EQ(capture.Lines().size(), 3001u);
}

TEST(ConsoleTest, StackTraceProviderFeedsAssertions) {
  // Without a provider the trace is empty text, not an error.
  EXPECT_EQ(Engine::Console::CurrentStackTrace(), "");
  Engine::Console::SetStackTraceProvider([] { return std::string("at main.lua:3"); });
  EXPECT_EQ(Engine::Console::CurrentStackTrace(), "at main.lua:3");
  Engine::Console::SetStackTraceProvider(nullptr);
}

}  // namespace

/*
 * Drives the logger's static calls and checks what reaches a capturing handler: the level, the
 * assembled line and the error raised. A line is the level name, a 17-character timestamp and the
 * message, joined by bars, and the tests cut it at those places. The log mask, the handler and the
 * stack trace source are shared by the whole process, so tests clear the capture between steps and
 * put back what they install. The last test needs a process without a handler and therefore runs
 * its body in a child process.
 */
#include "core/Logger.h"

#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "core/CoreTestSupport.h"
#include "core/HlVector2.h"
#include "engine/Console.h"

namespace HarlGame::Core {
namespace {

using Testing::CaptureLogHandler;
using Testing::LineBody;
using Testing::LoggerTest;

// std::tm counts years from 1900 and months from 0, so 2024 and 3 are stored as 124 and 2. The
// weekday, the day of the year and the daylight flag stay 0.
std::tm LocalTime(int year, int month, int day, int hour, int minute, int second) {
  std::tm time{};
  time.tm_year = year - 1900;
  time.tm_mon = month - 1;
  time.tm_mday = day;
  time.tm_hour = hour;
  time.tm_min = minute;
  time.tm_sec = second;
  return time;
}

// "yy-MM-dd hh:mm:ss" with the hour from 01 to 12.
bool IsTimestamp(std::string_view text) {
  // A 0 in the shape stands for any digit; the other characters must match themselves.
  const std::string_view shape = "00-00-00 00:00:00";
  // Equal lengths keep text[i] and the fixed offsets of the hour below in range.
  if (text.size() != shape.size()) return false;
  for (std::size_t i = 0; i < shape.size(); ++i) {
    const bool digit = text[i] >= '0' && text[i] <= '9';
    if (shape[i] == '0' ? !digit : text[i] != shape[i]) return false;
  }
  // In "24-03-07 01:05:09" the hour digits sit at 9 and 10. The hour is the one field whose range
  // is tested; the others need only be digits.
  const int hour = (text[9] - '0') * 10 + (text[10] - '0');
  return hour >= 1 && hour <= 12;
}

// Fatal has two outputs that differ: the handler gets level, time and message, while the error
// carries the message alone.
TEST_F(LoggerTest, FatalLogsTheFullLineThenRaisesTheBodyAlone) {
  try {
    Logger::Fatal("x {0}", 5);
    // Reached only when Fatal returns normally. FAIL leaves the test at once, so the checks below
    // don't run on a missing line.
    FAIL() << "Fatal did not raise";
  } catch (const FatalError& error) {
    EXPECT_STREQ(error.what(), "x 5");
  }
  const auto lines = m_capture->Lines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].level, LogLevel::FATAL);
  const std::string& line = lines[0].text;
  // "FATAL|" fills offsets 0 to 5, the timestamp 6 to 22, and the second bar stands at 23.
  EXPECT_EQ(line.substr(0, 6), "FATAL|");
  EXPECT_TRUE(IsTimestamp(line.substr(6, 17))) << line;
  EXPECT_EQ(line.substr(23), "|x 5");
}

TEST_F(LoggerTest, EachLevelWritesItsNameAndTheFormattedMessage) {
  Logger::Debug("d {0}", 1);
  Logger::Info("i {0} {1}", 2, "two");
  // The placeholders are in reverse order, so 'a' and 'b' come out as "ba": arguments are chosen
  // by index, not by position in the text.
  Logger::Warning("w {1}{0}", 'a', 'b');
  Logger::Error("e {0}", true);
  const auto lines = m_capture->Lines();
  ASSERT_EQ(lines.size(), 4u);
  const std::vector<std::pair<LogLevel, std::string>> expected = {{LogLevel::DEBUG, "DEBUG|"},
                                                                  {LogLevel::INFO, "INFO|"},
                                                                  {LogLevel::WARNING, "WARNING|"},
                                                                  {LogLevel::ERROR, "ERROR|"}};
  // The boolean argument prints as "True" with a capital letter.
  const std::vector<std::string> bodies = {"d 1", "i 2 two", "w ba", "e True"};
  for (std::size_t i = 0; i < lines.size(); ++i) {
    EXPECT_EQ(lines[i].level, expected[i].first);
    // rfind with start position 0 can match only at the beginning, so a result of 0 means that the
    // line starts with this prefix.
    EXPECT_EQ(lines[i].text.rfind(expected[i].second, 0), 0u) << lines[i].text;
    EXPECT_EQ(LineBody(lines[i].text), bodies[i]);
  }
}

// Hour 0 is written as 12, 12 stays 12 and 13 becomes 01. With no AM or PM mark, midnight and noon
// read the same.
TEST(LogTimestamp, UsesTwoDigitFieldsAndTheTwelveHourClock) {
  struct Case {
    std::tm time;
    const char* expected;
  };
  const Case cases[] = {
      {LocalTime(2024, 3, 7, 13, 5, 9), "24-03-07 01:05:09"},
      {LocalTime(2024, 12, 31, 0, 0, 0), "24-12-31 12:00:00"},
      {LocalTime(2000, 1, 1, 12, 30, 0), "00-01-01 12:30:00"},
      {LocalTime(2009, 10, 5, 23, 59, 59), "09-10-05 11:59:59"},
      {LocalTime(2031, 6, 15, 1, 2, 3), "31-06-15 01:02:03"},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatLogTimestamp(c.time), c.expected);
}

// Which calls log and raise under a mask.
struct MaskCase {
  // Each level has its own bit. 20 is 16 + 4 and turns on warning and fatal, 9 is 8 + 1 and turns
  // on debug and error, and 31 sets all five.
  std::uint32_t mask;
  // Levels expected from the four ordinary calls, in call order. Fatal lines are left out, because
  // the test adds them itself when fatalRaises is set.
  std::vector<LogLevel> logged;
  bool fatalRaises;
};

class LoggerMaskTest : public LoggerTest, public ::testing::WithParamInterface<MaskCase> {};

// Runs the same six calls under each mask and compares the levels that came through. A disabled
// Fatal or failed Assert must return to its caller instead of raising.
TEST_P(LoggerMaskTest, EnablesLevelsByBit) {
  const MaskCase& c = GetParam();
  Logger::SetLevel(c.mask);
  // SetLevel reports the change itself at level NONE, and the line appears even under mask 0. It
  // is checked and then cleared so that it doesn't count among the lines below.
  const auto setLine = m_capture->Lines();
  ASSERT_EQ(setLine.size(), 1u);
  EXPECT_EQ(setLine[0].level, LogLevel::NONE);
  EXPECT_EQ(LineBody(setLine[0].text), "set log level to " + std::to_string(c.mask));
  m_capture->Clear();

  Logger::Debug("debug");
  Logger::Info("info");
  Logger::Warning("warning");
  Logger::Error("error");
  bool raised = false;
  try {
    Logger::Fatal("fatal");
  } catch (const FatalError&) {
    raised = true;
  }
  bool assertRaised = false;
  try {
    // A failed assert depends on the same bit as Fatal: under mask 9 or 0 it neither logs nor
    // raises.
    Logger::Assert(false, "check {0}", 1);
  } catch (const FatalError&) {
    assertRaised = true;
  }
  EXPECT_EQ(raised, c.fatalRaises);
  EXPECT_EQ(assertRaised, c.fatalRaises);

  std::vector<LogLevel> logged;
  for (const auto& line : m_capture->Lines()) logged.push_back(line.level);
  std::vector<LogLevel> expected = c.logged;
  // Fatal and Assert come last and log one fatal line each, so both entries go at the end of the
  // expected list.
  if (c.fatalRaises) expected.insert(expected.end(), {LogLevel::FATAL, LogLevel::FATAL});
  EXPECT_EQ(logged, expected);
}

INSTANTIATE_TEST_SUITE_P(
    Masks, LoggerMaskTest,
    ::testing::Values(MaskCase{0, {}, false}, MaskCase{20, {LogLevel::WARNING}, true},
                      MaskCase{9, {LogLevel::DEBUG, LogLevel::ERROR}, false},
                      MaskCase{
                          31, {LogLevel::DEBUG, LogLevel::INFO, LogLevel::WARNING, LogLevel::ERROR}, true}));

// The argument is tested by bit overlap and not by size. 20 is binary 10100: it shares a bit with
// 4 and 16, but none with 3 (00011) or 8 (01000), although both are smaller than 20.
TEST_F(LoggerTest, IsSetLevelTestsTheLastMaskForAnySharedBit) {
  Logger::SetLevel(20);
  EXPECT_TRUE(Logger::IsSetLevel(4));
  EXPECT_TRUE(Logger::IsSetLevel(16));
  EXPECT_FALSE(Logger::IsSetLevel(3));
  EXPECT_FALSE(Logger::IsSetLevel(8));
}

// A single argument is turned into text and never treated as a format. A null pointer, whether a
// shared_ptr or a C string, gives "<Null>" instead of failing.
TEST_F(LoggerTest, OneArgumentFormsLogTheObjectTextUnchanged) {
  const std::shared_ptr<HlVector2> absent;
  const auto present = std::make_shared<HlVector2>(3.0f, 4.0f);
  const char* nullText = nullptr;
  Logger::Warning(absent);
  Logger::Warning(nullText);
  // These braces would be malformed as a format string, so the unchanged text shows that no
  // formatting took place.
  Logger::Error("a {b} {0} }{");
  Logger::Info(present);
  Logger::Info(42);
  // Debug has no one-argument form: its message is always formatted.
  Logger::Debug("{{x}}");

  std::vector<std::string> bodies;
  for (const auto& line : m_capture->Lines()) bodies.push_back(LineBody(line.text));
  EXPECT_EQ(bodies, (std::vector<std::string>{"<Null>", "<Null>", "a {b} {0} }{", "(3, 4)", "42", "{x}"}));
}

TEST_F(LoggerTest, OneArgumentFatalRaisesTheTextUnchanged) {
  try {
    // As a format this would fail for want of an argument 0; the single-argument form raises the
    // braces as they stand.
    Logger::Fatal("broken {0}");
    FAIL() << "Fatal did not raise";
  } catch (const FatalError& error) {
    EXPECT_STREQ(error.what(), "broken {0}");
  }
}

TEST_F(LoggerTest, FailedAssertLogsAndRaisesTheMessageWithTheStackTrace) {
  // The provider is a process-wide setting. A fixed text makes the trace predictable, and the
  // reset after the loop keeps it out of later tests.
  Engine::Console::SetStackTraceProvider([] { return std::string("at Main.Update"); });
  struct Case {
    std::function<void()> call;
    const char* expected;
  };
  const Case cases[] = {
      {[] { Logger::Assert(false); }, "assert failed\nat Main.Update"},
      {[] { Logger::Assert(false, "bad {0} of {1}", 3, "x"); }, "assert failed: bad 3 of x\nat Main.Update"},
  };
  for (const auto& c : cases) {
    // Drops the line of the previous case, so that exactly one is expected each time.
    m_capture->Clear();
    try {
      c.call();
      // ADD_FAILURE records the failure but goes on, so the other case and the provider reset
      // still run.
      ADD_FAILURE() << "Assert did not raise for " << c.expected;
    } catch (const FatalError& error) {
      EXPECT_EQ(std::string(error.what()), c.expected);
    }
    const auto lines = m_capture->Lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].level, LogLevel::FATAL);
    EXPECT_EQ(LineBody(lines[0].text), c.expected);
  }
  Engine::Console::SetStackTraceProvider(nullptr);

  Logger::Assert(true);
  // A true condition must not even format its message: "{9}" has no argument and would raise an
  // error that fails the test.
  Logger::Assert(true, "{9}");
}

// SetLogHandler rejects null before it replaces anything, so the capture installed by the fixture
// still receives the next line.
TEST_F(LoggerTest, NullHandlerIsRefusedAndTheOldOneStays) {
  try {
    Logger::SetLogHandler(nullptr);
    FAIL() << "a null handler was accepted";
  } catch (const Engine::ArgumentError& error) {
    EXPECT_STREQ(error.what(), "log handler is null");
  }
  Logger::Info("still here");
  ASSERT_EQ(m_capture->Lines().size(), 1u);
}

TEST_F(LoggerTest, MalformedFormatRaisesAnArgumentError) {
  // Index 1 asks for a second argument when only one is given; the next line has a brace that is
  // never closed. Even Fatal then raises the argument error and not a FatalError.
  EXPECT_THROW(Logger::Info("{1}", 1), Engine::ArgumentError);
  EXPECT_THROW(Logger::Fatal("{", 1), Engine::ArgumentError);
}

TEST_F(LoggerTest, LinesFromManyThreadsAllArrive) {
  constexpr int kThreads = 4;
  constexpr int kLines = 200;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // t is captured by value because the loop changes it while earlier threads may still be
    // running.
    threads.emplace_back([t] {
      for (int i = 0; i < kLines; ++i) Logger::Info("thread {0} line {1}", t, i);
    });
  }
  // All threads must end before the count: 4 threads with 200 lines each give 800.
  for (auto& thread : threads) thread.join();
  const auto lines = m_capture->Lines();
  ASSERT_EQ(lines.size(), static_cast<std::size_t>(kThreads * kLines));
  for (const auto& line : lines) EXPECT_EQ(line.text.rfind("INFO|", 0), 0u);
}

// A fresh process, so that no handler has ever been installed.
TEST(LoggerWithoutHandler, WritesNothingButFatalStillRaises) {
  // The "threadsafe" style starts the test program again for the child instead of only forking, so
  // a handler installed by an earlier test is not carried over.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        // With a handler this would be formatted and fail: "{5}" has no argument.
        Logger::Info("x {5}", 1);
        try {
          Logger::Fatal("x {0}", 5);
        } catch (const FatalError& error) {
          // The exit code tells the outcomes apart: 0 for the right message, 2 for a wrong one,
          // and 3 below when Fatal returned without raising.
          std::exit(std::string(error.what()) == "x 5" ? 0 : 2);
        }
        std::exit(3);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace HarlGame::Core

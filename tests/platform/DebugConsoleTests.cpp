/*
 * These tests point DebugConsole at real UDP sockets on loopback and compare the datagrams that
 * arrive with what was logged through Engine::Console. Each test opens the console on a Listener's
 * port, logs, then collects datagrams and strips the time stamp before comparing. The console's
 * state is static and outlives a test, so the fixture closes it after each one.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include <asio/io_context.hpp>
#include <asio/ip/udp.hpp>

#include "engine/Console.h"
#include "engine/Errors.h"
#include "platform/DebugConsole.h"
#include "support/EngineFixture.h"

namespace {

using HarlGame::DebugConsole;

// A UDP listener on a loopback address and a free port.
class Listener {
 public:
  explicit Listener(const char* address)
      : m_socket(m_io, asio::ip::udp::endpoint(asio::ip::make_address(address), 0)) {}
  int Port() const { return m_socket.local_endpoint().port(); }

  // The next `count` datagrams, or fewer when none arrives for two seconds.
  // Every datagram already waiting (loopback delivers a datagram before its send returns).
  std::vector<std::string> Waiting() {
    std::vector<std::string> datagrams;
    m_socket.non_blocking(true);
    char data[2048];
    asio::ip::udp::endpoint sender;
    std::error_code error;
    // The socket is non-blocking here, so an empty queue reports an error, and that ends the loop.
    for (std::size_t size; (size = m_socket.receive_from(asio::buffer(data), sender, 0, error)), !error;) {
      datagrams.emplace_back(data, size);
    }
    m_socket.non_blocking(false);
    return datagrams;
  }

  // Waits up to two seconds for each datagram and stops at the first wait that brings none, so a
  // short result means the sender went quiet.
  std::vector<std::string> Receive(std::size_t count) {
    std::vector<std::string> datagrams;
    while (datagrams.size() < count) {
      char data[2048];
      asio::ip::udp::endpoint sender;
      bool received = false;
      m_socket.async_receive_from(asio::buffer(data), sender, [&](std::error_code error, std::size_t size) {
        if (!error) datagrams.emplace_back(data, size);
        received = !error;
      });
      // A run that finishes its work leaves the context stopped, and without a restart the next
      // run_for would return at once.
      m_io.restart();
      m_io.run_for(std::chrono::seconds(2));
      if (!received) {
        // The pending handler refers to locals of this iteration. Cancelling and running the
        // context lets it finish with an error before they go out of scope.
        m_socket.cancel();
        m_io.restart();
        m_io.run();
        break;
      }
    }
    return datagrams;
  }

 private:
  // Declared before the socket, which is constructed from it and must be destroyed first.
  asio::io_context m_io;
  asio::ip::udp::socket m_socket;
};

// Linux lists one entry per thread of the process in this directory.
std::size_t ThreadCount() {
  std::size_t count = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) ++count;
  return count;
}

// "[hh:mm:ss]" and the rest.
std::string WithoutTime(const std::string& line) {
  // For "[12:34:56]【Log】hi" the brackets sit at 0 and 9 and the colons at 3 and 6, so substr(10)
  // gives "【Log】hi".
  const bool stamped =
      line.size() >= 10 && line[0] == '[' && line[3] == ':' && line[6] == ':' && line[9] == ']';
  return stamped ? line.substr(10) : "(no time prefix) " + line;
}

class DebugConsoleTest : public TestSupport::EngineTest {
 protected:
  ~DebugConsoleTest() override { DebugConsole::CloseConsole(); }
};

TEST_F(DebugConsoleTest, LinesAndErrorsArriveInOrderAndWarningsStayHome) {
  for (const char* address : {"127.0.0.1", "::1"}) {
    Listener listener(address);
    DebugConsole::OpenConsole(address, listener.Port());
    Engine::Console::Log("hello");
    Engine::Console::Warning("careful");
    Engine::Console::Write(Engine::LogType::Error, "bad thing", "at Unit.Update\nat Main.Update");
    Engine::Console::Write(Engine::LogType::Exception, "thrown");
    Engine::Console::Write(Engine::LogType::Assert, "not so", "at Check");
    Engine::Console::Log("bye");
    // Ten is one for each Log and four each for the Error and the Assert. The Warning and the
    // Exception add none; if either were sent, it would arrive before "bye" and break the
    // comparison.
    const auto datagrams = listener.Receive(10);
    std::vector<std::string> texts;
    for (const auto& datagram : datagrams)
      texts.push_back(datagram.rfind('[', 0) == 0 ? WithoutTime(datagram) : datagram);
    EXPECT_EQ(texts, (std::vector<std::string>{
                         "【Log】hello",
                         "【Error】bad thing",
                         "======================= Error Begin =======================",
                         "at Unit.Update\nat Main.Update",
                         "======================= Error End =======================",
                         "【Error】not so",
                         "======================= Error Begin =======================",
                         "at Check",
                         "======================= Error End =======================",
                         "【Log】bye",
                     }))
        << address;
    DebugConsole::CloseConsole();
  }
}

TEST_F(DebugConsoleTest, ReopeningRetargetsWithOneSenderThread) {
  Listener first("127.0.0.1");
  Listener second("::1");
  // Taken before the first open, so the check below counts just the threads that opening and
  // reopening add.
  const std::size_t before = ThreadCount();
  DebugConsole::OpenConsole("127.0.0.1", first.Port());
  Engine::Console::Log("to the first");
  EXPECT_EQ(first.Receive(1).size(), 1u);
  DebugConsole::OpenConsole("::1", second.Port());
  EXPECT_EQ(ThreadCount(), before + 1);
  Engine::Console::Log("to the second");
  const auto datagrams = second.Receive(1);
  ASSERT_EQ(datagrams.size(), 1u);
  EXPECT_EQ(WithoutTime(datagrams[0]), "【Log】to the second");
}

TEST_F(DebugConsoleTest, QueuedLinesSurviveACloseAndNothingIsHookedWhileClosed) {
  DebugConsole::CloseConsole();  // closed: nothing happens
  Listener first("127.0.0.1");
  Listener second("127.0.0.1");
  DebugConsole::OpenConsole("127.0.0.1", first.Port());
  for (int i = 0; i < 200; ++i) Engine::Console::Log("line " + std::to_string(i));
  DebugConsole::CloseConsole();  // some lines may still be queued
  Engine::Console::Log("while closed");
  EXPECT_FALSE(DebugConsole::IsOpen());
  DebugConsole::OpenConsole("127.0.0.1", second.Port());
  Engine::Console::Log("after");

  std::vector<std::string> all;
  for (const auto& datagram : first.Waiting()) all.push_back(WithoutTime(datagram));
  const std::size_t sentBeforeClose = all.size();
  // If 150 lines went out before the close, this waits for the other 51: 50 queued lines and
  // "after". A stray "while closed" would take the last place and fail the final check.
  for (const auto& datagram : second.Receive(201 - sentBeforeClose)) all.push_back(WithoutTime(datagram));
  ASSERT_EQ(all.size(), 201u) << "sent before the close: " << sentBeforeClose;
  for (int i = 0; i < 200; ++i) EXPECT_EQ(all[i], "【Log】line " + std::to_string(i));
  EXPECT_EQ(all.back(), "【Log】after");
}

// A host name, an address with three parts and one with two "::" must each throw and leave the
// console closed.
TEST_F(DebugConsoleTest, OnlyNumericAddressesOpenTheConsole) {
  for (const char* address : {"localhost", "10.0.0", "", "::1::2"}) {
    EXPECT_THROW(DebugConsole::OpenConsole(address, 9000), Engine::ArgumentError) << address;
    EXPECT_FALSE(DebugConsole::IsOpen()) << address;
  }
}

}  // namespace

#include "platform/DebugConsole.h"

#include <atomic>
#include <chrono>
#include <ctime>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include <concurrentqueue/concurrentqueue.h>
#include <asio/io_context.hpp>
#include <asio/ip/address.hpp>
#include <asio/ip/udp.hpp>

#include "engine/Console.h"
#include "engine/Errors.h"

namespace HarlGame {

namespace {

constexpr auto kWakeUp = std::chrono::milliseconds(10);
constexpr const char* kErrorBegin = "======================= Error Begin =======================";
constexpr const char* kErrorEnd = "======================= Error End =======================";

// Where datagrams go: replaced as a whole when the console is re-targeted.
struct Target {
  asio::io_context io;
  asio::ip::udp::socket socket{io};
  asio::ip::udp::endpoint endpoint;
};

struct ConsoleState {
  std::atomic<bool> openConsole{false};
  std::string ip;
  int port = 0;
  std::mutex targetLock;  // guards target; held by the sender for each datagram
  std::unique_ptr<Target> target;
  std::optional<std::uint64_t> logCallback;
  std::thread sendThread;
  moodycamel::ConcurrentQueue<std::string> queue;
};

ConsoleState& State() {
  static ConsoleState state;
  return state;
}

// "[hh:mm:ss]", formatted once per second and thread: the local-time conversion costs more than the rest
// of the hook.
const std::string& TimePrefix() {
  thread_local std::time_t formattedAt = -1;
  thread_local std::string prefix;
  const std::time_t now = std::time(nullptr);
  if (now != formattedAt) {
    std::tm local{};
    localtime_r(&now, &local);
    char text[16];
    std::strftime(text, sizeof text, "[%H:%M:%S]", &local);
    prefix = text;
    formattedAt = now;
  }
  return prefix;
}

void OnLogMessage(const std::string& text, const std::string& stackTrace, Engine::LogType type) {
  auto& queue = State().queue;
  switch (type) {
    case Engine::LogType::Log:
      queue.enqueue(TimePrefix() + "【Log】" + text);
      break;
    case Engine::LogType::Error:
    case Engine::LogType::Assert: {
      // One bulk from one producer keeps the four lines together and in order.
      std::string lines[] = {TimePrefix() + "【Error】" + text, kErrorBegin, stackTrace, kErrorEnd};
      queue.enqueue_bulk(std::make_move_iterator(std::begin(lines)), 4);
      break;
    }
    case Engine::LogType::Warning:
    case Engine::LogType::Exception:
      break;
  }
}

std::unique_ptr<Target> MakeTarget(const std::string& ip, int port) {
  std::error_code error;
  const asio::ip::address address = asio::ip::make_address(ip, error);
  if (error) throw Engine::ArgumentError("OpenConsole: '" + ip + "' is not a numeric IPv4 or IPv6 address");
  if (port < 0 || port > 65535)
    throw Engine::ArgumentError("OpenConsole: port " + std::to_string(port) + " is out of range");
  auto target = std::make_unique<Target>();
  target->endpoint = asio::ip::udp::endpoint(address, static_cast<unsigned short>(port));
  target->socket.open(target->endpoint.protocol());
  return target;
}

}  // namespace

void DebugConsole::OpenConsole(const std::string& ip, int port) {
  ConsoleState& state = State();
  std::unique_ptr<Target> target = MakeTarget(ip, port);
  state.ip = ip;
  state.port = port;
  {
    std::lock_guard lock(state.targetLock);
    state.target = std::move(target);
  }
  state.openConsole = true;
  if (state.logCallback || state.sendThread.joinable()) return;
  state.logCallback = Engine::Console::AddLogMessageListener(&OnLogMessage);
  state.sendThread = std::thread(&DebugConsole::SendMsg);
}

void DebugConsole::CloseConsole() {
  ConsoleState& state = State();
  if (!state.openConsole) return;
  state.openConsole = false;
  if (state.logCallback) Engine::Console::RemoveLogMessageListener(*state.logCallback);
  state.logCallback.reset();
  if (state.sendThread.joinable()) state.sendThread.join();
  std::lock_guard lock(state.targetLock);
  state.target.reset();
}

bool DebugConsole::IsOpen() {
  return State().openConsole;
}

void DebugConsole::SendMsg() {
  ConsoleState& state = State();
  std::string line;
  while (state.openConsole) {
    for (;;) {
      // Each line is taken and sent under the target lock: a line logged after a re-target returns goes to
      // the new listener, never to the one it replaced.
      std::lock_guard lock(state.targetLock);
      if (!state.target || !state.openConsole || !state.queue.try_dequeue(line)) break;
      std::error_code ignored;  // the listener may be absent: the datagram is simply lost
      state.target->socket.send_to(asio::buffer(line), state.target->endpoint, 0, ignored);
    }
    std::this_thread::sleep_for(kWakeUp);
  }
}

}  // namespace HarlGame

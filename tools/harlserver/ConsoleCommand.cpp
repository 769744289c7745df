// `harlserver console --port P`: the listener of the client's remote log console. Every datagram that
// arrives is one log line; it is printed to standard output as it comes, so a developer sees a device's log.
#include <array>
#include <csignal>
#include <cstdint>
#include <iostream>
#include <memory>
#include <string>
#include <string_view>
#include <thread>

#include <asio/io_context.hpp>
#include <asio/ip/udp.hpp>
#include <asio/ip/v6_only.hpp>

#include "Commands.h"
#include "ServerLoop.h"
#include "StopSignal.h"

namespace HarlServer {
namespace {

struct ConsoleOptions {
  // The IPv6 wildcard address; it also takes IPv4 because ConsoleListener turns off the v6-only
  // option.
  std::string host = "::";
  std::uint16_t port = 0;
};

// Keeps one receive pending at a time on its socket. The handler captures this, so the object must
// stay in place for as long as the io_context runs.
class ConsoleListener {
 public:
  ConsoleListener(asio::io_context& io, const asio::ip::udp::endpoint& endpoint) : m_socket(io) {
    m_socket.open(endpoint.protocol());
    // This option has to be set after opening and before binding. It exists only for IPv6 sockets,
    // hence the test.
    if (endpoint.protocol() == asio::ip::udp::v6()) m_socket.set_option(asio::ip::v6_only(false));
    m_socket.bind(endpoint);
  }
  // With port 0 the system picks the port at bind, and this is how the caller learns it.
  asio::ip::udp::endpoint LocalEndpoint() const { return m_socket.local_endpoint(); }

  // Each completed receive starts the next one after printing, so the single buffer is not
  // overwritten while it is being read.
  void ReceiveNext() {
    m_socket.async_receive_from(asio::buffer(m_data), m_sender,
                                [this](std::error_code error, std::size_t size) {
                                  // A cancelled receive ends the chain. After other errors nothing
                                  // is printed and listening goes on.
                                  if (error == asio::error::operation_aborted) return;
                                  if (!error) std::cout << std::string_view(m_data.data(), size) << std::endl;
                                  ReceiveNext();
                                });
  }

 private:
  asio::ip::udp::socket m_socket;
  // Asio writes the sender's address here when a datagram arrives, so it has to outlive the call
  // that starts the receive.
  asio::ip::udp::endpoint m_sender;
  // Larger than the biggest ordinary UDP payload (65507 bytes over IPv4), so a datagram is not cut
  // short.
  std::array<char, 65536> m_data{};
};

void RunConsole(const ConsoleOptions& options) {
  StopSignal stop;
  asio::io_context io;
  std::error_code error;
  // Parses numeric text without any name lookup, so "localhost" is refused.
  const asio::ip::address address = asio::ip::make_address(options.host, error);
  if (error) throw CLI::RuntimeError("console: '" + options.host + "' is not a numeric address", 1);
  // A pointer lets the listener be built inside the try block, where opening or binding may throw,
  // and still be used after it.
  std::unique_ptr<ConsoleListener> listener;
  try {
    listener = std::make_unique<ConsoleListener>(io, asio::ip::udp::endpoint(address, options.port));
  } catch (const std::system_error& e) {
    throw CLI::RuntimeError(DescribeListenFailure("console", options.host, options.port, e), 1);
  }
  const auto local = listener->LocalEndpoint();
  std::cerr << "console: listening on udp " << local.address().to_string() << " port " << local.port()
            << std::endl;
  // The first receive must be queued before the thread starts, because run returns at once when it
  // has no work.
  listener->ReceiveNext();
  std::thread receiver([&io] { io.run(); });
  const int signal = stop.Wait();
  std::cerr << "console: " << (signal == SIGINT ? "SIGINT" : "SIGTERM") << ", stopping" << std::endl;
  // Stopping makes run return, and the join ensures no handler is still using the listener when it
  // and the io_context are destroyed.
  io.stop();
  receiver.join();
}

}  // namespace

void AddConsoleCommand(CLI::App& app) {
  auto options = std::make_shared<ConsoleOptions>();
  CLI::App* console = app.add_subcommand(
      "console", "Listener of the client's remote log console (DebugConsole): prints each line that arrives");
  console->add_option("--port", options->port, "UDP port to listen on (0: any free port)")->required();
  console->add_option("--host", options->host, "Numeric address to listen on; :: takes IPv6 and IPv4")
      ->capture_default_str();
  console->callback([options] { RunConsole(*options); });
}

}  // namespace HarlServer

/*
 * Runs a listener and its accept loop on a single background thread. Listen binds on the caller's
 * thread, Run stores the handler, arms the first accept and only then starts the thread, and Stop
 * takes it all down from outside that thread. Accepted sockets go straight to the stored handler,
 * which runs between two accepts.
 */
#include "ServerLoop.h"

#include <cerrno>
#include <future>
#include <iostream>

namespace HarlServer {

std::string DescribeEndpoint(const asio::ip::tcp::endpoint& endpoint) {
  const auto address = endpoint.address();
  return (address.is_v6() ? "[" + address.to_string() + "]" : address.to_string()) + ":" +
         std::to_string(endpoint.port());
}

std::string DescribeListenFailure(const std::string& server, const std::string& host, std::uint16_t port,
                                  const std::system_error& error) {
  const std::string where = host + ":" + std::to_string(port);
  std::string why;
  if (error.code().value() == EADDRINUSE) {
    why = "port " + std::to_string(port) +
          " is already in use by another program; stop it, or pick another --port (0 takes any free one)";
  } else if (error.code().value() == EADDRNOTAVAIL) {
    why = host + " is not an address of this machine; listen on 127.0.0.1, 0.0.0.0 or :: instead";
  } else if (error.code().value() == EACCES) {
    why = "port " + std::to_string(port) + " needs more rights than this user has; pick a port from 1024 up";
  } else {
    why = error.what();
  }
  return server + ": cannot listen on " + where + ": " + why;
}

ServerLoop::ServerLoop(std::string name, LogFunction log) : m_name(std::move(name)), m_log(std::move(log)) {}

void ServerLoop::Log(const std::string& line) const {
  if (m_log) {
    m_log(line);
  } else {
    std::cout << line << std::endl;
  }
}

asio::ip::tcp::endpoint ServerLoop::Listen(const std::string& host, std::uint16_t port) {
  asio::ip::tcp::resolver resolver(m_io);
  const auto results = resolver.resolve(host, std::to_string(port), asio::ip::resolver_base::passive);
  // Only the first resolved address is used.
  const asio::ip::tcp::endpoint endpoint = results.begin()->endpoint();
  m_acceptor.open(endpoint.protocol());
  // This and the IPv6 option must be set before bind to take effect. Reuse lets a restarted server
  // bind while old connections are still in TIME_WAIT.
  m_acceptor.set_option(asio::socket_base::reuse_address(true));
  if (endpoint.address().is_v6() && endpoint.address().is_unspecified()) {
    m_acceptor.set_option(asio::ip::v6_only(false));
  }
  m_acceptor.bind(endpoint);
  m_acceptor.listen();
  // Asks the socket, because with port 0 the system picks the number during bind.
  asio::ip::tcp::endpoint local = m_acceptor.local_endpoint();
  m_port = local.port();
  return local;
}

void ServerLoop::Run(AcceptHandler onAccept) {
  m_onAccept = std::move(onAccept);
  Accept();
  // The thread starts last, so it sees the handler without locking. m_work keeps run from
  // returning while nothing is pending.
  m_thread = std::thread([this] { m_io.run(); });
}

void ServerLoop::Accept() {
  m_acceptor.async_accept([this](std::error_code ec, asio::ip::tcp::socket socket) {
    if (ec) {
      // Closing the acceptor in Stop aborts the pending accept, which ends the chain quietly;
      // other errors are logged and accepting goes on.
      if (ec != asio::error::operation_aborted) Log(m_name + ": accept failed: " + ec.message());
      if (m_acceptor.is_open() && ec != asio::error::operation_aborted) Accept();
      return;
    }
    m_onAccept(std::move(socket));
    Accept();
  });
}

void ServerLoop::Stop(const std::function<void()>& closeConnections) {
  // Covers a loop that never ran as well as a second call, since join leaves the thread not
  // joinable.
  if (!m_thread.joinable()) return;
  std::promise<void> closed;
  // Capturing locals by reference works because Stop waits for the handler. On the loop's own
  // thread that wait would never end.
  asio::post(m_io, [this, &closeConnections, &closed] {
    std::error_code ec;
    m_acceptor.close(ec);
    closeConnections();
    closed.set_value();
  });
  closed.get_future().wait();
  // Released only after the connections are closed; run then returns once the aborted handlers
  // have finished.
  m_work.reset();
  m_thread.join();
}

}  // namespace HarlServer

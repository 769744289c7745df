#include "ServerLoop.h"

#include <future>
#include <iostream>

namespace HarlServer {

std::string DescribeEndpoint(const asio::ip::tcp::endpoint& endpoint) {
  const auto address = endpoint.address();
  return (address.is_v6() ? "[" + address.to_string() + "]" : address.to_string()) + ":" +
         std::to_string(endpoint.port());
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
  const asio::ip::tcp::endpoint endpoint = results.begin()->endpoint();
  m_acceptor.open(endpoint.protocol());
  m_acceptor.set_option(asio::socket_base::reuse_address(true));
  if (endpoint.address().is_v6() && endpoint.address().is_unspecified()) {
    m_acceptor.set_option(asio::ip::v6_only(false));
  }
  m_acceptor.bind(endpoint);
  m_acceptor.listen();
  asio::ip::tcp::endpoint local = m_acceptor.local_endpoint();
  m_port = local.port();
  return local;
}

void ServerLoop::Run(AcceptHandler onAccept) {
  m_onAccept = std::move(onAccept);
  Accept();
  m_thread = std::thread([this] { m_io.run(); });
}

void ServerLoop::Accept() {
  m_acceptor.async_accept([this](std::error_code ec, asio::ip::tcp::socket socket) {
    if (ec) {
      if (ec != asio::error::operation_aborted) Log(m_name + ": accept failed: " + ec.message());
      if (m_acceptor.is_open() && ec != asio::error::operation_aborted) Accept();
      return;
    }
    m_onAccept(std::move(socket));
    Accept();
  });
}

void ServerLoop::Stop(const std::function<void()>& closeConnections) {
  if (!m_thread.joinable()) return;
  std::promise<void> closed;
  asio::post(m_io, [this, &closeConnections, &closed] {
    std::error_code ec;
    m_acceptor.close(ec);
    closeConnections();
    closed.set_value();
  });
  closed.get_future().wait();
  m_work.reset();
  m_thread.join();
}

}  // namespace HarlServer

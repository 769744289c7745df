#pragma once
// A loopback port on which connections are refused for as long as this object lives: bound, so no other
// process can take it, and not listening.
#include <cstdint>

#include <asio.hpp>

namespace TestSupport {

class RefusingPort {
 public:
  RefusingPort() : m_socket(m_io) {
    const asio::ip::tcp::endpoint any(asio::ip::make_address("127.0.0.1"), 0);
    m_socket.open(any.protocol());
    m_socket.bind(any);
  }
  std::uint16_t Port() const { return m_socket.local_endpoint().port(); }

 private:
  asio::io_context m_io;
  asio::ip::tcp::acceptor m_socket;
};

}  // namespace TestSupport

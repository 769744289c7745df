#pragma once
// A blocking client over real loopback sockets, for the network tests.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include <asio.hpp>

#include "GameProtocol.h"

namespace HarlGame::Network::Testing {

using Bytes = std::vector<std::uint8_t>;

// A plain blocking client, to look at what a server writes byte by byte.
class BlockingClient {
 public:
  explicit BlockingClient(std::uint16_t port, const std::string& host = "127.0.0.1") : m_socket(m_io) {
    m_socket.connect({asio::ip::make_address(host), port});
    m_socket.set_option(asio::ip::tcp::no_delay(true));
  }

  void Send(const Bytes& bytes) { asio::write(m_socket, asio::buffer(bytes)); }
  void SendFrame(std::uint16_t id, const Bytes& body = {}) {
    Send(HarlServer::ClientFrameBytes(id, 0, body));
  }

  Bytes ReadExactly(std::size_t size) {
    Bytes bytes(size);
    asio::read(m_socket, asio::buffer(bytes));
    return bytes;
  }

  // One server frame: the id and the body.
  std::pair<std::uint16_t, Bytes> ReadFrame() {
    const Bytes header = ReadExactly(HarlServer::kServerHeaderSize);
    const std::size_t length = (std::size_t{header[0]} << 8) | header[1];
    return {static_cast<std::uint16_t>((header[2] << 8) | header[3]), ReadExactly(length)};
  }

  // Everything until the server ends the stream; the error that ended it is left in `ended`.
  Bytes ReadToEnd(std::error_code& ended) {
    Bytes all;
    std::array<std::uint8_t, 4096> chunk{};
    for (;;) {
      const std::size_t n = m_socket.read_some(asio::buffer(chunk), ended);
      if (ended) return all;
      all.insert(all.end(), chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(n));
    }
  }

 private:
  asio::io_context m_io;
  asio::ip::tcp::socket m_socket;
};

}  // namespace HarlGame::Network::Testing

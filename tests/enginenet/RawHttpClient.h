#pragma once
// A plain blocking HTTP client on a POSIX socket, to send exactly the bytes a test wants (malformed
// requests, pipelined ones) and look at the answer as written. Every read gives up after ten seconds.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

namespace EngineNetTesting {

struct RawResponse {
  std::string statusLine;
  std::string head;  // the header lines, each ending in CRLF
  std::string body;

  int Status() const { return std::stoi(statusLine.substr(9, 3)); }
  // The value of the first header of this name (exact case, as the server writes them).
  std::optional<std::string> Header(std::string_view name) const {
    const std::string key = "\r\n" + std::string(name) + ": ";
    const std::size_t at = ("\r\n" + head).find(key);
    if (at == std::string::npos) return std::nullopt;
    const std::size_t start = at + key.size() - 2;
    return head.substr(start, head.find("\r\n", start) - start);
  }
};

class RawHttpClient {
 public:
  explicit RawHttpClient(std::uint16_t port) {
    m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
    timeval timeout{10, 0};
    ::setsockopt(m_fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
      throw std::runtime_error("connect failed");
  }
  ~RawHttpClient() { ::close(m_fd); }
  RawHttpClient(const RawHttpClient&) = delete;
  RawHttpClient& operator=(const RawHttpClient&) = delete;

  void Send(std::string_view bytes) {
    while (!bytes.empty()) {
      const ssize_t sent = ::send(m_fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
      if (sent <= 0) throw std::runtime_error("send failed");
      bytes.remove_prefix(static_cast<std::size_t>(sent));
    }
  }

  // One answer: its head, then a body of its Content-Length (none for HEAD requests when `headOnly`), or,
  // without a length, everything until the server closes.
  RawResponse ReadResponse(bool headOnly = false) {
    std::size_t end;
    while ((end = m_buffer.find("\r\n\r\n")) == std::string::npos) {
      if (!Fill()) throw std::runtime_error("connection ended inside a head: \"" + m_buffer + "\"");
    }
    RawResponse response;
    const std::size_t lineEnd = m_buffer.find("\r\n");
    response.statusLine = m_buffer.substr(0, lineEnd);
    response.head = m_buffer.substr(lineEnd + 2, end + 2 - (lineEnd + 2));
    m_buffer.erase(0, end + 4);
    const auto length = response.Header("Content-Length");
    if (headOnly) return response;
    if (length) {
      const auto size = std::stoull(*length);
      while (m_buffer.size() < size) {
        if (!Fill()) throw std::runtime_error("connection ended inside a body");
      }
      response.body = m_buffer.substr(0, size);
      m_buffer.erase(0, size);
    } else {
      response.body = ReadToEnd();
    }
    return response;
  }

  // Everything until the server ends the stream.
  std::string ReadToEnd() {
    while (Fill()) {
    }
    return std::exchange(m_buffer, {});
  }

  // Waits until `size` bytes are buffered, and takes them.
  std::string ReadExactly(std::size_t size) {
    while (m_buffer.size() < size) {
      if (!Fill()) throw std::runtime_error("connection ended early");
    }
    std::string bytes = m_buffer.substr(0, size);
    m_buffer.erase(0, size);
    return bytes;
  }

  // True when bytes are buffered or arrive within `milliseconds`.
  bool AnswerArrivesWithin(int milliseconds) {
    if (!m_buffer.empty()) return true;
    pollfd ready{m_fd, POLLIN, 0};
    return ::poll(&ready, 1, milliseconds) == 1;
  }

  // True when the server has ended the stream (after whatever is buffered).
  bool ServerClosed() {
    if (!m_buffer.empty()) return false;
    return !Fill();
  }

 private:
  bool Fill() {
    char chunk[8192];
    const ssize_t n = ::recv(m_fd, chunk, sizeof chunk, 0);
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) throw std::runtime_error("read timed out");
    if (n <= 0) return false;
    m_buffer.append(chunk, static_cast<std::size_t>(n));
    return true;
  }

  int m_fd = -1;
  std::string m_buffer;
};

}  // namespace EngineNetTesting

#include "net/TcpSocket.h"

#include <deque>
#include <thread>
#include <utility>

#include <sys/socket.h>
#include <sys/time.h>

#include <fmt/format.h>
#include <asio.hpp>

#include "core/Logger.h"
#include "net/NetHelper.h"

namespace HarlGame::Network {
namespace {

using Core::Logger;

constexpr int kIoThreads = 2;

bool PlatformSupportsIpV6() {
  static const bool supported = [] {
    asio::io_context io;
    asio::ip::tcp::socket probe(io);
    std::error_code ec;
    probe.open(asio::ip::tcp::v6(), ec);
    return !ec;
  }();
  return supported;
}

std::error_code SetTimeout(asio::ip::tcp::socket& socket, int option, int timeoutMSec) {
  const int ms = timeoutMSec > 0 ? timeoutMSec : 0;
  const timeval value{ms / 1000, (ms % 1000) * 1000};
  if (::setsockopt(socket.native_handle(), SOL_SOCKET, option, &value, sizeof(value)) != 0) {
    return {errno, std::system_category()};
  }
  return {};
}

// A stream socket of `protocol` with its time-outs and no-delay set.
std::error_code OpenSocket(asio::ip::tcp::socket& socket, const asio::ip::tcp& protocol, int timeoutMSec) {
  std::error_code ec;
  socket.open(protocol, ec);
  if (!ec) ec = SetTimeout(socket, SO_SNDTIMEO, timeoutMSec);
  if (!ec) ec = SetTimeout(socket, SO_RCVTIMEO, timeoutMSec);
  if (!ec) socket.set_option(asio::ip::tcp::no_delay(true), ec);
  return ec;
}

std::string FailureText(const std::string& event, SocketError code, const std::string& msg) {
  return fmt::format("{0} Socket failed: {1} {2}", event, SocketErrorName(code), msg);
}

}  // namespace

struct TcpSocket::Io {
  asio::io_context context;
  asio::strand<asio::io_context::executor_type> strand = asio::make_strand(context);
  asio::executor_work_guard<asio::io_context::executor_type> work = asio::make_work_guard(context);
  std::vector<std::thread> threads;
};

struct TcpSocket::Connection {
  struct PendingSend {
    std::vector<std::uint8_t> buffer;
    int offset;
    int size;
  };

  explicit Connection(asio::io_context& io) : socket(io) {}

  asio::ip::tcp::socket socket;
  std::deque<PendingSend> sendQueue;  // strand only; one write outstanding keeps frames whole and in order
  bool writing = false;               // strand only
};

struct TcpSocket::Endpoints {
  asio::ip::tcp protocol = asio::ip::tcp::v4();
  std::vector<asio::ip::tcp::endpoint> list;
  int timeoutMSec = 0;
};

TcpSocket::TcpSocket() : m_io(std::make_unique<Io>()), m_byteBuffer(MAX_READ) {
  for (int i = 0; i < kIoThreads; ++i) m_io->threads.emplace_back([this] { m_io->context.run(); });
}

TcpSocket::~TcpSocket() {
  Close();
  m_io->work.reset();
  for (auto& thread : m_io->threads) thread.join();
}

bool TcpSocket::IsCurrent(const Token& token) {
  std::lock_guard lock(m_socketLock);
  return token && token == m_socket;
}

bool TcpSocket::SetStateIfCurrent(const Token& token, SocketState state) {
  std::lock_guard lock(m_socketLock);
  if (!token || token != m_socket) return false;
  m_state = state;
  return true;
}

void TcpSocket::SetState(SocketState state) {
  std::lock_guard lock(m_socketLock);
  m_state = state;
}

bool TcpSocket::ConnectSocket(const std::string& server, int port, int timeoutMSec) {
  if (m_state.load() != SocketState::StateInit) {
    Logger::Error("socket is connectting now...");
    return false;
  }
  auto fail = [this](const SocketFailure& failure) {
    RiseSocketException(nullptr, NetEvent::SocketExceptionConnect, failure);
    return false;
  };
  if (port < 0 || port > 65535) {
    return fail({SocketError::SocketError, fmt::format("port {0} is outside 0..65535", port)});
  }

  std::error_code ec;
  asio::ip::tcp::resolver resolver(m_io->context);
  // No address-configuration filter: a literal or a name resolves to all of its addresses.
  const auto results = resolver.resolve(server, "", asio::ip::resolver_base::flags(), ec);
  if (ec) return fail(DescribeFailure(ec));
  std::vector<asio::ip::address> addresses;
  for (const auto& entry : results) addresses.push_back(entry.endpoint().address());

  auto endpoints = std::make_shared<Endpoints>();
  endpoints->timeoutMSec = timeoutMSec;
  std::vector<asio::ip::address> v6;
  if (PlatformSupportsIpV6() && Utils::NetHelper::IsHaveIpV6Address(addresses, v6)) {
    addresses = std::move(v6);
    Logger::Error("socket use addr ipV6: {0}, IP count:{1} AddressFamily[{2}]", server, addresses.size(),
                  "InterNetworkV6");
    endpoints->protocol = asio::ip::tcp::v6();
  }
  for (const auto& address : addresses)
    endpoints->list.emplace_back(address, static_cast<std::uint16_t>(port));

  auto connection = std::make_shared<Connection>(m_io->context);
  ec = OpenSocket(connection->socket, endpoints->protocol, timeoutMSec);
  if (ec) return fail(DescribeFailure(ec));
  {
    std::lock_guard lock(m_socketLock);
    m_socket = connection;
    m_state = SocketState::StateConnecting;
  }
  asio::post(m_io->strand, [this, connection, endpoints = std::shared_ptr<const Endpoints>(endpoints)] {
    if (IsCurrent(connection)) ConnectNext(connection, endpoints, 0);
  });
  return true;
}

void TcpSocket::ConnectNext(const Token& token, const std::shared_ptr<const Endpoints>& endpoints,
                            std::size_t index) {
  token->socket.async_connect(
      endpoints->list[index],
      asio::bind_executor(m_io->strand, [this, token, endpoints, index](std::error_code ec) {
        OnConnect(token, endpoints, index, ec);
      }));
}

void TcpSocket::OnConnect(const Token& token, const std::shared_ptr<const Endpoints>& endpoints,
                          std::size_t index, std::error_code error) {
  if (!IsCurrent(token)) return;
  if (error) {
    if (index + 1 < endpoints->list.size()) {
      // The state of a socket after a failed connect is unspecified: the next address gets a fresh one.
      std::error_code ignored;
      token->socket.close(ignored);
      if (const std::error_code ec = OpenSocket(token->socket, endpoints->protocol, endpoints->timeoutMSec)) {
        RiseSocketException(token, NetEvent::SocketExceptionConnect, DescribeFailure(ec));
        return;
      }
      ConnectNext(token, endpoints, index + 1);
      return;
    }
    RiseSocketException(token, NetEvent::SocketExceptionConnect, DescribeFailure(error));
    return;
  }
  std::error_code notConnected;
  token->socket.remote_endpoint(notConnected);
  if (notConnected) {
    RiseSocketException(token, NetEvent::SocketExceptionConnect, SocketError::Shutdown,
                        "Network not connected. ");
    return;
  }
  if (!SetStateIfCurrent(token, SocketState::StateConnected)) return;
  try {
    DispatchEvent(NetEvent::SocketConnect);
  } catch (const std::exception& e) {
    RiseSocketException(token, NetEvent::SocketExceptionConnect, SocketError::SocketError, e.what());
    return;
  }
  if (IsCurrent(token)) StartRead(token);
}

void TcpSocket::StartRead(const Token& token) {
  token->socket.async_read_some(
      asio::buffer(m_byteBuffer),
      asio::bind_executor(m_io->strand,
                          [this, token](std::error_code ec, std::size_t n) { OnRead(token, ec, n); }));
}

void TcpSocket::OnRead(const Token& token, std::error_code error, std::size_t count) {
  if (!IsCurrent(token)) return;
  if (error == asio::error::eof) {
    if (!SetStateIfCurrent(token, SocketState::StateShutDown)) return;
    const std::string message = FailureText("Read", SocketError::Shutdown, " close by peer.");
    Logger::Error(message);
    RaiseFailureEvent(NetEvent::SocketDisconnect, message);
    return;
  }
  if (error) {
    RiseSocketException(token, NetEvent::SocketExceptionRead, DescribeFailure(error));
    return;
  }
  try {
    DispatchEvent<const std::vector<std::uint8_t>&, int>(NetEvent::SocketReceiveData, m_byteBuffer,
                                                         static_cast<int>(count));
  } catch (const std::exception& e) {
    RiseSocketException(token, NetEvent::SocketExceptionRead, SocketError::SocketError, e.what());
    return;
  }
  if (IsCurrent(token)) StartRead(token);
}

void TcpSocket::Send(std::vector<std::uint8_t> buffer) {
  const auto size = static_cast<int>(buffer.size());
  Send(std::move(buffer), 0, size);
}

void TcpSocket::Send(std::vector<std::uint8_t> buffer, int offset, int size) {
  Token token;
  {
    std::lock_guard lock(m_socketLock);
    if (m_state.load() == SocketState::StateConnected) token = m_socket;
  }
  if (!token) {
    Logger::Error("Send Socket failed: socket is null or  state != StateConnected");
    return;
  }
  asio::post(m_io->strand, [this, token, buffer = std::move(buffer), offset, size]() mutable {
    StartSend(token, std::move(buffer), offset, size);
  });
}

void TcpSocket::StartSend(const Token& token, std::vector<std::uint8_t> buffer, int offset, int size) {
  if (!IsCurrent(token)) return;
  if (offset < 0 || size < 0 ||
      static_cast<std::size_t>(offset) + static_cast<std::size_t>(size) > buffer.size()) {
    RiseSocketException(token, NetEvent::SocketExceptionWrite, SocketError::SocketError,
                        fmt::format("offset {0} and size {1} lie outside the buffer of {2} bytes", offset,
                                    size, buffer.size()));
    return;
  }
  try {
    DispatchEvent<const std::vector<std::uint8_t>&, int, int>(NetEvent::SocketSendData, buffer, offset, size);
  } catch (const std::exception& e) {
    RiseSocketException(token, NetEvent::SocketExceptionWrite, SocketError::SocketError, e.what());
    return;
  }
  if (!IsCurrent(token)) return;
  token->sendQueue.push_back({std::move(buffer), offset, size});
  if (!token->writing) WriteNext(token);
}

void TcpSocket::WriteNext(const Token& token) {
  const Connection::PendingSend& next = token->sendQueue.front();
  token->writing = true;
  asio::async_write(
      token->socket, asio::buffer(next.buffer.data() + next.offset, static_cast<std::size_t>(next.size)),
      asio::bind_executor(m_io->strand,
                          [this, token](std::error_code ec, std::size_t) { SendCallBack(token, ec); }));
}

void TcpSocket::SendCallBack(const Token& token, std::error_code error) {
  token->writing = false;
  if (!IsCurrent(token)) return;
  if (error) {
    token->sendQueue.clear();
    RiseSocketException(token, NetEvent::SocketExceptionWrite, DescribeFailure(error));
    return;
  }
  token->sendQueue.pop_front();
  if (!token->sendQueue.empty()) WriteNext(token);
}

void TcpSocket::Close() {
  Token closing;
  {
    std::lock_guard lock(m_socketLock);
    closing = std::exchange(m_socket, nullptr);
    m_state = SocketState::StateInit;
  }
  if (!closing) return;
  // On the strand, because the socket object is not safe against an operation starting there at the same
  // time; from inside a listener this runs at once.
  asio::dispatch(m_io->strand, [closing] {
    std::error_code ec;
    closing->socket.shutdown(asio::ip::tcp::socket::shutdown_both, ec);
    if (ec) Logger::Error("Shutdown Exception! " + ec.message());
    closing->socket.close(ec);
    if (ec) Logger::Error("Close Exception! " + ec.message());
  });
}

void TcpSocket::RiseSocketException(const Token& token, const std::string& expEvent, SocketError code,
                                    const std::string& msg) {
  if (token) {
    if (!SetStateIfCurrent(token, SocketState::StateSocketError)) return;
  } else {
    SetState(SocketState::StateSocketError);
  }
  const std::string message = FailureText(expEvent, code, msg);
  Logger::Error(message);
  if (token) {
    RaiseFailureEvent(expEvent, message);
  } else {
    asio::post(m_io->strand, [this, expEvent, message] { RaiseFailureEvent(expEvent, message); });
  }
}

void TcpSocket::RiseSocketException(const Token& token, const std::string& expEvent,
                                    const SocketFailure& failure) {
  RiseSocketException(token, expEvent, failure.code, failure.message);
}

void TcpSocket::RaiseFailureEvent(const std::string& expEvent, const std::string& message) {
  try {
    DispatchEvent<std::string>(expEvent, message);
  } catch (const std::exception& e) {
    // Nothing is left to report the listener's failure to; the I/O thread must go on.
    Logger::Error("{0} listener failed: {1}", expEvent, e.what());
  }
}

}  // namespace HarlGame::Network

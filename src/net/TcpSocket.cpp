#include "net/TcpSocket.h"

#include <chrono>
#include <future>
#include <limits>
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
// How long a connect attempt runs alone before the next address is tried beside it.
constexpr auto kNextAttemptDelay = std::chrono::milliseconds(250);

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

std::vector<asio::ip::address> PlatformResolve(const std::string& server, std::error_code& error) {
  asio::io_context io;
  asio::ip::tcp::resolver resolver(io);
  // No address-configuration filter: a literal or a name resolves to all of its addresses.
  const auto results = resolver.resolve(server, "", asio::ip::resolver_base::flags(), error);
  std::vector<asio::ip::address> addresses;
  if (!error) {
    for (const auto& entry : results) addresses.push_back(entry.endpoint().address());
  }
  return addresses;
}

void CloseQuietly(asio::ip::tcp::socket& socket) {
  std::error_code ignored;
  socket.close(ignored);
}

}  // namespace

struct TcpSocket::Io {
  asio::io_context context;
  asio::strand<asio::io_context::executor_type> strand = asio::make_strand(context);
  asio::executor_work_guard<asio::io_context::executor_type> work = asio::make_work_guard(context);
  std::vector<std::thread> threads;
};

// Everything but what the socket's lock guards is used on the strand only.
struct TcpSocket::Connection {
  explicit Connection(asio::io_context& io)
      : socket(io), connectDeadline(io), nextAttempt(io), writeDeadline(io) {}

  int timeoutMSec = 0;
  asio::ip::tcp::socket socket;  // the attempt that connected

  // Connecting: one attempt per started address (empty once it failed), racing until one connects.
  std::vector<asio::ip::tcp::endpoint> endpoints;
  std::vector<std::unique_ptr<asio::ip::tcp::socket>> attempts;
  std::size_t failedAttempts = 0;
  std::error_code lastConnectError;
  bool connected = false;
  asio::steady_timer connectDeadline;
  asio::steady_timer nextAttempt;

  // Sending. Send appends its bytes to `incoming`; the strand moves them behind `waiting`, and each write
  // takes everything waiting at once. The strand looks at `incoming` in a turn that Send posts, and again
  // whenever a write completes, so while a write is outstanding Send posts nothing: a burst costs a few
  // turns and writes, not one per frame. One write outstanding keeps the frames whole and in order.
  std::vector<std::uint8_t> incoming;  // guarded by the socket's lock, like the three below
  std::vector<int> incomingSizes;      // the size of each Send, for SocketSendData
  bool strandWillLook = false;         // a turn is posted, or a write is outstanding
  std::size_t queuedBytes = 0;         // handed to Send and not yet written
  std::vector<std::uint8_t> taken;     // the batch a turn took from `incoming` (kept for its capacity)
  std::vector<int> takenSizes;
  std::vector<std::uint8_t> waiting;   // for the next write
  std::vector<std::uint8_t> inFlight;  // the write outstanding
  bool writing = false;
  std::uint64_t writeSerial = 0;  // which write the deadline belongs to
  asio::steady_timer writeDeadline;

  bool ended = false;  // guarded by the socket's lock: a failure or the disconnect has been reported
  // The live connection, not yet ended: written under the socket's lock with `ended` and `m_socket`, read
  // without it by the strand's frequent checks (which would otherwise contend with every Send).
  std::atomic<bool> live{false};

  // Stops everything of this connection; the I/O still in flight completes as aborted.
  void Shut() {
    connectDeadline.cancel();
    nextAttempt.cancel();
    writeDeadline.cancel();
    for (auto& attempt : attempts) {
      if (attempt) CloseQuietly(*attempt);
    }
    if (!socket.is_open()) return;
    std::error_code ec;
    socket.shutdown(asio::ip::tcp::socket::shutdown_both, ec);
    if (ec) Logger::Error("Shutdown Exception! " + ec.message());
    socket.close(ec);
    if (ec) Logger::Error("Close Exception! " + ec.message());
  }
};

TcpSocket::TcpSocket(Resolver resolver)
    : m_resolver(resolver ? std::move(resolver) : Resolver(PlatformResolve)),
      m_io(std::make_unique<Io>()),
      m_byteBuffer(MAX_READ) {
  for (int i = 0; i < kIoThreads; ++i) m_io->threads.emplace_back([this] { m_io->context.run(); });
}

// Close and the joins raise only on a broken mutex or a thread joining itself, where ending the process is
// the right answer.
TcpSocket::~TcpSocket() {  // NOLINT(bugprone-exception-escape)
  Close();
  m_io->work.reset();
  for (auto& thread : m_io->threads) thread.join();
}

void TcpSocket::Replace(Token connection) {
  if (m_socket) m_socket->live = false;
  m_socket = std::move(connection);
  if (m_socket) m_socket->live = !m_socket->ended;
}

bool TcpSocket::IsLive(const Token& token) {
  return token && token->live.load();
}

bool TcpSocket::SetStateIfLive(const Token& token, SocketState state) {
  std::lock_guard lock(m_socketLock);
  if (!token || token != m_socket || token->ended) return false;
  m_state = state;
  return true;
}

bool TcpSocket::EndIfLive(const Token& token, SocketState state) {
  std::lock_guard lock(m_socketLock);
  if (!token || token != m_socket || token->ended) return false;
  token->ended = true;
  token->live = false;
  m_state = state;
  return true;
}

bool TcpSocket::ConnectSocket(const std::string& server, int port, int timeoutMSec) {
  if (m_state.load() != SocketState::StateInit) {
    Logger::Error("socket is connectting now...");  // the text, spelling included, is what log readers match
    return false;
  }
  auto connection = std::make_shared<Connection>(m_io->context);
  connection->timeoutMSec = timeoutMSec;
  auto fail = [&](const SocketFailure& failure) {
    FailFromCaller(connection, NetEvent::SocketExceptionConnect, failure.code, failure.message);
    return false;
  };
  if (port < 0 || port > 65535) {
    return fail({SocketError::SocketError, fmt::format("port {0} is outside 0..65535", port)});
  }

  std::error_code ec;
  std::vector<asio::ip::address> addresses = m_resolver(server, ec);
  if (!ec && addresses.empty()) ec = asio::error::host_not_found;
  if (ec) return fail(DescribeFailure(ec));
  std::vector<asio::ip::address> v6;
  if (Utils::NetHelper::IsHaveIpV6Address(addresses, v6)) {
    if (PlatformSupportsIpV6()) {
      Logger::Error("socket use addr ipV6: {0}, IP count:{1} AddressFamily[{2}]", server, v6.size(),
                    "InterNetworkV6");
    } else {
      std::erase_if(addresses, [](const asio::ip::address& address) { return address.is_v6(); });
      if (addresses.empty()) return fail(DescribeFailure(asio::error::address_family_not_supported));
    }
  }
  for (const auto& address : Utils::NetHelper::ConnectOrder(addresses))
    connection->endpoints.emplace_back(address, static_cast<std::uint16_t>(port));

  {
    std::lock_guard lock(m_socketLock);
    Replace(connection);
    m_state = SocketState::StateConnecting;
  }
  asio::post(m_io->strand, [this, connection] {
    if (IsLive(connection)) StartConnecting(connection);
  });
  return true;
}

void TcpSocket::StartConnecting(const Token& token) {
  if (token->timeoutMSec > 0) {
    token->connectDeadline.expires_after(std::chrono::milliseconds(token->timeoutMSec));
    token->connectDeadline.async_wait(asio::bind_executor(m_io->strand, [this, token](std::error_code ec) {
      if (ec || token->connected || !IsLive(token)) return;
      for (auto& attempt : token->attempts) {
        if (attempt) CloseQuietly(*attempt);
      }
      RiseSocketException(token, NetEvent::SocketExceptionConnect, SocketError::TimedOut,
                          " timeout: " + std::error_code(asio::error::timed_out).message());
    }));
  }
  StartAttempt(token);
}

// Starts the next address; while more remain, the one after follows by itself after a short delay.
void TcpSocket::StartAttempt(const Token& token) {
  while (token->attempts.size() < token->endpoints.size()) {
    const std::size_t index = token->attempts.size();
    const asio::ip::tcp::endpoint& endpoint = token->endpoints[index];
    auto attempt = std::make_unique<asio::ip::tcp::socket>(m_io->context);
    if (const std::error_code ec = OpenSocket(*attempt, endpoint.protocol(), token->timeoutMSec)) {
      token->attempts.push_back(nullptr);
      ++token->failedAttempts;
      token->lastConnectError = ec;
      continue;
    }
    attempt->async_connect(endpoint,
                           asio::bind_executor(m_io->strand, [this, token, index](std::error_code ec) {
                             OnConnect(token, index, ec);
                           }));
    token->attempts.push_back(std::move(attempt));
    if (token->attempts.size() < token->endpoints.size()) {
      token->nextAttempt.expires_after(kNextAttemptDelay);
      token->nextAttempt.async_wait(asio::bind_executor(m_io->strand, [this, token](std::error_code ec) {
        if (!ec && !token->connected && IsLive(token)) StartAttempt(token);
      }));
    }
    return;
  }
  if (token->failedAttempts == token->attempts.size()) {
    RiseSocketException(token, NetEvent::SocketExceptionConnect, DescribeFailure(token->lastConnectError));
  }
}

void TcpSocket::OnConnect(const Token& token, std::size_t attempt, std::error_code error) {
  if (token->connected || !IsLive(token) || !token->attempts[attempt]) return;
  if (!error) {
    OnConnected(token, attempt);
    return;
  }
  // The state of a socket after a failed connect is unspecified: it is not used again.
  CloseQuietly(*token->attempts[attempt]);
  token->attempts[attempt].reset();
  ++token->failedAttempts;
  token->lastConnectError = error;
  token->nextAttempt.cancel();
  StartAttempt(token);  // the next address at once, or the failure once every attempt has failed
}

void TcpSocket::OnConnected(const Token& token, std::size_t attempt) {
  token->connected = true;
  token->connectDeadline.cancel();
  token->nextAttempt.cancel();
  token->socket = std::move(*token->attempts[attempt]);
  for (auto& other : token->attempts) {
    if (other) CloseQuietly(*other);
  }
  token->attempts.clear();
  std::error_code notConnected;
  token->socket.remote_endpoint(notConnected);
  if (notConnected) {
    RiseSocketException(token, NetEvent::SocketExceptionConnect, SocketError::Shutdown,
                        "Network not connected. ");
    return;
  }
  if (!SetStateIfLive(token, SocketState::StateConnected)) return;
  try {
    DispatchEvent(NetEvent::SocketConnect);
  } catch (const std::exception& e) {
    RiseSocketException(token, NetEvent::SocketExceptionConnect, SocketError::SocketError, e.what());
    return;
  }
  if (IsLive(token)) StartRead(token);
}

void TcpSocket::StartRead(const Token& token) {
  m_reading = m_receiveSpace ? m_receiveSpace() : std::span<std::uint8_t>(m_byteBuffer);
  if (m_reading.size() > static_cast<std::size_t>(MAX_READ)) m_reading = m_reading.first(MAX_READ);
  token->socket.async_read_some(
      asio::buffer(m_reading.data(), m_reading.size()),
      asio::bind_executor(m_io->strand,
                          [this, token](std::error_code ec, std::size_t n) { OnRead(token, ec, n); }));
}

void TcpSocket::OnRead(const Token& token, std::error_code error, std::size_t count) {
  if (!IsLive(token)) return;
  if (error == asio::error::eof) {
    if (!EndIfLive(token, SocketState::StateShutDown)) return;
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
    DispatchEvent<std::span<const std::uint8_t>, int>(NetEvent::SocketReceiveData, m_reading,
                                                      static_cast<int>(count));
  } catch (const std::exception& e) {
    RiseSocketException(token, NetEvent::SocketExceptionRead, SocketError::SocketError, e.what());
    return;
  }
  if (IsLive(token)) StartRead(token);
}

void TcpSocket::Send(std::vector<std::uint8_t> buffer) {
  Send(std::span<const std::uint8_t>(buffer));
}

void TcpSocket::Send(std::vector<std::uint8_t> buffer, int offset, int size) {
  if (offset < 0 || size < 0 ||
      static_cast<std::size_t>(offset) + static_cast<std::size_t>(size) > buffer.size()) {
    Token token = LiveForSending();
    if (!token) return;
    FailFromCaller(token, NetEvent::SocketExceptionWrite, SocketError::SocketError,
                   fmt::format("offset {0} and size {1} lie outside the buffer of {2} bytes", offset, size,
                               buffer.size()));
    return;
  }
  Send(std::span<const std::uint8_t>(buffer).subspan(static_cast<std::size_t>(offset),
                                                     static_cast<std::size_t>(size)));
}

TcpSocket::Token TcpSocket::LiveForSending() {
  Token token;
  {
    std::lock_guard lock(m_socketLock);
    if (m_state.load() == SocketState::StateConnected) token = m_socket;
  }
  if (!token) Logger::Error("Send Socket failed: socket is null or  state != StateConnected");
  return token;
}

void TcpSocket::Send(std::span<const std::uint8_t> first, std::span<const std::uint8_t> second) {
  const std::size_t size = first.size() + second.size();
  bool connected = false;
  Token overLimit;
  Token postTurn;
  {
    // One lock for the whole call: the live connection, and what it gathers to write.
    std::lock_guard lock(m_socketLock);
    Connection* live = m_state.load() == SocketState::StateConnected ? m_socket.get() : nullptr;
    connected = live != nullptr;
    if (connected) {
      if (size > static_cast<std::size_t>(std::numeric_limits<int>::max()) ||
          live->queuedBytes + size > m_sendQueueLimit.load()) {
        overLimit = m_socket;
      } else {
        live->queuedBytes += size;
        live->incoming.insert(live->incoming.end(), first.begin(), first.end());
        live->incoming.insert(live->incoming.end(), second.begin(), second.end());
        live->incomingSizes.push_back(static_cast<int>(size));
        if (!std::exchange(live->strandWillLook, true)) postTurn = m_socket;
      }
    }
  }
  if (!connected) {
    Logger::Error("Send Socket failed: socket is null or  state != StateConnected");
  } else if (overLimit) {
    FailFromCaller(
        overLimit, NetEvent::SocketExceptionWrite, SocketError::NoBufferSpaceAvailable,
        fmt::format("more than {0} bytes wait to be sent: the peer does not read", m_sendQueueLimit.load()));
  } else if (postTurn) {
    asio::post(m_io->strand, [this, token = std::move(postTurn)] { TakeIncoming(token, 0); });
  }
}

void TcpSocket::TakeIncoming(const Token& token, std::size_t written) {
  {
    std::lock_guard lock(m_socketLock);
    token->queuedBytes -= written;
    token->taken.swap(token->incoming);
    token->takenSizes.swap(token->incomingSizes);
    // Whatever arrives from now on is looked at when the write that follows this turn completes; with
    // nothing to write, the next Send posts a turn.
    token->strandWillLook = token->writing || !token->taken.empty() || !token->waiting.empty();
  }
  // Emptied on every path out, so that `incoming` gets empty vectors back at the next swap.
  struct Clear {
    Connection& c;
    ~Clear() {
      c.taken.clear();
      c.takenSizes.clear();
    }
  } clear{*token};
  if (!IsLive(token)) return;
  // One look for listeners per batch, not a keyed dispatch per frame when nobody listens.
  const auto listeners = m_dictAllEventListener.find(NetEvent::SocketSendData);
  if (listeners != m_dictAllEventListener.end() && !listeners->second.empty()) {
    int offset = 0;
    for (const int size : token->takenSizes) {
      try {
        DispatchEvent<const std::vector<std::uint8_t>&, int, int>(NetEvent::SocketSendData, token->taken,
                                                                  offset, size);
      } catch (const std::exception& e) {
        RiseSocketException(token, NetEvent::SocketExceptionWrite, SocketError::SocketError, e.what());
        return;
      }
      if (!IsLive(token)) return;
      offset += size;
    }
  }
  if (token->waiting.empty()) {
    token->waiting.swap(token->taken);
  } else {
    token->waiting.insert(token->waiting.end(), token->taken.begin(), token->taken.end());
  }
  if (!token->writing && !token->waiting.empty()) WriteNext(token);
}

void TcpSocket::WriteNext(const Token& token) {
  token->inFlight.swap(token->waiting);
  token->writing = true;
  const std::uint64_t serial = ++token->writeSerial;
  if (token->timeoutMSec > 0) {
    token->writeDeadline.expires_after(std::chrono::milliseconds(token->timeoutMSec));
    token->writeDeadline.async_wait(asio::bind_executor(m_io->strand, [this, token,
                                                                       serial](std::error_code ec) {
      if (ec || !token->writing || token->writeSerial != serial) return;
      RiseSocketException(token, NetEvent::SocketExceptionWrite, SocketError::TimedOut,
                          fmt::format(" timeout: a write did not finish within {0} ms", token->timeoutMSec));
    }));
  }
  asio::async_write(token->socket, asio::buffer(token->inFlight),
                    asio::bind_executor(m_io->strand, [this, token](std::error_code ec, std::size_t) {
                      SendCallBack(token, ec);
                    }));
}

void TcpSocket::SendCallBack(const Token& token, std::error_code error) {
  token->writing = false;
  token->writeDeadline.cancel();
  if (!IsLive(token)) return;
  if (error) {
    token->inFlight.clear();
    token->waiting.clear();
    RiseSocketException(token, NetEvent::SocketExceptionWrite, DescribeFailure(error));
    return;
  }
  const std::size_t written = token->inFlight.size();
  token->inFlight.clear();
  TakeIncoming(token, written);
}

void TcpSocket::Close() {
  Token closing;
  {
    std::lock_guard lock(m_socketLock);
    closing = m_socket;
    Replace(nullptr);
    m_state = SocketState::StateInit;
  }
  // On the strand, because the socket objects are not safe against an operation starting there at the same
  // time; from inside a listener this runs at once.
  if (m_io->strand.running_in_this_thread()) {
    if (closing) closing->Shut();
    return;
  }
  // Elsewhere the strand's turn is also the barrier: a listener running now finishes first, and whatever
  // of `closing` comes after finds it stale.
  std::promise<void> done;
  asio::post(m_io->strand, [&done, closing] {
    if (closing) closing->Shut();
    done.set_value();
  });
  done.get_future().wait();
}

void TcpSocket::RiseSocketException(const Token& token, const std::string& expEvent, SocketError code,
                                    const std::string& msg) {
  if (!EndIfLive(token, SocketState::StateSocketError)) return;
  const std::string message = FailureText(expEvent, code, msg);
  Logger::Error(message);
  RaiseFailureEvent(expEvent, message);
}

void TcpSocket::RiseSocketException(const Token& token, const std::string& expEvent,
                                    const SocketFailure& failure) {
  RiseSocketException(token, expEvent, failure.code, failure.message);
}

void TcpSocket::FailFromCaller(const Token& token, const std::string& expEvent, SocketError code,
                               const std::string& msg) {
  {
    std::lock_guard lock(m_socketLock);
    // A failed connect becomes the live connection, so that Close is what retires its event.
    if (!m_socket && m_state.load() == SocketState::StateInit) Replace(token);
    if (token != m_socket || token->ended) return;
    token->ended = true;
    token->live = false;
    m_state = SocketState::StateSocketError;
  }
  const std::string message = FailureText(expEvent, code, msg);
  Logger::Error(message);
  asio::post(m_io->strand, [this, token, expEvent, message] {
    bool current = false;
    {
      std::lock_guard lock(m_socketLock);
      current = token == m_socket;
    }
    if (current) RaiseFailureEvent(expEvent, message);
  });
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

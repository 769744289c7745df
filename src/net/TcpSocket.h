#pragma once
// TcpSocket: the client's single TCP connection to the game server. It resolves the server's name, tries its
// addresses IPv6 first and IPv4 after (the next address starts beside the running attempt after a short
// delay, and the first to connect wins), gives up when the connect's time-out has passed, keeps one receive
// outstanding into a fixed MAX_READ array, sends byte arrays, and reports everything as events
// (NetEvent.h). It knows nothing of frames: the network manager listens to the events.
//
// Threads:
//   - ConnectSocket, Send and Close may be called from any thread, by one owner at a time (the owner also
//     serialises its sends). Close may in addition be called from inside a listener.
//   - Every event is raised on the socket's I/O strand: one at a time, in order, on one of its two I/O
//     threads, never on the caller's thread (so the dispatcher, which has no lock, is never used by two
//     threads at once). This includes the failures found inside ConnectSocket and Send, which are reported
//     just after the call returns. A receive event's listeners return before the next receive starts.
//   - Close is a barrier: once it returns, no listener runs for the connection it closed (called from
//     inside a listener, only that listener is still running). The destructor also joins the I/O threads.
//     So Close waits for a listener that is running: never call it while holding a lock a listener takes,
//     and do not destroy the socket from one of its listeners.
//   - Send never raises an event from inside the call, so a caller may hold its own locks around Send: the
//     socket's internal lock is a leaf, never held while a listener runs.
//
// Ownership and late completions: every connection, also one that failed inside ConnectSocket, is an
// object of its own, and every asynchronous operation and every posted event holds a reference to it as
// its token. Close swaps the live connection out (under a small lock that guards nothing else) and closes
// it on the strand, so anything of an old connection finds that its token is no longer the live one and
// is dropped without an event or a state change. A connection ends once: after its first failure or its
// disconnect it raises no further event.
//
// Sending is bounded: the bytes handed to Send and not yet written may not exceed the send-queue limit, and
// each write must finish within the connect's time-out. Past either, the connection fails with
// SocketExceptionWrite (NoBufferSpaceAvailable or TimedOut), so a peer that stops reading cannot make the
// queue grow without end.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <system_error>
#include <vector>

#include <asio/ip/address.hpp>

#include "core/EventDispatcher.h"
#include "net/BriefLock.h"
#include "net/NetEvent.h"
#include "net/SocketError.h"
#include "net/SocketState.h"

namespace HarlGame::Network {

class TcpSocket : public Core::EventDispatcher<std::string> {
 public:
  // Size of the receive array.
  static constexpr int MAX_READ = 102400;
  // Bytes that may wait to be written before the connection fails.
  static constexpr std::size_t kDefaultSendQueueLimit = std::size_t{4} << 20;

  // Turns a server name (or a literal address) into its addresses, on the caller's thread; a failure is
  // left in `error`.
  using Resolver =
      std::function<std::vector<asio::ip::address>(const std::string& server, std::error_code& error)>;

  // StateInit, no connection; starts the I/O threads. An empty resolver is the platform's.
  explicit TcpSocket(Resolver resolver = {});
  // Closes the connection and joins the I/O threads.
  ~TcpSocket() override;  // NOLINT(bugprone-exception-escape): see the definition

  // Starts a connection: true when the asynchronous connect has been started, false when the socket was
  // not in StateInit ("socket is connectting now...") or resolving failed (then SocketExceptionConnect
  // follows). Resolves `server` on the caller's thread. `timeoutMSec` (0 or less: none) bounds the connect
  // and each write, and becomes the socket's send and receive time-out.
  bool ConnectSocket(const std::string& server, int port, int timeoutMSec);
  // Sends `first` and then `second` as one piece (one SocketSendData), copying them at once. Without a
  // connection it only logs; sends are written whole and in call order, those made while a write is
  // outstanding together in the next write.
  void Send(std::span<const std::uint8_t> first, std::span<const std::uint8_t> second = {});
  // Sends the whole buffer.
  void Send(std::vector<std::uint8_t> buffer);
  // Sends `size` bytes from `offset`.
  void Send(std::vector<std::uint8_t> buffer, int offset, int size);
  // Shuts the connection down and returns to StateInit; any state, any thread. A barrier (see above).
  void Close();

  // Where receives land instead of the socket's own MAX_READ array: called on the I/O strand before each
  // receive, for at most MAX_READ bytes; the span must stay valid until that receive's SocketReceiveData
  // listeners have returned. Set it before the first connect (the network manager reads straight into its
  // reassembly slabs so).
  using ReceiveSpace = std::function<std::span<std::uint8_t>()>;
  void SetReceiveSpace(ReceiveSpace space) { m_receiveSpace = std::move(space); }

  // The send-queue limit for connections made from now on.
  void SetSendQueueLimit(std::size_t bytes) { m_sendQueueLimit = bytes; }

  SocketState State() const noexcept { return m_state.load(); }

 private:
  struct Io;
  struct Connection;
  using Token = std::shared_ptr<Connection>;

  // Makes `connection` the live one (under the socket's lock).
  void Replace(Token connection);
  // The live connection, not yet ended.
  bool IsLive(const Token& token);
  // Sets the state only while `token` is live; false for a stale completion.
  bool SetStateIfLive(const Token& token, SocketState state);
  // Ends the live connection `token` in `state`; false when it is stale or has ended already.
  bool EndIfLive(const Token& token, SocketState state);

  // Reports a failure of `token` on the strand (dropped when it is stale or has ended).
  void RiseSocketException(const Token& token, const std::string& expEvent, SocketError code,
                           const std::string& msg);
  void RiseSocketException(const Token& token, const std::string& expEvent, const SocketFailure& failure);
  // Reports a failure found on the caller's thread: `token` becomes the live, ended connection at once and
  // its event follows on the strand unless the connection has been closed by then.
  void FailFromCaller(const Token& token, const std::string& expEvent, SocketError code,
                      const std::string& msg);
  void RaiseFailureEvent(const std::string& expEvent, const std::string& message);

  void StartConnecting(const Token& token);
  void StartAttempt(const Token& token);
  void OnConnect(const Token& token, std::size_t attempt, std::error_code error);
  void OnConnected(const Token& token, std::size_t attempt);
  void StartRead(const Token& token);
  void OnRead(const Token& token, std::error_code error, std::size_t count);
  // The live connection when sends are allowed; otherwise logs the send failure and returns none.
  Token LiveForSending();
  // Takes what Send gathered (after a write of `written` bytes completed, or in a turn Send posted) and
  // starts the next write.
  void TakeIncoming(const Token& token, std::size_t written);
  void WriteNext(const Token& token);
  void SendCallBack(const Token& token, std::error_code error);

  Resolver m_resolver;
  std::unique_ptr<Io> m_io;
  // Guards m_socket, the connections' ends (atomic with state changes) and their sends; every section under
  // it is short.
  BriefLock m_socketLock;
  Token m_socket;  // the live connection; none before the first connect and after Close
  std::atomic<SocketState> m_state{SocketState::StateInit};
  std::atomic<std::size_t> m_sendQueueLimit{kDefaultSendQueueLimit};
  std::vector<std::uint8_t> m_byteBuffer;  // MAX_READ bytes, reused by every receive without a ReceiveSpace
  ReceiveSpace m_receiveSpace;
  std::span<std::uint8_t> m_reading;  // where the outstanding receive lands (strand only)
};

}  // namespace HarlGame::Network

#pragma once
// TcpSocket: the client's single TCP connection to the game server. It resolves the server's name, picks
// IPv6 when the name has IPv6 addresses (and the platform has IPv6), connects asynchronously, keeps one
// receive outstanding into a fixed MAX_READ array, sends byte arrays, and reports everything as events
// (NetEvent.h). It knows nothing of frames: the network manager listens to the events.
//
// Threads:
//   - ConnectSocket, Send and Close may be called from any thread, by one owner at a time (the owner also
//     serialises its sends). Close may in addition be called from inside a listener.
//   - Every event is raised on the socket's I/O strand: one at a time, in order, on one of its two I/O
//     threads, never on the caller's thread (so the dispatcher, which has no lock, is never used by two
//     threads at once). This includes the failures found inside ConnectSocket and Send, which are reported
//     just after the call returns. A receive event's listeners return before the next receive starts.
//   - Add listeners before the first ConnectSocket; they stay for the socket's life. After Close returns, at
//     most the one delivery already running finishes; the destructor is the barrier after which none runs.
//     Do not destroy the socket from one of its listeners, nor while holding a lock that a listener takes.
//   - Send never raises an event from inside the call, so a caller may hold its own locks around Send and
//     Close: the socket's internal lock is a leaf, never held while a listener runs.
//
// Ownership and late completions: every asynchronous operation holds its own reference to the connection it
// was started on, and that reference is the operation's token. Close swaps the live connection out (under a
// small lock that guards nothing else) and closes it on the strand, so a completion of an old connection
// finds that its token is no longer the live one and is dropped without an event or a state change.
//
// State changes are atomic with that token check: a completion that loses the race with Close cannot
// overwrite the StateInit that Close set.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <vector>

#include "core/EventDispatcher.h"
#include "net/NetEvent.h"
#include "net/SocketError.h"
#include "net/SocketState.h"

namespace HarlGame::Network {

class TcpSocket : public Core::EventDispatcher<std::string> {
 public:
  // Size of the receive array.
  static constexpr int MAX_READ = 102400;

  // StateInit, no connection; starts the I/O threads.
  TcpSocket();
  // Closes the connection and joins the I/O threads.
  ~TcpSocket() override;

  // Starts a connection: true when the asynchronous connect has been started, false when the socket was
  // not in StateInit ("socket is connectting now...") or resolving or creating the socket failed (then
  // SocketExceptionConnect follows). Resolves `server` on the caller's thread. `timeoutMSec` becomes the
  // socket's send and receive time-out (asynchronous operations do not observe it; 0 or less: none).
  bool ConnectSocket(const std::string& server, int port, int timeoutMSec);
  // Sends the whole buffer (move it in: it is kept until the send completes).
  void Send(std::vector<std::uint8_t> buffer);
  // Sends `size` bytes from `offset`. Without a connection it only logs; sends are written whole and in
  // call order.
  void Send(std::vector<std::uint8_t> buffer, int offset, int size);
  // Shuts the connection down and returns to StateInit; any state, any thread.
  void Close();

  SocketState State() const noexcept { return m_state.load(); }

 private:
  struct Io;
  struct Connection;
  struct Endpoints;
  using Token = std::shared_ptr<Connection>;

  bool IsCurrent(const Token& token);
  // Sets the state only while `token` is the live connection; false for a stale completion.
  bool SetStateIfCurrent(const Token& token, SocketState state);
  void SetState(SocketState state);

  // Reports a failure of the connection `token` (dropped when it is stale); without a token, a failure
  // inside ConnectSocket, whose event is raised on the strand.
  void RiseSocketException(const Token& token, const std::string& expEvent, SocketError code,
                           const std::string& msg);
  void RiseSocketException(const Token& token, const std::string& expEvent, const SocketFailure& failure);
  void RaiseFailureEvent(const std::string& expEvent, const std::string& message);

  void ConnectNext(const Token& token, const std::shared_ptr<const Endpoints>& endpoints, std::size_t index);
  void OnConnect(const Token& token, const std::shared_ptr<const Endpoints>& endpoints, std::size_t index,
                 std::error_code error);
  void StartRead(const Token& token);
  void OnRead(const Token& token, std::error_code error, std::size_t count);
  void StartSend(const Token& token, std::vector<std::uint8_t> buffer, int offset, int size);
  void WriteNext(const Token& token);
  void SendCallBack(const Token& token, std::error_code error);

  std::unique_ptr<Io> m_io;
  std::mutex m_socketLock;  // guards m_socket and makes token checks atomic with state changes
  Token m_socket;           // the live connection; none before the first connect and after Close
  std::atomic<SocketState> m_state{SocketState::StateInit};
  std::vector<std::uint8_t> m_byteBuffer;  // MAX_READ bytes, reused by every receive
};

}  // namespace HarlGame::Network

#pragma once
// The network manager: the logic system that carries messages between the scripts and the game server.
//
// Frames. To the server: u16 L (bytes the sender wrote minus 3), then those bytes as they stand (u16 id,
// one header byte, body). From the server: u16 L (body bytes), u16 id, body. The heartbeat is exactly
// 00 00 27 10 00, sent on a timer thread every AppConst.heartbeat ms, only while connected.
//
// Receiving (I/O thread): the socket reads straight into the reassembly's slabs (FrameAssembler.h), which
// cuts whole frames out as records — key, slab, offset, length — and every receive queues its records under
// one lock. Connection events become the synthetic messages 101-104 (Protocal.h); the three failures carry
// their text in the buffer (written with WriteUTF8: set Position to 0, then ReadUTF8).
//
// Delivering (main thread, OnUpdate): every message queued when the drain starts, and every one a script
// queues during it, goes to the script function Network.OnSocket(key, buffer), looked up once and then
// kept; with no such function the messages are dropped. The drain swaps the whole queue out under the lock
// and hands each frame over as a ByteBuffer over its bytes in the slab, which the buffer keeps alive: a frame
// is never copied, and its bytes stay valid while its message is handled and for as long as a script keeps
// the buffer. What arrives from the socket meanwhile waits for the next frame. The scripts run without the
// queue lock held, so every script-visible call (OnInit, OnDestroy, SocketReset, which wait for the socket's
// listeners) is safe from inside Network.OnSocket.
//
// Locks: lockQueueObject guards the queue and is only held for moments; lockSendObject serialises sends
// between the main thread and the heartbeat thread. The socket reports send failures on its own I/O thread
// after Send has returned, so no failure handler runs under the send lock.
//
// Connections: the reassembly stream is emptied whenever a connection is made, so a frame cut off by a
// dropped connection is never read as the start of the next one's data. OnInit and OnDestroy stop the
// heartbeat and close the old socket (a barrier) before anything of it changes, and OnDestroy joins its
// I/O threads.
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "binding/LuaState.h"
#include "core/BaseManager.h"
#include "net/BriefLock.h"
#include "net/ByteBuffer.h"
#include "net/FrameAssembler.h"
#include "net/MessageBatch.h"
#include "net/ReceiveSlab.h"
#include "net/TcpSocket.h"

namespace HarlGame {

class NetManager : public Core::BaseManager<NetManager> {
 public:
  // Where Network.OnSocket lives: the host points this at the Lua environment.
  static void SetLuaEnvProvider(std::function<Binding::LuaState*()> provider);

  NetManager();
  ~NetManager() override;

  // Connects to AppConst.SocketAddress:SocketPort with AppConst.timeout; the outcome arrives as 101 or 104.
  void SendConnect();
  // Frames the bytes written into `buffer` (its Position, at least 3) and sends them.
  void SendMessage(const Network::ByteBuffer& buffer);
  // Closes the connection; no message is produced by the reset itself.
  void SocketReset();
  // Queues a message for the next delivery; any thread.
  static void AddSocketMessage(std::int32_t key, std::shared_ptr<Network::ByteBuffer> buff);

  bool OnInit() override;
  void OnUpdate() override;
  void OnApplicationQuit() override;
  void OnDestroy() override;

  // The connection (created by OnInit).
  Network::TcpSocket* Socket() const { return socket.get(); }
  // The messages waiting for delivery (tests and diagnostics).
  static std::size_t QueuedCount();

 private:
  void OnReceive(std::span<const std::uint8_t> bytes, int count);
  void OnSocketConnected();
  void OnSocketException(std::string text);
  void OnSocketConnectException(std::string text);
  void OnSocketDisconnect(std::string text);
  void QueueFailure(std::int32_t key, const char* logLine, const std::string& text);
  void Ping();
  void HeartbeatLoop(int periodMs);
  void StopHeartbeat();
  void ReleaseSocket();
  Binding::LuaFunction* onSocket();
  Network::TcpSocket& Connection() const;

  std::unique_ptr<Network::TcpSocket> socket;

  // Heartbeat timer thread.
  std::thread heartbeat;
  std::mutex m_heartbeatMutex;
  std::condition_variable m_heartbeatWake;
  bool m_heartbeatStop = false;

  // Reassembly; used by the socket's receives only (one completes at a time), and what one receive cuts.
  Network::FrameAssembler memStream;
  Network::MessageBatch m_received;
  // The buffers over a drain's frames (main thread; see OnUpdate).
  struct FrameViews {
    std::vector<Network::ByteBuffer> views;
    std::vector<std::shared_ptr<Network::ReceiveSlab>> slabs;
  };
  // Blocks of earlier drains, used again once the scripts hold none of their buffers.
  std::vector<std::shared_ptr<FrameViews>> m_frameViews;
  std::shared_ptr<FrameViews> FreeFrameViews();

  static inline std::recursive_mutex lockQueueObject;
  // A send holds it for a copy into the socket's queue; a burst takes it once a frame.
  static inline Network::BriefLock lockSendObject;
  static inline Network::MessageBatch msgQueue;
  // An emptied batch kept for its capacity, so that a steady stream allocates no queue (guarded too).
  static inline Network::MessageBatch s_spare;
  // The running drain's messages and the thread that runs it (guarded by lockQueueObject).
  static inline Network::MessageBatch* s_drain = nullptr;
  static inline std::thread::id s_drainThread;
  static inline Binding::LuaFunction _onSocket;
  static inline std::function<Binding::LuaState*()> s_luaEnv;
};

}  // namespace HarlGame

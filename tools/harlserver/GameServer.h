#pragma once
// GameServer: the development game server. It accepts clients on one TCP port, reads their frames (counting
// heartbeats), answers the login exchange, echoes, pushes server messages, and obeys control messages and
// options that make it close a connection, split its output into chunks, stream, or go silent
// (docs/protocol.md lists every message).
//
// Threads: the server runs on one I/O thread of its own, started by Start. Every public operation may be
// called from any other thread; none may be called from the log callback. The log callback runs on the
// server's thread (and on the caller's thread inside Start), one line at a time.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "GameProtocol.h"

namespace HarlServer {

struct GameServerOptions {
  std::string host = "127.0.0.1";               // address or name to listen on; "::" listens on IPv6 and IPv4
  std::uint16_t port = 0;                       // 0: any free port (see Port)
  bool silent = false;                          // never send anything (still reads and counts)
  std::uint32_t closeAfterFrames = 0;           // orderly close after this many frames in; 0: never
  std::vector<std::size_t> chunkSizes;          // write all output in chunks of these sizes, cycling
  std::chrono::milliseconds pushEvery{0};       // push "tick" to every connection at this period; 0: never
  bool recordFrames = false;                    // keep every received frame for TakeFrames
  std::function<void(const std::string&)> log;  // one line per event; empty: standard output
};

struct GameServerStats {
  std::uint64_t connections = 0;  // accepted since Start
  std::uint64_t open = 0;         // open now
  std::uint64_t framesIn = 0;
  std::uint64_t heartbeats = 0;  // frames that were exactly the heartbeat
  std::uint64_t framesOut = 0;
  std::uint64_t bytesIn = 0;
};

struct RecordedFrame {
  std::uint64_t connection = 0;  // 1 for the first connection accepted, and so on
  ClientFrame frame;
};

class GameServer {
 public:
  explicit GameServer(GameServerOptions options);
  // Stops the server if it runs.
  ~GameServer();
  GameServer(const GameServer&) = delete;
  GameServer& operator=(const GameServer&) = delete;

  // Binds and listens, then serves on the server's own thread. Throws std::system_error when the address
  // cannot be resolved or bound. Call once.
  void Start();
  // Closes the listener and every connection and joins the server's thread. Safe to call more than once.
  void Stop();

  // The port listened on (the one chosen when the options said 0). Valid after Start.
  std::uint16_t Port() const;
  GameServerStats Stats() const;
  // The frames received since the last call, in arrival order (only with recordFrames).
  std::vector<RecordedFrame> TakeFrames();

  // Each of these applies to every connection open when the server's thread gets to it.
  void Push(std::uint16_t id, Bytes body);
  // Writes exactly these bytes, in chunks of the given sizes (cycling; empty: the options' sizes).
  void SendRaw(Bytes bytes, std::vector<std::size_t> chunkSizes = {});
  // Orderly close after pending output: the client reads the end of the stream.
  void CloseAll();
  // Abortive close: the client reads a connection reset.
  void ResetAll();

  struct Impl;

 private:
  std::unique_ptr<Impl> m_impl;
};

}  // namespace HarlServer

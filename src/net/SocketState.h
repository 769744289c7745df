#pragma once
#include <cstdint>

namespace HarlGame::Network {

// The life of the client's connection (TcpSocket).
enum class SocketState : std::int32_t {
  StateInit = 0,         // no connection; a connect may be started
  StateConnecting = 1,   // a connect has been started and has not completed
  StateConnected = 2,    // connected; receiving runs; sends are allowed
  StateShutDown = 3,     // the peer closed the connection
  StateSocketError = 4,  // a connect, read or write failed
};

}  // namespace HarlGame::Network

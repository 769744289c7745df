#pragma once
// The events of TcpSocket, by name, and the listener shape of each (TcpSocket is an EventDispatcher keyed by
// these names; a listener must have exactly its event's shape).
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "engine/Delegate.h"

namespace HarlGame::Network {

struct NetEvent {
  // Resolving, creating or connecting failed. One argument: the failure message.
  static inline const std::string SocketExceptionConnect = "NetSocketExceptionConnect";
  // A receive failed. One argument: the failure message.
  static inline const std::string SocketExceptionRead = "NetSocketExceptionRead";
  // A send failed. One argument: the failure message.
  static inline const std::string SocketExceptionWrite = "NetSocketExceptionWrite";
  // The peer closed the connection. One argument: the failure message.
  static inline const std::string SocketDisconnect = "NetSocketDisconnect";
  // The connection is established. No argument.
  static inline const std::string SocketConnect = "NetSocketConnect";
  // Bytes arrived: the receive space and the count of valid bytes at its start. The space is overwritten
  // by the next receive, which starts only after the listeners return: copy what you keep (unless the space
  // is your own, see TcpSocket::SetReceiveSpace).
  static inline const std::string SocketReceiveData = "NetSocketReceiveData";
  // Just before a send is started: the bytes, the offset and the size being sent.
  static inline const std::string SocketSendData = "NetSocketSendData";
};

using SocketFailureListener = Engine::Delegate<void(std::string)>;
using SocketConnectListener = Engine::Delegate<void()>;
using SocketReceiveListener = Engine::Delegate<void(std::span<const std::uint8_t>, int)>;
using SocketSendListener = Engine::Delegate<void(const std::vector<std::uint8_t>&, int, int)>;

}  // namespace HarlGame::Network

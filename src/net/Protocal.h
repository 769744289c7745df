#pragma once
// Message keys the network manager hands to the scripts: four synthetic connection events and the
// heartbeat's id on the wire. Every other key is the id of a frame received from the server.
#include <cstdint>

namespace HarlGame::ProtoData {

// Spelled "Protocal", as the scripts name it: not a typo to fix.
struct Protocal {
  static constexpr std::int32_t Connect = 101;
  static constexpr std::int32_t Exception = 102;
  static constexpr std::int32_t Disconnect = 103;
  static constexpr std::int32_t ConnectFail = 104;
  static constexpr std::int32_t CS_SYS_PING = 10000;
};

}  // namespace HarlGame::ProtoData

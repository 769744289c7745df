#pragma once
#include <vector>

#include <asio/ip/address.hpp>

namespace HarlGame::Utils {

class NetHelper {
 public:
  NetHelper() = delete;

  // True when `IPs` holds an IPv6 address; `outIPs` then becomes exactly the IPv6 entries, in their order.
  // Without one it returns false and leaves `outIPs` as it was.
  static bool IsHaveIpV6Address(const std::vector<asio::ip::address>& IPs,
                                std::vector<asio::ip::address>& outIPs);
};

}  // namespace HarlGame::Utils

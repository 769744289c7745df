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

  // The order in which a connect tries `IPs`: IPv6 first, then IPv4, then IPv6 again and so on, each family
  // in its own order, so that a dead family costs one attempt's head start and not the whole list.
  static std::vector<asio::ip::address> ConnectOrder(const std::vector<asio::ip::address>& IPs);
};

}  // namespace HarlGame::Utils

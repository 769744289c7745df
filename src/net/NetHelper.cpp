#include "net/NetHelper.h"

#include <algorithm>

namespace HarlGame::Utils {

bool NetHelper::IsHaveIpV6Address(const std::vector<asio::ip::address>& IPs,
                                  std::vector<asio::ip::address>& outIPs) {
  std::vector<asio::ip::address> v6;
  std::copy_if(IPs.begin(), IPs.end(), std::back_inserter(v6), [](const auto& ip) { return ip.is_v6(); });
  if (v6.empty()) return false;
  outIPs = std::move(v6);
  return true;
}

}  // namespace HarlGame::Utils

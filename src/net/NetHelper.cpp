/*
 * Splits resolved addresses by family, either keeping just the IPv6 ones or alternating both
 * families for connecting.
 */
#include "net/NetHelper.h"

#include <algorithm>

namespace HarlGame::Utils {

bool NetHelper::IsHaveIpV6Address(const std::vector<asio::ip::address>& IPs,
                                  std::vector<asio::ip::address>& outIPs) {
  // Collected apart from `outIPs`, so one vector may serve as both arguments.
  std::vector<asio::ip::address> v6;
  std::copy_if(IPs.begin(), IPs.end(), std::back_inserter(v6), [](const auto& ip) { return ip.is_v6(); });
  if (v6.empty()) return false;
  outIPs = std::move(v6);
  return true;
}

std::vector<asio::ip::address> NetHelper::ConnectOrder(const std::vector<asio::ip::address>& IPs) {
  std::vector<asio::ip::address> v6;
  std::vector<asio::ip::address> v4;
  for (const auto& ip : IPs) (ip.is_v6() ? v6 : v4).push_back(ip);
  std::vector<asio::ip::address> order;
  order.reserve(IPs.size());
  // Runs to the longer list's length: v6 {a, b, c} with v4 {x} gives a, x, b, c.
  for (std::size_t i = 0; i < std::max(v6.size(), v4.size()); ++i) {
    if (i < v6.size()) order.push_back(v6[i]);
    if (i < v4.size()) order.push_back(v4[i]);
  }
  return order;
}

}  // namespace HarlGame::Utils

#pragma once
// The Corrected Block TEA routine as its authors published it (one function, n > 1 enciphers, n < -1
// deciphers), kept apart from the host's implementation so fixtures made with it are independent.
#include <cstdint>

namespace XxteaReference {

inline void Btea(std::uint32_t* v, long n, const std::uint32_t k[4]) {
  const std::uint32_t delta = 0x9e3779b9;
  std::uint32_t z = v[n > 0 ? n - 1 : -n - 1], y = v[0], sum = 0, e;
  long p, q;
#define HARL_TEST_MX ((((z >> 5) ^ (y << 2)) + ((y >> 3) ^ (z << 4))) ^ ((sum ^ y) + (k[(p & 3) ^ e] ^ z)))
  if (n > 1) {
    q = 6 + 52 / n;
    while (q-- > 0) {
      sum += delta;
      e = (sum >> 2) & 3;
      for (p = 0; p < n - 1; p++) y = v[p + 1], z = v[p] += HARL_TEST_MX;
      y = v[0];
      z = v[n - 1] += HARL_TEST_MX;
    }
  } else if (n < -1) {
    n = -n;
    q = 6 + 52 / n;
    sum = static_cast<std::uint32_t>(q) * delta;
    while (sum != 0) {
      e = (sum >> 2) & 3;
      for (p = n - 1; p > 0; p--) z = v[p - 1], y = v[p] -= HARL_TEST_MX;
      z = v[n - 1];
      y = v[0] -= HARL_TEST_MX;
      sum -= delta;
    }
  }
#undef HARL_TEST_MX
}

}  // namespace XxteaReference

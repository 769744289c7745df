#pragma once
// Counts heap allocations by replacing the global operator new, for benchmarks that report allocations per
// frame. Include it in exactly one source file of a benchmark program: it defines the replacements.
#include <atomic>
#include <cstdlib>
#include <new>

namespace BenchSupport {

inline std::atomic<long> g_allocations{0};

// The allocations made while `frame` runs `frames` times.
template <class Frame>
long AllocationsIn(int frames, Frame&& frame) {
  const long before = g_allocations.load();
  for (int i = 0; i < frames; ++i) frame();
  return g_allocations.load() - before;
}

}  // namespace BenchSupport

[[gnu::noinline]] void* operator new(std::size_t size) {
  BenchSupport::g_allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
// Out of line, so that the compiler sees the replaced pair and not a malloc meeting a delete.
[[gnu::noinline]] void operator delete(void* p) noexcept {
  std::free(p);
}
[[gnu::noinline]] void operator delete(void* p, std::size_t) noexcept {
  std::free(p);
}

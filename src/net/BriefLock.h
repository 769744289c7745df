#pragma once
// BriefLock: a lock for critical sections of a few hundred cycles that two threads take at a high rate (a
// sender queueing frames and the socket's strand taking them). Taking it is one atomic exchange and letting
// go one store. A waiter spins, then yields, and never sleeps in the kernel: with a sleeping waiter every
// release would cost the holder a wake-up system call, and in a burst of sends that was most of their cost.
// Not for sections that block or run long. Meets the standard Lockable requirements (std::lock_guard).
#include <atomic>
#include <thread>

namespace HarlGame::Network {

class BriefLock {
 public:
  void lock() noexcept {
    while (m_held.exchange(true, std::memory_order_acquire)) {
      // Wait by reading, so that the holder keeps the line until it lets go.
      for (int spins = 0; m_held.load(std::memory_order_relaxed); ++spins) {
        if (spins < kSpins) {
          Pause();
        } else {
          std::this_thread::yield();
        }
      }
    }
  }
  bool try_lock() noexcept {
    return !m_held.load(std::memory_order_relaxed) && !m_held.exchange(true, std::memory_order_acquire);
  }
  void unlock() noexcept { m_held.store(false, std::memory_order_release); }

 private:
  static constexpr int kSpins = 100;

  static void Pause() noexcept {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__) || defined(__arm__)
    asm volatile("yield");
#endif
  }

  std::atomic<bool> m_held{false};
};

}  // namespace HarlGame::Network

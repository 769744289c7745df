#pragma once
// A bounded wait for work that another thread (a server, a worker, a socket's I/O thread) finishes.
#include <chrono>
#include <functional>
#include <thread>

namespace TestSupport {

// Polls `done` until it holds or `timeout` has passed; returns its last value.
inline bool WaitFor(const std::function<bool()>& done,
                    std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return done();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

}  // namespace TestSupport

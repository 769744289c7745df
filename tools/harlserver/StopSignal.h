#pragma once
// Waits for SIGINT or SIGTERM. Construct it before starting servers so that a signal arriving during
// start-up is caught too; the servers then stop cleanly when Wait returns.
#include <memory>

namespace HarlServer {

class StopSignal {
 public:
  StopSignal();
  ~StopSignal();
  StopSignal(const StopSignal&) = delete;
  StopSignal& operator=(const StopSignal&) = delete;

  // Blocks until one of the signals arrives; returns its number.
  int Wait();

 private:
  struct Impl;
  std::unique_ptr<Impl> m_impl;
};

}  // namespace HarlServer

#pragma once
// Waits for SIGINT or SIGTERM. Construct it on the main thread before starting any server: it blocks both
// signals in that thread, every thread started afterwards inherits the block, and Wait then takes the signal
// synchronously. No handler runs, so a signal cannot land on a server's thread, and one that arrives during
// start-up waits for Wait. The signals stay blocked for the rest of the process.
#include <csignal>

namespace HarlServer {

class StopSignal {
 public:
  StopSignal();
  StopSignal(const StopSignal&) = delete;
  StopSignal& operator=(const StopSignal&) = delete;

  // Blocks until one of the signals arrives; returns its number.
  int Wait();

 private:
  sigset_t m_signals;
};

}  // namespace HarlServer

/*
 * Blocks SIGINT and SIGTERM for the constructing thread, then collects one with sigwait, trying
 * again while sigwait reports an error.
 */
#include "StopSignal.h"

#include <pthread.h>

namespace HarlServer {

StopSignal::StopSignal() {
  sigemptyset(&m_signals);
  sigaddset(&m_signals, SIGINT);
  sigaddset(&m_signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &m_signals, nullptr);
}

int StopSignal::Wait() {
  int received = 0;
  while (sigwait(&m_signals, &received) != 0) {
  }
  return received;
}

}  // namespace HarlServer

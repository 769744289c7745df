#include "StopSignal.h"

#include <csignal>

#include <asio.hpp>

namespace HarlServer {

struct StopSignal::Impl {
  asio::io_context io;
  asio::signal_set signals{io, SIGINT, SIGTERM};
};

StopSignal::StopSignal() : m_impl(std::make_unique<Impl>()) {}

StopSignal::~StopSignal() = default;

int StopSignal::Wait() {
  int received = 0;
  m_impl->signals.async_wait([&received](std::error_code ec, int signal) {
    if (!ec) received = signal;
  });
  m_impl->io.run();
  m_impl->io.restart();
  return received;
}

}  // namespace HarlServer

#pragma once
// ServerLoop: what the development servers share. One io_context run by one thread of the loop's own, one
// listener on host:port, an accept loop that hands each new socket to the server, and the server's log. The
// server keeps its connections itself, on the loop's thread, and closes them when Stop asks it to.
//
// Threads: the owner calls Listen, then Run, once each, and Stop, from any thread but the loop's; Io may be
// used from any thread to post work onto the loop's thread. The accept handler and the callback of Stop run
// on the loop's thread. Log calls the log function on the caller's thread: the servers log from the loop's
// thread, and from the owner's before Run.
#include <cstdint>
#include <functional>
#include <string>
#include <system_error>
#include <thread>

#include <asio.hpp>

namespace HarlServer {

// "127.0.0.1:8080", or "[::1]:8080" for an IPv6 address.
std::string DescribeEndpoint(const asio::ip::tcp::endpoint& endpoint);

// "<server>: cannot listen on <host>:<port>: " and why in words (the port is taken, the address is not
// this machine's, the port needs root), for a failure of Listen or of a UDP bind.
std::string DescribeListenFailure(const std::string& server, const std::string& host, std::uint16_t port,
                                  const std::system_error& error);

class ServerLoop {
 public:
  using LogFunction = std::function<void(const std::string&)>;
  using AcceptHandler = std::function<void(asio::ip::tcp::socket)>;

  // `name` starts the loop's own log lines ("game: accept failed: ..."). An empty `log` writes to standard
  // output.
  ServerLoop(std::string name, LogFunction log);
  ServerLoop(const ServerLoop&) = delete;
  ServerLoop& operator=(const ServerLoop&) = delete;

  asio::io_context& Io() { return m_io; }
  void Log(const std::string& line) const;

  // Resolves `host` for listening, binds and listens; "::" accepts IPv4 clients too. Returns the address
  // listened on (with the port chosen when `port` was 0). Throws std::system_error.
  asio::ip::tcp::endpoint Listen(const std::string& host, std::uint16_t port);
  // Starts accepting, each new connection going to `onAccept`, and starts the loop's thread.
  void Run(AcceptHandler onAccept);
  // Closes the listener, runs `closeConnections` on the loop's thread, then lets the loop end and joins its
  // thread. Does nothing unless the loop runs, so it is safe to call more than once.
  void Stop(const std::function<void()>& closeConnections);

  // The port listened on. Valid after Listen.
  std::uint16_t Port() const { return m_port; }

 private:
  void Accept();

  const std::string m_name;
  const LogFunction m_log;
  asio::io_context m_io;
  asio::executor_work_guard<asio::io_context::executor_type> m_work = asio::make_work_guard(m_io);
  asio::ip::tcp::acceptor m_acceptor{m_io};
  AcceptHandler m_onAccept;
  std::thread m_thread;
  std::uint16_t m_port = 0;
};

}  // namespace HarlServer

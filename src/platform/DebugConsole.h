#pragma once
// The remote log console: once a script opens it with a listener's numeric IPv4 or IPv6 address and a UDP
// port, every plain line and every error (with its stack trace) written to the engine log is sent there,
// one line per UDP datagram, as UTF-8 text:
//   plain:  "[hh:mm:ss]【Log】text"
//   error and assert: "[hh:mm:ss]【Error】text", "======================= Error Begin
//   =======================",
//           the stack trace, "======================= Error End ======================="
// Warnings and exception reports are not sent.
//
// Threads: the hook runs on whatever thread writes to the log; it only formats and enqueues on a lock-free
// queue, so logging never waits for the network. The sender thread (SendMsg) alone takes lines off the
// queue: every queued line in order, then a 10-millisecond sleep, until the console closes. Open and Close
// are for one controlling thread (the main thread); the target (socket and address) is swapped under a
// lock so that re-targeting an open console is safe while the sender sends. Lines still queued when the
// console closes stay queued and go out after the next OpenConsole. There is at most one console.
#include <string>

namespace HarlGame {

class DebugConsole {
 public:
  // Opens the console, or re-targets an open one (one sender thread either way). `ip` must be a numeric
  // address: no name is resolved. Raises ArgumentError (a format error) for anything else; a console that
  // was closed stays closed then.
  static void OpenConsole(const std::string& ip, int port);
  // Stops the hook and the sender thread; nothing when closed. The datagram being sent is finished first.
  static void CloseConsole();
  // The sender thread's body; returns once the console is closed.
  static void SendMsg();

  static bool IsOpen();
};

}  // namespace HarlGame

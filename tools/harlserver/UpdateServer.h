#pragma once
// UpdateServer: the development update server. It serves the files of one folder over HTTP/1.1 (GET and
// HEAD), by path under that folder, so the version document, the bundle folder of each platform and the
// client package sit wherever the host's configuration points: with the defaults, "version.txt",
// "res/<Platform>/..." and "client/client.apk". Every answer declares its Content-Length and every file
// answers byte-range requests (206 with Content-Range; 416 past the end), unless a fault rule says
// otherwise (UpdateServerFaults.h). Connections are kept alive between requests. With `oneAtATime` the
// server answers one file request at a time across all its connections, as a server with a per-client
// connection limit or a slow edge does: the others wait, unanswered, in the order their heads arrived.
//
// Refused requests: a path with a ".." segment or a NUL (403), a malformed request (400), a head larger
// than 16 KiB (431), a request body (413 unless it is small enough to discard), another method than GET and
// HEAD (405), a folder or a missing file (404). No request can name a file outside the folder (symbolic
// links inside it are followed: whoever fills the folder decides where they point). Only one answer per
// connection is in progress; pipelined requests are answered in order.
//
// With `control`, paths under "/_harl/" drive the server instead of naming files:
//   GET /_harl/faults      the fault rules, one per line
//   PUT /_harl/faults      replace the rules with those of the body (one per line)
//   POST /_harl/faults     add the rules of the body after the others
//   DELETE /_harl/faults   remove every rule
//   GET /_harl/requests    the finished requests, one line each: METHOD TARGET STATUS BODY-BYTES-SENT
//
// Threads: the server runs on one I/O thread of its own, started by Start. Every public operation may be
// called from any other thread; none may be called from the log callback, which runs on the server's thread
// (and on the caller's inside Start), one line at a time.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "UpdateServerFaults.h"

namespace HarlServer {

struct UpdateServerOptions {
  std::string root;                             // the folder served
  std::string host = "127.0.0.1";               // address or name to listen on; "::" listens on IPv6 and IPv4
  std::uint16_t port = 0;                       // 0: any free port (see Port)
  std::vector<UpdateFaultRule> faults;          // in the order they are tried
  bool control = false;                         // serve the control paths under "/_harl/"
  bool oneAtATime = false;                      // one file answer at a time over all connections
  std::function<void(const std::string&)> log;  // one line per request and event; empty: standard output
};

// One request, recorded when its answer ended (written completely, or cut by a fault or the client).
struct ServedRequest {
  std::string method;
  std::string target;  // as sent, with the query
  std::string path;    // decoded, without the query
  std::string range;   // the Range header as sent; empty without one
  int status = 0;
  std::uint64_t bodyBytes = 0;  // body bytes written
  std::string fault;            // the fault applied (FormatFault); empty for none
  bool complete = false;        // the whole answer was written
};

class UpdateServer {
 public:
  explicit UpdateServer(UpdateServerOptions options);
  // Stops the server if it runs.
  ~UpdateServer();
  UpdateServer(const UpdateServer&) = delete;
  UpdateServer& operator=(const UpdateServer&) = delete;

  // Binds and listens, then serves on the server's own thread. Throws std::system_error when the address
  // cannot be resolved or bound, std::invalid_argument when the root is not a folder. Call once.
  void Start();
  // Closes the listener and every connection (stalled ones too) and joins the server's thread. Safe to
  // call more than once.
  void Stop();

  // The port listened on (the one chosen when the options said 0). Valid after Start.
  std::uint16_t Port() const;
  // "http://127.0.0.1:PORT" (brackets around an IPv6 address). Valid after Start.
  std::string BaseUrl() const;

  // Fault rules apply to requests whose head arrives after the change.
  void SetFaults(std::vector<UpdateFaultRule> rules);
  void AddFault(UpdateFaultRule rule);
  void ClearFaults();
  std::vector<UpdateFaultRule> Faults() const;

  // The requests whose answer ended since the last call, in that order.
  std::vector<ServedRequest> TakeRequests();

  struct Impl;

 private:
  std::unique_ptr<Impl> m_impl;
};

}  // namespace HarlServer

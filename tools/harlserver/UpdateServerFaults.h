#pragma once
// Faults the update server commits on purpose, so that tests and demos can see a client cope with a slow,
// broken or misbehaving server. A rule names the paths it applies to and what goes wrong; the first rule
// whose path matches a request applies to it (the query is not part of the path).
//
// Text form (the --fault switch, the control endpoint, FormatFaultRule):
//   PATH:OPTION[,OPTION...]
//   PATH     "*" every path; "/res/*" every path that starts with "/res/"; otherwise exactly this path
//   OPTION   delay=MS        wait MS milliseconds before answering
//            status=CODE     answer CODE (e.g. 404, 500) with a short text body instead of the file
//            stall-after=N   send the head and N body bytes, then nothing more; the connection stays open
//                            until the client closes it (or the server stops)
//            drop-after=N    send the head and N body bytes, then close the connection (a body of N bytes
//                            or fewer is sent whole, as without the option)
//            declare-length=N  declare a Content-Length of N whatever is sent; the body sent is the file,
//                            then the connection closes
//            no-length       send no Content-Length; the body ends when the connection closes
//            ignore-range    answer a Range request with 200 and the whole file
//            wrong-range     answer a Range request with 206 and the whole file ("bytes 0-LAST/SIZE")
//            times=N         apply to the next N matching requests only, then the rule is gone
// e.g. "/res/Linux/b.abd:stall-after=1000,times=1" or "*:delay=200".
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace HarlServer {

struct UpdateFault {
  std::chrono::milliseconds delay{0};
  int status = 0;  // 0: serve the file
  std::optional<std::uint64_t> stallAfter;
  std::optional<std::uint64_t> dropAfter;
  std::optional<std::uint64_t> declareLength;
  bool noLength = false;
  bool ignoreRange = false;
  bool wrongRange = false;
};

struct UpdateFaultRule {
  std::string path = "*";
  UpdateFault fault;
  int times = 0;  // matching requests it still applies to; 0: every one

  bool Matches(std::string_view requestPath) const;
};

// Throws std::invalid_argument naming the bad part.
UpdateFaultRule ParseFaultRule(std::string_view text);
std::string FormatFaultRule(const UpdateFaultRule& rule);
// The options of a fault alone ("stall-after=100,no-length"), for the request log.
std::string FormatFault(const UpdateFault& fault);

}  // namespace HarlServer

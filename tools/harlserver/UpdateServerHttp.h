#pragma once
// The HTTP/1.1 pieces of the update server that need no socket: the request head, the request target and
// the file it names under the served folder, byte ranges, status texts and content types. Pure functions,
// any thread.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace HarlServer::Http {

struct RequestHead {
  std::string method;                                        // as sent, e.g. "GET"
  std::string target;                                        // as sent, e.g. "/res/Linux/a.abd?version=1.0.2"
  std::string version;                                       // "HTTP/1.0" or "HTTP/1.1"
  std::vector<std::pair<std::string, std::string>> headers;  // names as sent, values trimmed

  // The first header of this name (names compare without case), or null.
  const std::string* Header(std::string_view name) const;
  // HTTP/1.1 keeps the connection unless "Connection: close"; HTTP/1.0 only with "Connection: keep-alive".
  bool KeepAlive() const;
};

struct ParsedHead {
  std::optional<RequestHead> head;
  int errorStatus = 0;  // 400 or 505 when head is empty
  std::string error;    // why, for the log
};

// Parses a request line and header lines, each ending in CRLF (a bare LF is accepted), up to and including
// the empty line that ends the head.
ParsedHead ParseRequestHead(std::string_view text);

struct Target {
  std::string path;   // percent-decoded, starts with "/"
  std::string query;  // after "?", as sent
};

// A Content-Length value: decimal digits only.
std::optional<std::uint64_t> ParseLength(std::string_view text);

// An origin-form target ("/path?query"); empty when it is another form or its percent-encoding is bad.
std::optional<Target> ParseTarget(std::string_view target);

// The file a decoded path names, relative to the served folder; empty when the path would leave the folder
// (a ".." segment) or holds a NUL. Empty and "." segments are skipped, so "//a/./b" names "a/b".
std::optional<std::filesystem::path> RelativeFilePath(std::string_view decodedPath);

struct ByteRange {
  std::uint64_t first = 0;
  std::uint64_t last = 0;  // inclusive
  std::uint64_t Length() const { return last - first + 1; }
};

struct RangeAnswer {
  enum class Kind {
    Whole,          // no Range header, or one to ignore (bad syntax, several ranges): 200 and the whole file
    Partial,        // 206 with `range`
    Unsatisfiable,  // 416: the range starts at or after the end of the file
  };
  Kind kind = Kind::Whole;
  ByteRange range;
};

// Resolves a Range header value ("bytes=N-", "bytes=N-M", "bytes=-SUFFIX") against a file of `size` bytes.
RangeAnswer ResolveRange(const std::string* header, std::uint64_t size);

// "Not Found" for 404, and so on; "Unknown" for a code without a text here.
std::string_view ReasonPhrase(int status);

// By file extension: text for the version document and checksum lists, PNG, and bytes for the rest.
std::string_view ContentTypeFor(const std::filesystem::path& file);

}  // namespace HarlServer::Http

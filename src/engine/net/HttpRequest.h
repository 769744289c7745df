#pragma once
// The platform's HTTP client: one GET whose answer is read as it arrives. It is what a whole-file download
// is built on (a declared length, byte-range resumption, bytes taken once per frame) and what WebRequest
// wraps for the simple cases.
//
//   Engine::HttpRequestOptions options;
//   options.rangeFrom = curSize;
//   auto request = Engine::HttpRequest::Get(url, options);
//   ... each frame:
//   if (request->HasResponse()) {
//     request->StatusCode();  request->ContentLength();  request->GetContentRange();
//     curSize += request->Read(std::span(bytes).subspan(curSize));   // never waits
//   }
//   if (request->IsDone() && request->Failed()) ... request->Error() ...
//
// The transfer runs on the engine's HTTP thread (one thread, all transfers at once). Nothing here waits for
// the network: every call looks at what has arrived so far. An HTTP error status is not a failure of the
// request (the answer arrived); Failed() is for transfers that could not complete. Body bytes wait in
// memory until they are read.
//
// URLs: http://, https:// and file://. A file:// answer has status code 0 and no headers; its length is the
// file's size. Redirects are followed (up to 8); the headers are those of the final answer.
//
// Thread rules: a request belongs to the thread that made it (the main thread in the engine); its methods
// must not be called from several threads at once. Destroying a request aborts its transfer.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace Engine {

// The error texts of failed transfers (HttpRequest::Error, WebRequest::Error).
namespace HttpErrors {
inline constexpr std::string_view CannotResolveHost = "Cannot resolve destination host";
inline constexpr std::string_view CannotConnect = "Cannot connect to destination host";
inline constexpr std::string_view Timeout = "Request timeout";
// The connection ended before an answer, or before the whole body of the answer.
inline constexpr std::string_view NoData = "Received no data in response";
inline constexpr std::string_view ConnectionLost = "Connection lost before the whole response arrived";
inline constexpr std::string_view MalformedUrl = "Malformed URL";
inline constexpr std::string_view UnsupportedProtocol = "Unsupported protocol";
inline constexpr std::string_view CannotReadFile = "Cannot read file";
inline constexpr std::string_view SecureConnection = "Unable to complete SSL connection";
inline constexpr std::string_view TooManyRedirects = "Redirect limit reached";
inline constexpr std::string_view Aborted = "Request aborted";
// Any other failure is described in the HTTP library's own words.
}  // namespace HttpErrors

struct HttpRequestOptions {
  // Whole transfer, from the start to the last body byte; 0: no limit (a download polled once per frame
  // gives up by its own rule and aborts).
  std::chrono::milliseconds timeout{0};
  // Ask for the bytes from this offset on ("Range: bytes=N-"). The server may ignore it (200, whole file)
  // or answer another range: check StatusCode and GetContentRange before using the bytes as a resumption.
  std::optional<std::uint64_t> rangeFrom;
};

// "Content-Range: bytes FIRST-LAST/COMPLETE" of a 206 answer.
struct ContentRange {
  std::uint64_t first = 0;
  std::uint64_t last = 0;                       // inclusive
  std::optional<std::uint64_t> completeLength;  // empty for "*"
  bool operator==(const ContentRange&) const = default;
};

// Parses the value of a Content-Range header; empty when it is not a byte range with a start and an end.
std::optional<ContentRange> ParseContentRange(std::string_view value);

class HttpRequest {
 public:
  struct Shared;  // the state shared with the HTTP thread

  // Starts a GET at once.
  static std::shared_ptr<HttpRequest> Get(std::string url, HttpRequestOptions options = {});

  explicit HttpRequest(std::shared_ptr<Shared> shared);
  ~HttpRequest();
  HttpRequest(const HttpRequest&) = delete;
  HttpRequest& operator=(const HttpRequest&) = delete;

  const std::string& Url() const;

  // --- the answer's head: valid once HasResponse is true, and then fixed ---
  // The status line and headers of the final answer have arrived (a file:// answer: its first bytes, or
  // its end).
  bool HasResponse() const;
  // 200, 206, 404, ...; 0 before the answer and for file://.
  int StatusCode() const;
  // As sent, without the line end ("HTTP/1.1 404 Not Found"); empty before the answer and for file://.
  std::string StatusLine() const;
  // The declared length of the body (Content-Length; a file's size); empty when the answer declares none.
  std::optional<std::uint64_t> ContentLength() const;
  // The first header of this name (names compare without case).
  std::optional<std::string> Header(std::string_view name) const;
  std::optional<ContentRange> GetContentRange() const;

  // --- the body ---
  // Moves up to out.size() of the bytes that have arrived and were not read yet into `out`; returns how
  // many. Never waits: 0 when nothing new has arrived.
  std::size_t Read(std::span<std::uint8_t> out);
  // Every byte that has arrived and was not read yet.
  std::vector<std::uint8_t> ReadAll();
  std::size_t Available() const;
  // Body bytes that have arrived, read or not.
  std::uint64_t BytesReceived() const;

  // --- the end ---
  // The transfer has ended: the whole body arrived (bytes may still wait to be read), or it failed.
  bool IsDone() const;
  bool Failed() const;
  // Why it failed (one of HttpErrors or the library's words); empty unless Failed.
  std::string Error() const;
  // Ends the transfer now if it is still running; it then fails with HttpErrors::Aborted. Bytes that
  // arrived before stay readable.
  void Abort();

 private:
  std::shared_ptr<Shared> m_shared;
};

}  // namespace Engine

#pragma once
// Internal to the engine's HTTP client: the state a request shares with the HTTP thread, and the thread
// itself (one libcurl multi handle running every transfer). The HTTP thread writes the answer into the
// shared state under its mutex; the request's owner reads it under the same mutex. Nothing else is shared.
#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/net/HttpRequest.h"

namespace Engine {

struct HttpRequest::Shared {
  Shared(std::string u, HttpRequestOptions o) : url(std::move(u)), options(o) {}

  // Set before the transfer starts, then read-only.
  const std::string url;
  const HttpRequestOptions options;

  // Set by the owner; the HTTP thread ends the transfer when it sees it.
  std::atomic<bool> abortRequested{false};

  mutable std::mutex mutex;
  // --- under mutex ---
  bool hasResponse = false;
  int status = 0;
  std::string statusLine;
  std::vector<std::pair<std::string, std::string>> headers;
  std::optional<std::uint64_t> contentLength;
  // Unread body bytes in the pieces they arrived in, oldest first; a piece is never copied to make room.
  std::deque<std::vector<std::uint8_t>> pieces;
  std::size_t frontRead = 0;  // bytes of pieces.front() already read
  std::size_t available = 0;  // unread bytes in all pieces
  std::uint64_t received = 0;
  bool done = false;
  bool failed = false;
  std::string error;
};

namespace HttpTransport {

// Hands the transfer to the HTTP thread (started on first use, joined at process exit).
void Submit(std::shared_ptr<HttpRequest::Shared> shared);
// Wakes the HTTP thread to end a transfer whose abortRequested is set.
void WakeUp();

}  // namespace HttpTransport
}  // namespace Engine

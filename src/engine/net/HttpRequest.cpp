/*
 * The caller's side of an HTTP download. Get creates a state block shared with HttpTransport,
 * which is handed the block to carry out the request; the methods here read that block under its
 * mutex. Body bytes wait in a queue of pieces that Read and ReadAll empty, with `frontRead`
 * marking how much of the first piece is used up. Dropping the last pointer to a request aborts
 * it.
 */
#include "engine/net/HttpRequest.h"

#include <algorithm>
#include <charconv>
#include <cstring>

#include "engine/AsciiText.h"
#include "engine/net/HttpTransport.h"

namespace Engine {
namespace {

// The whole text has to be digits: an empty text, a sign, a trailing letter as in "12a" or a value
// beyond 64 bits gives none.
std::optional<std::uint64_t> ParseDecimal(std::string_view text) {
  std::uint64_t value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

}  // namespace

std::optional<ContentRange> ParseContentRange(std::string_view value) {
  value = Ascii::Trim(value);
  if (value.size() < 6 || !Ascii::EqualsIgnoreCase(value.substr(0, 6), "bytes ")) return std::nullopt;
  value = Ascii::Trim(value.substr(6));
  const std::size_t dash = value.find('-');
  const std::size_t slash = value.find('/');
  if (dash == std::string_view::npos || slash == std::string_view::npos || slash < dash) return std::nullopt;
  const auto first = ParseDecimal(Ascii::Trim(value.substr(0, dash)));
  const auto last = ParseDecimal(Ascii::Trim(value.substr(dash + 1, slash - dash - 1)));
  if (!first || !last || *last < *first) return std::nullopt;
  ContentRange range{*first, *last, std::nullopt};
  const std::string_view complete = Ascii::Trim(value.substr(slash + 1));
  if (complete != "*") {
    range.completeLength = ParseDecimal(complete);
    // `last` is inclusive, so bytes 0-499 need a complete length of at least 500.
    if (!range.completeLength || *range.completeLength <= *last) return std::nullopt;
  }
  return range;
}

std::shared_ptr<HttpRequest> HttpRequest::Get(std::string url, HttpRequestOptions options) {
  // Request and transport each hold the block, so it stays valid for the transport after the
  // caller lets go of the request.
  auto shared = std::make_shared<Shared>(std::move(url), options);
  auto request = std::make_shared<HttpRequest>(shared);
  HttpTransport::Submit(std::move(shared));
  return request;
}

HttpRequest::HttpRequest(std::shared_ptr<Shared> shared) : m_shared(std::move(shared)) {}

HttpRequest::~HttpRequest() {
  Abort();
}

const std::string& HttpRequest::Url() const {
  return m_shared->url;
}

bool HttpRequest::HasResponse() const {
  std::lock_guard lock(m_shared->mutex);
  return m_shared->hasResponse;
}

int HttpRequest::StatusCode() const {
  std::lock_guard lock(m_shared->mutex);
  return m_shared->status;
}

std::string HttpRequest::StatusLine() const {
  std::lock_guard lock(m_shared->mutex);
  return m_shared->statusLine;
}

std::optional<std::uint64_t> HttpRequest::ContentLength() const {
  std::lock_guard lock(m_shared->mutex);
  return m_shared->contentLength;
}

std::optional<std::string> HttpRequest::Header(std::string_view name) const {
  std::lock_guard lock(m_shared->mutex);
  for (const auto& [key, value] : m_shared->headers) {
    // The first header of that name wins, whatever its case. The value is returned as a copy, as
    // the list may be touched only under the lock.
    if (Ascii::EqualsIgnoreCase(key, name)) return value;
  }
  return std::nullopt;
}

std::optional<ContentRange> HttpRequest::GetContentRange() const {
  const auto value = Header("Content-Range");
  if (!value) return std::nullopt;
  return ParseContentRange(*value);
}

// Never waits: it copies what is queued, up to the size of `out`. A result of 0 can mean that
// nothing has arrived yet, so the end of the body has to be told with IsDone.
std::size_t HttpRequest::Read(std::span<std::uint8_t> out) {
  Shared& shared = *m_shared;
  std::lock_guard lock(shared.mutex);
  std::size_t count = 0;
  while (count < out.size() && !shared.pieces.empty()) {
    const std::vector<std::uint8_t>& piece = shared.pieces.front();
    // With pieces of 5 and 4 bytes, 2 of them read, and room for 6, the first round takes 3 and
    // the second 3 of the 4, leaving `frontRead` at 3.
    const std::size_t take = std::min(out.size() - count, piece.size() - shared.frontRead);
    std::memcpy(out.data() + count, piece.data() + shared.frontRead, take);
    count += take;
    shared.frontRead += take;
    // An empty piece is dropped here as well, so the loop always gets on. `piece` refers to the
    // front element and must not be used after the pop.
    if (shared.frontRead == piece.size()) {
      shared.pieces.pop_front();
      shared.frontRead = 0;
    }
  }
  shared.available -= count;
  return count;
}

std::vector<std::uint8_t> HttpRequest::ReadAll() {
  Shared& shared = *m_shared;
  std::lock_guard lock(shared.mutex);
  std::vector<std::uint8_t> bytes;
  bytes.reserve(shared.available);
  for (const auto& piece : shared.pieces) {
    bytes.insert(bytes.end(), piece.begin() + static_cast<std::ptrdiff_t>(shared.frontRead), piece.end());
    // Only the first piece can be partly read; the ones after it are copied from their start.
    shared.frontRead = 0;
  }
  shared.pieces.clear();
  shared.available = 0;
  return bytes;
}

std::size_t HttpRequest::Available() const {
  std::lock_guard lock(m_shared->mutex);
  return m_shared->available;
}

std::uint64_t HttpRequest::BytesReceived() const {
  // Reading does not lower this count, unlike Available.
  std::lock_guard lock(m_shared->mutex);
  return m_shared->received;
}

bool HttpRequest::IsDone() const {
  // Tells nothing about the queue: bytes may still be waiting to be read when this is true, for
  // instance after Abort.
  std::lock_guard lock(m_shared->mutex);
  return m_shared->done;
}

bool HttpRequest::Failed() const {
  std::lock_guard lock(m_shared->mutex);
  return m_shared->failed;
}

std::string HttpRequest::Error() const {
  std::lock_guard lock(m_shared->mutex);
  return m_shared->error;
}

void HttpRequest::Abort() {
  {
    std::lock_guard lock(m_shared->mutex);
    // Tested and set under one lock, so a request that has already ended keeps its outcome, and a
    // second Abort does nothing.
    if (m_shared->done) return;
    m_shared->done = true;
    m_shared->failed = true;
    m_shared->error = HttpErrors::Aborted;
  }
  // Set before the wake-up, so that a transport roused by it finds the request to abort.
  m_shared->abortRequested = true;
  HttpTransport::WakeUp();
}

}  // namespace Engine

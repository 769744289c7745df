// Download and resume protocol of one file.
//
// States: waiting for the first answer -> receiving -> (no bytes for more than 4 s) waiting for the resumed
// answer -> receiving again, or, when that answer does not continue the file, waiting for a first answer
// once more with curSize back at 0. Every answer is looked at once, in the Update after its head came.
//
// The resumed answer is trusted only as a 206 starting exactly at curSize: a server that ignores the range
// (200, the whole file), answers another range, or now serves another version of the file (another complete
// length) would otherwise have its bytes glued after the first curSize bytes of the old one.
#include "update/DownloadRequest.h"

#include <algorithm>
#include <limits>

#include <fmt/format.h>

#include "core/AppConst.h"
#include "engine/Console.h"
#include "engine/Time.h"

namespace HarlGame {
namespace {

float Now() {
  return Engine::Time::realtimeSinceStartup();
}

}  // namespace

DownloadRequest::DownloadRequest(const std::string& url, LengthRule lengthRule)
    : _url(url + "?version=" + AppConst::ResVersion), m_lengthRule(lengthRule) {
  Issue(false);
  hasSizeTimestamp = Now();
}

DownloadRequest::~DownloadRequest() = default;

bool DownloadRequest::Update() {
  if (_isFailed || !webReq) return false;
  if (!TakeAnswer()) return false;
  const auto room = static_cast<std::size_t>(totalSize - curSize);
  const std::size_t arrived = std::min(room, webReq->Available());
  std::size_t count = 0;
  if (arrived > 0) {
    downBytes.resize(static_cast<std::size_t>(curSize) + arrived);
    count = webReq->Read(std::span(downBytes).subspan(static_cast<std::size_t>(curSize), arrived));
    downBytes.resize(static_cast<std::size_t>(curSize) + count);
  }
  if (count > 0) {
    curSize += static_cast<std::int64_t>(count);
    hasSizeTimestamp = Now();
    m_resumedSinceProgress = false;
  } else if (curSize < totalSize && !m_resumedSinceProgress &&
             Now() - hasSizeTimestamp > kNoProgressSeconds) {
    Issue(true);
  }
  return curSize == totalSize;
}

bool DownloadRequest::IsStalled() const {
  if (_isFailed) return true;
  const bool complete = !_isFailed && webReq && waiting == Waiting::None && curSize == totalSize;
  return !complete && Now() - hasSizeTimestamp > kNoProgressSeconds;
}

void DownloadRequest::ClearAll() {
  if (webReq) webReq->Abort();
  webReq.reset();
}

void DownloadRequest::StartClock() {
  if (!_isFailed) hasSizeTimestamp = Now();
}

std::int64_t DownloadRequest::ReceivedSize() const {
  if (!webReq || waiting != Waiting::None) return curSize;
  return std::min(totalSize, curSize + static_cast<std::int64_t>(webReq->Available()));
}

void DownloadRequest::Issue(bool fromCurSize) {
  if (webReq) webReq->Abort();
  Engine::HttpRequestOptions options;
  if (fromCurSize) {
    options.rangeFrom = static_cast<std::uint64_t>(curSize);
  } else {
    curSize = 0;
    downBytes.clear();
  }
  webReq = Engine::HttpRequest::Get(_url, options);
  waiting = fromCurSize ? Waiting::ResumedAnswer : Waiting::FirstAnswer;
  m_resumedSinceProgress = fromCurSize;
}

bool DownloadRequest::TakeAnswer() {
  if (waiting == Waiting::None) return true;
  // A transfer that has ended has its head too, if one came: ask in this order.
  const bool ended = webReq->IsDone();
  if (!webReq->HasResponse()) {
    if (ended) Fail(webReq->Error());
    return false;
  }
  if (waiting == Waiting::ResumedAnswer) {
    if (ContinuesAtCurSize()) {
      waiting = Waiting::None;
      return true;
    }
    Issue(false);
    return false;
  }
  if (webReq->StatusCode() >= 400) {
    Fail(webReq->StatusLine());
    return false;
  }
  const auto length = webReq->ContentLength();
  if (!length) {
    Fail("the answer declares no Content-Length");
    return false;
  }
  if (const std::string refused = RefusedLength(*length); !refused.empty()) {
    m_lengthRefused = true;
    Fail(refused);
    return false;
  }
  totalSize = static_cast<std::int64_t>(*length);
  downBytes.clear();
  curSize = 0;
  hasSizeTimestamp = Now();
  waiting = Waiting::None;
  return true;
}

std::string DownloadRequest::RefusedLength(std::uint64_t length) const {
  if (m_lengthRule.exactly && length != static_cast<std::uint64_t>(*m_lengthRule.exactly))
    return fmt::format("the answer declares {0} bytes where {1} are expected", length, *m_lengthRule.exactly);
  if (m_lengthRule.atMost && length > static_cast<std::uint64_t>(*m_lengthRule.atMost))
    return fmt::format("the answer declares {0} bytes, more than the {1} accepted", length,
                       *m_lengthRule.atMost);
  if (length > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
    return fmt::format("the answer declares {0} bytes", length);
  return {};
}

bool DownloadRequest::ContinuesAtCurSize() const {
  if (webReq->StatusCode() != 206) return false;
  const auto range = webReq->GetContentRange();
  return range && range->first == static_cast<std::uint64_t>(curSize) &&
         (!range->completeLength || *range->completeLength == static_cast<std::uint64_t>(totalSize));
}

void DownloadRequest::Fail(const std::string& error) {
  Engine::Console::Error(fmt::format("DownLoad Res failed, {0}, err:{1}", _url, error));
  ClearAll();
  _isFailed = true;
  hasSizeTimestamp = 0.0f;
}

}  // namespace HarlGame

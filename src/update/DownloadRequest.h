#pragma once
// DownloadRequest: one HTTP download of a whole file into memory, polled once per frame by its owner.
//
//   DownloadRequest request(dUrl + name);            // GET dUrl + name + "?version=" + AppConst::ResVersion
//   ... each frame:
//   if (request.Update()) Use(request.DownBytes());  // complete
//   else if (request.IsStalled()) request.ClearAll();  // no progress for more than 4 seconds: give up
//
// Protocol (the resume step is the non-obvious part, see DownloadRequest.cpp):
// - The answer must have a status below 400 and a declared Content-Length that the owner's LengthRule
//   accepts (a bundle's exact size from the checksum list; an upper bound for the manifest and the list).
//   Its body is appended to downBytes as it arrives, never past the declared length: memory follows the
//   bytes that really come, not the length a server declares. Anything else fails the request: it is
//   released, IsFailed() holds and "DownLoad Res failed, {url}, err:{error}" goes to the error channel.
// - hasSizeTimestamp (Engine::Time::realtimeSinceStartup, seconds) is the last progress: the moment the
//   request was issued or made current (StartClock), the answer's arrival and every Update that brought
//   bytes. A failed request counts as stalled at once, whatever the clock reads.
// - Resume step: when an Update brings no bytes and more than 4 seconds have passed since the last
//   progress, the transfer is replaced by one asking for the bytes from curSize on, keeping downBytes,
//   curSize and hasSizeTimestamp. Its answer continues the file only when it is a 206 whose Content-Range
//   starts exactly at curSize (and, when it says, of a file of totalSize bytes); any other answer is
//   dropped and the file starts again from byte 0 with a plain request, whose answer is taken like the
//   first one. Two versions of a file are never joined in downBytes. One resume is made per stall: until
//   the resumed transfer brings bytes it is not replaced again (otherwise every poll would abort the
//   transfer it had just asked for before its body could arrive).
//
// Thread rules: main thread only (it reads the engine clock). The transfer runs on the engine's HTTP thread;
// nothing here waits for it. Destroying the request aborts its transfer.
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "engine/net/HttpRequest.h"

namespace HarlGame {

// Which declared lengths an owner takes: the exact size it already knows, at most a bound, or any.
struct LengthRule {
  std::optional<std::int64_t> exactly;
  std::optional<std::int64_t> atMost;
};

class DownloadRequest {
 public:
  // No progress for longer than this (seconds of the engine clock) and the owner gives up.
  static constexpr float kNoProgressSeconds = 4.0f;

  // Issues the GET for url + "?version=" + AppConst::ResVersion at once; its clock starts now.
  explicit DownloadRequest(const std::string& url, LengthRule lengthRule = {});
  ~DownloadRequest();
  DownloadRequest(const DownloadRequest&) = delete;
  DownloadRequest& operator=(const DownloadRequest&) = delete;

  // False when failed or released. Otherwise takes the answer's head if it has come, copies the body bytes
  // that have arrived into downBytes at curSize, runs the resume step when none came, and returns whether
  // curSize equals totalSize. Never waits for the network.
  bool Update();
  // The file is not complete and more than kNoProgressSeconds have passed since the last progress: the rule
  // on which every owner gives up (checked after an Update that returned false).
  bool IsStalled() const;
  // The current transfer has ended (its whole answer is in, or it failed) and is not released yet: the next
  // Update settles it. Its end wakes the main thread, so an owner can wait for this between frames.
  bool TransferEnded() const { return webReq && webReq->IsDone(); }
  // Aborts the transfer and releases it; Update returns false from now on.
  void ClearAll();
  // Restarts the no-progress clock: a request issued ahead of its turn is timed from the moment its owner
  // starts waiting for it, not from the moment it was asked for (a server that answers one request at a
  // time has not begun it yet). A failed request stays stalled.
  void StartClock();

  const std::string& Url() const { return _url; }
  // The declared length; 0 until the answer has come.
  std::int64_t TotalSize() const { return totalSize; }
  std::int64_t CurSize() const { return curSize; }
  // Body bytes received so far, taken by Update or still waiting in the transfer (a request ahead of its
  // turn is not updated, but its bytes count for the progress shown).
  std::int64_t ReceivedSize() const;
  // The bytes taken so far; the whole file once Update has returned true.
  std::span<const std::uint8_t> DownBytes() const { return downBytes; }
  // Moves the bytes out (the whole file once Update has returned true); DownBytes is empty afterwards.
  std::vector<std::uint8_t> TakeDownBytes() { return std::move(downBytes); }
  float HasSizeTimestamp() const { return hasSizeTimestamp; }
  bool IsFailed() const { return _isFailed; }
  // Failed because the declared length is one that the LengthRule refuses.
  bool IsLengthRefused() const { return m_lengthRefused; }

 private:
  enum class Waiting { None, FirstAnswer, ResumedAnswer };

  // Replaces the transfer: from curSize on (the resume step), or the whole file again from byte 0.
  void Issue(bool fromCurSize);
  // True while a body is being received; false while an answer is awaited or after a failure.
  bool TakeAnswer();
  bool ContinuesAtCurSize() const;
  // Why the LengthRule refuses a declared length; empty when it is taken.
  std::string RefusedLength(std::uint64_t length) const;
  void Fail(const std::string& error);

  std::string _url;
  LengthRule m_lengthRule;
  std::int64_t totalSize = 0;
  std::vector<std::uint8_t> downBytes;
  std::int64_t curSize = 0;
  float hasSizeTimestamp = 0.0f;
  bool _isFailed = false;
  bool m_lengthRefused = false;
  // The request, its answer and the answer's body are one object here.
  std::shared_ptr<Engine::HttpRequest> webReq;
  Waiting waiting = Waiting::FirstAnswer;
  bool m_resumedSinceProgress = false;  // a resume was issued and has brought no bytes yet
};

}  // namespace HarlGame

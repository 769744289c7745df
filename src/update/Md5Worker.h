#pragma once
// Checksums of downloaded files, computed on a thread of their own so that a frame never waits for the
// MD5 of a large bundle, and the write of each file whose checksum is the one expected, on the same thread,
// so that a frame never waits for the disk either. The owner submits the bytes (shared, not copied) and
// polls the job it gets back; jobs are done in the order they were submitted.
//
//   Md5Worker worker;
//   auto job = worker.Submit(bytes, {{expected, path}});
//   ... each frame: if (job->IsDone()) ...
//   if (job->Written()) ...            // the digest is `expected` (without case) and the file is whole
//   else if (!job->WriteError().empty()) ...  // it is, but the file could not be written
//   else ... job->Hex() ...            // another digest: nothing was written
//
// The file is written straight to its path (ResInstall::WriteFile), without a temporary: a file written
// here counts only once its owner has recorded it, after the job is done.
//
// Thread rules: Submit and the jobs' accessors on the owner's thread (the main thread); the digests and
// writes happen on the worker's thread. Destroying the worker stops its thread after the job in progress;
// jobs not begun by then stay not done.
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace HarlGame {

// Write the bytes to `path` when their digest is `md5`.
struct WriteWhenMatching {
  std::string md5;
  std::string path;
};

class Md5Job {
 public:
  bool IsDone() const;
  // Its end wakes the main thread, so a routine waiting for it goes on between frames.
  bool PollableBetweenFrames() const { return true; }
  // Valid once IsDone: the digest as 32 lowercase hexadecimal digits; whether the file was written; why
  // it could not be (empty when it was, or when the digest did not match).
  const std::string& Hex() const { return m_hex; }
  bool Written() const { return m_written; }
  const std::string& WriteError() const { return m_writeError; }

 private:
  friend class Md5Worker;
  mutable std::mutex m_mutex;
  bool m_done = false;
  std::string m_hex;
  bool m_written = false;
  std::string m_writeError;
};

class Md5Worker {
 public:
  Md5Worker();
  ~Md5Worker();
  Md5Worker(const Md5Worker&) = delete;
  Md5Worker& operator=(const Md5Worker&) = delete;

  std::shared_ptr<Md5Job> Submit(std::shared_ptr<const std::vector<std::uint8_t>> bytes,
                                 std::optional<WriteWhenMatching> write = {});

 private:
  struct Pending {
    std::shared_ptr<Md5Job> job;
    std::shared_ptr<const std::vector<std::uint8_t>> bytes;
    std::optional<WriteWhenMatching> write;
  };
  void Run();

  std::mutex m_mutex;
  std::condition_variable m_wake;
  std::deque<Pending> m_pending;
  bool m_stopping = false;
  std::thread m_thread;  // last: started when everything it uses exists
};

}  // namespace HarlGame

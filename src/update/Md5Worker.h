#pragma once
// Checksums of downloaded files, computed on a thread of their own so that a frame never waits for the
// MD5 of a large bundle. The owner submits the bytes (shared, not copied) and polls the job it gets back;
// jobs are done in the order they were submitted.
//
//   Md5Worker worker;
//   auto job = worker.Submit(bytes);
//   co_await job;                      // a pollable: IsDone()
//   if (job->Hex() != expected) ...
//
// Thread rules: Submit and the jobs' accessors on the owner's thread (the main thread); the digests are
// computed on the worker's thread. Destroying the worker stops its thread after the job in progress; jobs
// not begun by then stay not done.
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace HarlGame {

class Md5Job {
 public:
  bool IsDone() const;
  // Its end wakes the main thread, so a routine waiting for it goes on between frames.
  bool PollableBetweenFrames() const { return true; }
  // The digest as 32 lowercase hexadecimal digits; valid once IsDone.
  const std::string& Hex() const { return m_hex; }

 private:
  friend class Md5Worker;
  mutable std::mutex m_mutex;
  bool m_done = false;
  std::string m_hex;
};

class Md5Worker {
 public:
  Md5Worker();
  ~Md5Worker();
  Md5Worker(const Md5Worker&) = delete;
  Md5Worker& operator=(const Md5Worker&) = delete;

  std::shared_ptr<Md5Job> Submit(std::shared_ptr<const std::vector<std::uint8_t>> bytes);

 private:
  struct Pending {
    std::shared_ptr<Md5Job> job;
    std::shared_ptr<const std::vector<std::uint8_t>> bytes;
  };
  void Run();

  std::mutex m_mutex;
  std::condition_variable m_wake;
  std::deque<Pending> m_pending;
  bool m_stopping = false;
  std::thread m_thread;  // last: started when everything it uses exists
};

}  // namespace HarlGame

/*
 * Feeds one background thread from a queue: Submit appends an entry under the worker's mutex, and
 * Run hashes it, writes it if asked, then publishes the outcome under the job's own mutex.
 */
#include "update/Md5Worker.h"

#include "engine/AsciiText.h"
#include "engine/MainThreadWake.h"
#include "engine/assets/Md5.h"
#include "update/ResInstall.h"

namespace HarlGame {

// Shares its mutex with Run's last block, so a caller that sees true also sees the results, which
// are read without a lock.
bool Md5Job::IsDone() const {
  std::lock_guard lock(m_mutex);
  return m_done;
}

Md5Worker::Md5Worker() : m_thread([this] { Run(); }) {}

Md5Worker::~Md5Worker() {
  {
    std::lock_guard lock(m_mutex);
    // Set under the mutex; otherwise the worker could miss the notify and sleep on, hanging join.
    m_stopping = true;
  }
  m_wake.notify_one();
  m_thread.join();
}

std::shared_ptr<Md5Job> Md5Worker::Submit(std::shared_ptr<const std::vector<std::uint8_t>> bytes,
                                          std::optional<WriteWhenMatching> write) {
  auto job = std::make_shared<Md5Job>();
  {
    std::lock_guard lock(m_mutex);
    m_pending.push_back({job, std::move(bytes), std::move(write)});
  }
  m_wake.notify_one();
  return job;
}

void Md5Worker::Run() {
  for (;;) {
    Pending next;
    {
      std::unique_lock lock(m_mutex);
      m_wake.wait(lock, [this] { return m_stopping || !m_pending.empty(); });
      if (m_stopping) return;
      next = std::move(m_pending.front());
      m_pending.pop_front();
    }
    // The queue's mutex is free here, so Submit does not wait for hashing or disk.
    std::string hex = Engine::Md5::Digest(*next.bytes).ToString();
    bool written = false;
    std::string writeError;
    if (next.write && Engine::Ascii::EqualsIgnoreCase(hex, next.write->md5))
      written = ResInstall::WriteFile(next.write->path, *next.bytes, writeError);
    {
      std::lock_guard lock(next.job->m_mutex);
      next.job->m_hex = std::move(hex);
      next.job->m_written = written;
      next.job->m_writeError = std::move(writeError);
      next.job->m_done = true;
    }
    // Posted after m_done is set, so the woken thread finds the job finished.
    Engine::MainThreadWake::Post();
  }
}

}  // namespace HarlGame

/*
 * Runs queued jobs on worker threads that sleep until there is a job or the pool is stopping. Jobs
 * still queued at destruction are run before the joins return.
 */
#include "core/ThreadPool.h"

namespace HarlGame::Core {

ThreadPool::ThreadPool(std::size_t workers) {
  for (std::size_t i = 0; i < workers; ++i) m_workers.emplace_back([this] { Work(); });
}

ThreadPool::~ThreadPool() {
  {
    std::lock_guard lock(m_mutex);
    m_stopping = true;
  }
  m_wake.notify_all();
  for (auto& worker : m_workers) worker.join();
}

void ThreadPool::Submit(std::function<void()> job) {
  {
    std::lock_guard lock(m_mutex);
    m_jobs.push_back(std::move(job));
  }
  m_wake.notify_one();
}

ThreadPool& ThreadPool::Shared() {
  static ThreadPool pool(8);
  return pool;
}

void ThreadPool::Work() {
  for (;;) {
    std::function<void()> job;
    {
      std::unique_lock lock(m_mutex);
      m_wake.wait(lock, [this] { return m_stopping || !m_jobs.empty(); });
      if (m_jobs.empty()) return;  // stopping with nothing left
      job = std::move(m_jobs.front());
      m_jobs.pop_front();
    }
    // Runs with the lock released, so other workers can take jobs meanwhile and a job may itself
    // call Submit.
    job();
  }
}

}  // namespace HarlGame::Core

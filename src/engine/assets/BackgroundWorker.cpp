/*
 * Runs posted jobs one at a time, in posting order, on a single thread that starts with the first
 * job.
 */
#include "engine/assets/BackgroundWorker.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "engine/MainThreadWake.h"

namespace Engine::BackgroundWorker {

namespace {

class Worker {
 public:
  ~Worker() {
    {
      std::lock_guard lock(m_mutex);
      m_stopping = true;
    }
    m_wake.notify_all();
    if (m_thread.joinable()) m_thread.join();
  }

  void Post(std::function<void()> job) {
    {
      std::lock_guard lock(m_mutex);
      m_jobs.push_back(std::move(job));
      // Started under the lock, so concurrent first posts cannot create two threads.
      if (!m_thread.joinable()) m_thread = std::thread([this] { Run(); });
    }
    m_wake.notify_one();
  }

 private:
  void Run() {
    for (;;) {
      std::function<void()> job;
      {
        std::unique_lock lock(m_mutex);
        m_wake.wait(lock, [this] { return m_stopping || !m_jobs.empty(); });
        // An empty queue here means stopping; jobs still queued at shutdown run before the
        // destructor's join returns.
        if (m_jobs.empty()) return;
        job = std::move(m_jobs.front());
        m_jobs.pop_front();
      }
      // Called without the lock, so a job may itself post another.
      job();
      MainThreadWake::Post();  // whoever polls the job's result may be waiting for it between frames
    }
  }

  std::mutex m_mutex;
  std::condition_variable m_wake;
  std::deque<std::function<void()>> m_jobs;
  bool m_stopping = false;
  std::thread m_thread;
};

Worker& Instance() {
  static Worker worker;
  return worker;
}

}  // namespace

void Post(std::function<void()> job) {
  Instance().Post(std::move(job));
}

}  // namespace Engine::BackgroundWorker

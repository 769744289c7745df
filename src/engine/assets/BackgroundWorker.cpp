#include "engine/assets/BackgroundWorker.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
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
      m_queued.fetch_add(1, std::memory_order_release);
      if (!m_thread.joinable()) m_thread = std::thread([this] { Run(); });
    }
    m_wake.notify_one();
  }

 private:
  void Run() {
    for (;;) {
      std::function<void()> job;
      // Jobs come in bursts (a bundle, then its asset): a job posted soon after the last one is taken
      // without the cost of waking a sleeping thread, which is several times that of a small job.
      const auto spinUntil = std::chrono::steady_clock::now() + kSpinAfterJob;
      while (m_queued.load(std::memory_order_acquire) == 0 && std::chrono::steady_clock::now() < spinUntil) {
      }
      {
        std::unique_lock lock(m_mutex);
        m_wake.wait(lock, [this] { return m_stopping || !m_jobs.empty(); });
        if (m_jobs.empty()) return;
        job = std::move(m_jobs.front());
        m_jobs.pop_front();
        m_queued.fetch_sub(1, std::memory_order_release);
      }
      job();
      MainThreadWake::Post();  // whoever polls the job's result may be waiting for it between frames
    }
  }

  static constexpr std::chrono::microseconds kSpinAfterJob{100};

  std::mutex m_mutex;
  std::condition_variable m_wake;
  std::atomic<std::size_t> m_queued{0};  // jobs in m_jobs, read without the lock while spinning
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

#include "app/task_runtime.hpp"

#include <algorithm>
#include <system_error>

namespace quarn {

TaskRuntime::TaskRuntime(unsigned workers) {
  if (workers == 0) workers = std::max(2u, std::thread::hardware_concurrency());
  for (unsigned i = 0; i < workers; ++i) workers_.emplace_back([this] { work(); });
}

TaskRuntime::~TaskRuntime() {
  std::deque<std::function<void()>> dropped;
  {
    std::unique_lock lock(mutex_);
    stopping_ = true;
    dropped.swap(queue_);
  }
  wake_.notify_all();
  for (auto& worker : workers_) worker.join();
  std::unique_lock lock(mutex_);
  jobs_done_.wait(lock, [this] { return running_jobs_ == 0; });
}

void TaskRuntime::spawn(std::function<void()> task) {
  {
    std::lock_guard lock(mutex_);
    if (stopping_) return;
    queue_.push_back(std::move(task));
  }
  wake_.notify_one();
}

void TaskRuntime::spawn_blocking(std::function<void()> job, std::function<void(std::string)> cancelled) {
  std::uint64_t id;
  bool refused;
  {
    std::lock_guard lock(mutex_);
    id = next_job_++;
    refused = stopping_;
    if (!refused) ++running_jobs_;
  }
  if (refused) {
    if (cancelled) cancelled("task " + std::to_string(id) + " was cancelled");
    return;
  }
  try {
    std::thread([this, job = std::move(job)]() mutable {
      job();
      job = nullptr;
      std::lock_guard lock(mutex_);
      --running_jobs_;
      jobs_done_.notify_all();
    }).detach();
  } catch (const std::system_error& error) {
    {
      std::lock_guard lock(mutex_);
      --running_jobs_;
      jobs_done_.notify_all();
    }
    if (cancelled) cancelled(std::string("OS can't spawn worker thread: ") + error.what());
  }
}

void TaskRuntime::work() {
  for (;;) {
    std::function<void()> task;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
      if (stopping_) return;
      task = std::move(queue_.front());
      queue_.pop_front();
    }
    task();
  }
}

}  // namespace quarn

#include "app/task_runtime.hpp"

#include <algorithm>
#include <chrono>
#include <system_error>

namespace quarn {
namespace {
// Starting a thread costs more than a short exchange; an idle pool thread waits this long for work.
constexpr auto BLOCKING_KEEP_ALIVE = std::chrono::seconds(10);
}  // namespace

TaskRuntime::TaskRuntime(unsigned workers, std::size_t max_blocking_jobs)
    : max_blocking_threads_(std::max<std::size_t>(1, max_blocking_jobs)) {
  if (workers == 0) workers = std::max(2u, std::thread::hardware_concurrency());
  for (unsigned i = 0; i < workers; ++i) workers_.emplace_back([this] { work(); });
}

TaskRuntime::~TaskRuntime() {
  std::deque<std::function<void()>> dropped;
  std::deque<BlockingJob> cancelled;
  {
    std::unique_lock lock(mutex_);
    stopping_ = true;
    dropped.swap(queue_);
    cancelled.swap(blocking_);
  }
  wake_.notify_all();
  blocking_wake_.notify_all();
  for (auto& worker : workers_) worker.join();
  for (auto& job : cancelled)
    if (job.cancelled) job.cancelled("task " + std::to_string(job.id) + " was cancelled");
  // Jobs that have started run to their end.
  std::unique_lock lock(mutex_);
  jobs_done_.wait(lock, [this] { return blocking_threads_ == 0; });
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
  std::unique_lock lock(mutex_);
  const std::uint64_t id = next_job_++;
  if (stopping_) {
    lock.unlock();
    if (cancelled) cancelled("task " + std::to_string(id) + " was cancelled");
    return;
  }
  blocking_.push_back(BlockingJob{id, std::move(job), std::move(cancelled)});
  // Every queued job needs a thread of its own: take an idle one or start another; at the limit the
  // job waits for the next thread that finishes its own.
  if (blocking_.size() <= idle_blocking_threads_ || blocking_threads_ >= max_blocking_threads_) {
    lock.unlock();
    blocking_wake_.notify_one();
    return;
  }
  try {
    std::thread([this] { block(); }).detach();
    ++blocking_threads_;
  } catch (const std::system_error& error) {
    auto failed = std::find_if(blocking_.begin(), blocking_.end(), [id](const auto& j) { return j.id == id; });
    if (failed == blocking_.end()) return;  // an idle thread took it meanwhile
    auto reject = std::move(failed->cancelled);
    blocking_.erase(failed);
    lock.unlock();
    if (reject) reject(std::string("OS can't spawn worker thread: ") + error.what());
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

void TaskRuntime::block() {
  std::unique_lock lock(mutex_);
  for (;;) {
    if (blocking_.empty() && !stopping_) {
      ++idle_blocking_threads_;
      blocking_wake_.wait_for(lock, BLOCKING_KEEP_ALIVE, [this] { return stopping_ || !blocking_.empty(); });
      --idle_blocking_threads_;
    }
    if (blocking_.empty()) break;  // shutting down, or idle for too long
    BlockingJob next = std::move(blocking_.front());
    blocking_.pop_front();
    lock.unlock();
    next.job();
    next = BlockingJob{};
    lock.lock();
  }
  --blocking_threads_;
  jobs_done_.notify_all();
}

}  // namespace quarn

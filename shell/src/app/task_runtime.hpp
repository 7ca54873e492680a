// Where command work runs off the main thread: a few worker threads for short tasks and a pool
// for blocking jobs that has one thread per job in progress, up to a limit (idle threads are kept a
// while for reuse).
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace quarn {

// Blocking jobs that run at once; later ones wait in line, holding no thread, until a running one
// ends (so no more jobs than this may wait for each other). The commands' blocking jobs are portal
// exchanges, each of which may hold a few hundred MiB at its body limit: the limit bounds their
// threads and their memory, and waiting in line is what a browser does with requests beyond its
// connections to one host.
inline constexpr std::size_t MAX_BLOCKING_JOBS = 8;

class TaskExecutor {
 public:
  virtual ~TaskExecutor() = default;
  // Runs `task` on a worker thread; returns at once.
  virtual void spawn(std::function<void()> task) = 0;
  // Runs `job` on a thread that may block for as long as the job lasts (once one is free, when the
  // executor bounds them); returns at once. When the job cannot run (the executor is shutting down,
  // no thread can be started) `cancelled` receives the reason instead, on the calling thread.
  virtual void spawn_blocking(std::function<void()> job, std::function<void(std::string)> cancelled) = 0;
};

class TaskRuntime final : public TaskExecutor {
 public:
  // workers 0: one per processor, at least two.
  explicit TaskRuntime(unsigned workers = 0, std::size_t max_blocking_jobs = MAX_BLOCKING_JOBS);
  ~TaskRuntime() override;  // drops queued tasks, cancels queued jobs, waits for running jobs
  TaskRuntime(const TaskRuntime&) = delete;
  TaskRuntime& operator=(const TaskRuntime&) = delete;

  void spawn(std::function<void()> task) override;
  void spawn_blocking(std::function<void()> job, std::function<void(std::string)> cancelled) override;

 private:
  void work();
  void block();

  struct BlockingJob {
    std::uint64_t id;
    std::function<void()> job;
    std::function<void(std::string)> cancelled;
  };

  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable jobs_done_;
  std::deque<std::function<void()>> queue_;
  std::vector<std::thread> workers_;
  std::deque<BlockingJob> blocking_;
  std::condition_variable blocking_wake_;
  std::uint64_t next_job_ = 1;
  std::size_t blocking_threads_ = 0;
  std::size_t idle_blocking_threads_ = 0;
  std::size_t max_blocking_threads_;
  bool stopping_ = false;
};

}  // namespace quarn

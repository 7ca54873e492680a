/*
 * Hands closures to the GLib main loop and to a growing pool of detached worker threads.
 * post_to_main and repeat_on_main box each closure on the heap and give GLib a destroy function,
 * so the box is freed whenever the source is removed. Jobs for the loop's end collect in a static
 * vector that run_main_loop_end drains. The pool's workers share one mutex, condition variable and
 * deque, and a new thread starts only when queued jobs outnumber idle workers, up to 64 threads.
 */
#include "runtime/main_loop.hpp"

#include <glib.h>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace wv {

void post_to_main(std::function<void()> fn) {
  auto* boxed = new std::function<void()>(std::move(fn));
  g_idle_add_full(
      G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        (*static_cast<std::function<void()>*>(data))();
        // Runs once; returning G_SOURCE_REMOVE makes GLib call the destroy function, which deletes
        // the box.
        return G_SOURCE_REMOVE;
      },
      boxed, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

void repeat_on_main(unsigned seconds, std::function<bool()> fn) {
  auto* boxed = new std::function<bool()>(std::move(fn));
  g_timeout_add_seconds_full(
      G_PRIORITY_DEFAULT, seconds,
      [](gpointer data) -> gboolean {
        return (*static_cast<std::function<bool()>*>(data))() ? G_SOURCE_CONTINUE : G_SOURCE_REMOVE;
      },
      boxed, [](gpointer data) { delete static_cast<std::function<bool()>*>(data); });
}

namespace {

std::vector<std::function<void()>>& loop_end() {
  static std::vector<std::function<void()>> jobs;
  return jobs;
}

}  // namespace

void at_main_loop_end(std::function<void()> fn) { loop_end().push_back(std::move(fn)); }

void run_main_loop_end() {
  // The list is moved out before any job runs, so a job that calls at_main_loop_end adds to a
  // fresh list that this pass does not run.
  auto jobs = std::move(loop_end());
  loop_end().clear();
  for (auto& job : jobs) job();
}

namespace {

class WorkerPool {
 public:
  void submit(std::function<void()> job) {
    std::unique_lock lock(mutex_);
    jobs_.push_back(std::move(job));
    // Example: with two idle workers and three queued jobs a third thread starts; with three
    // queued and three idle, one waiting worker is woken instead; at 64 threads jobs only queue.
    if (jobs_.size() > static_cast<std::size_t>(idle_) && threads_ < MAX_THREADS) {
      ++threads_;
      std::thread([this] { work(); }).detach();
    } else {
      ready_.notify_one();
    }
  }

 private:
  static constexpr int MAX_THREADS = 64;

  void work() {
    std::unique_lock lock(mutex_);
    for (;;) {
      ++idle_;
      // idle_ counts the workers blocked here; submit compares it with the queue length.
      ready_.wait(lock, [this] { return !jobs_.empty(); });
      --idle_;
      auto job = std::move(jobs_.front());
      jobs_.pop_front();
      // Unlocked while the job runs, so submit and the other workers are not held up by it.
      lock.unlock();
      job();
      lock.lock();
    }
  }

  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<std::function<void()>> jobs_;
  int threads_ = 0;
  int idle_ = 0;
};

// Never destroyed: detached workers may still be inside a job when the process exits.
WorkerPool& pool() {
  static auto* instance = new WorkerPool();
  return *instance;
}

}  // namespace

void spawn_blocking(std::function<void()> job) { pool().submit(std::move(job)); }

}  // namespace wv

#pragma once
// Threads of the runtime: the GTK main loop on the main thread, and a pool of worker threads for
// work that may block (asset answers, commands, network exchanges).
#include <functional>

namespace wv {

// Queues `fn` to run on the main loop. Safe from any thread; never runs `fn` inline.
void post_to_main(std::function<void()> fn);

// Calls `fn` on the main loop every `seconds` for as long as it returns true.
void repeat_on_main(unsigned seconds, std::function<bool()> fn);

// Runs `fn` on the main thread once the main loop has ended, before the process exits (which it
// does without unwinding). Main thread only; called in the order they were added.
void at_main_loop_end(std::function<void()> fn);
// For the runtime's own run(): runs what at_main_loop_end() was given, once.
void run_main_loop_end();

// Runs `job` on a worker thread. The pool grows when every worker is busy, so a job that blocks
// for long never starves the others. Jobs still running when the process ends are abandoned.
void spawn_blocking(std::function<void()> job);

}  // namespace wv

// The copy of the document renewed while the window runs: what the main loop's timer costs on the
// main thread (it only hands the work to a worker), and what the worker's steps take for a data
// folder, e.g. one holding the three-year document (see README.md: startup.mjs --data); and the
// check at start, which runs on the main thread before the window is built.
//
//   build/bench/copy-tick [data folder] [rounds]
//
// The data folder is copied to a scratch folder first: keeping a copy writes below it.
#include <unistd.h>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "app/storage_guard.hpp"
#include "runtime/main_loop.hpp"

namespace {

using Clock = std::chrono::steady_clock;

double micros(Clock::duration d) { return std::chrono::duration<double, std::micro>(d).count(); }

void report(const char* what, std::vector<double> samples) {
  std::sort(samples.begin(), samples.end());
  const auto at = [&](double q) { return samples[static_cast<std::size_t>(q * (samples.size() - 1))]; };
  std::printf("%-48s median %10.2f us   p90 %10.2f us   max %10.2f us   (%zu)\n", what, at(0.5), at(0.9),
              samples.back(), samples.size());
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 2 ? std::atoi(argv[2]) : 200;

  // The tick as the timer runs it: a flag, and a job handed to the worker pool.
  std::atomic<bool> renewing{false};
  std::atomic<int> done{0};
  std::vector<double> tick;
  for (int i = 0; i < rounds * 10; ++i) {
    const auto start = Clock::now();
    if (!renewing.exchange(true)) {
      wv::spawn_blocking([&] {
        done.fetch_add(1);
        renewing = false;
      });
    }
    tick.push_back(micros(Clock::now() - start));
    while (renewing) std::this_thread::yield();
  }
  report("tick on the main thread", tick);

  if (argc < 2) return 0;
  namespace fs = std::filesystem;
  const fs::path scratch = fs::temp_directory_path() / ("copy-tick-" + std::to_string(getpid()));
  fs::copy(argv[1], scratch, fs::copy_options::recursive);
  std::string data_dir = scratch.string();
  for (const auto& entry : fs::recursive_directory_iterator(scratch))
    if (entry.path().filename() == "localstorage") data_dir = entry.path().parent_path().string();
  const quarn::StorePaths paths = quarn::store_paths(data_dir);

  std::vector<double> stamp, inspect, keep_same, keep_new;
  std::string text;
  for (int i = 0; i < rounds; ++i) {
    auto start = Clock::now();
    const auto fingerprint = quarn::store_stamp(paths);
    stamp.push_back(micros(Clock::now() - start));
    start = Clock::now();
    auto found = quarn::inspect_store(paths);
    inspect.push_back(micros(Clock::now() - start));
    if (found.health != quarn::Inspection::Health::Sound) {
      std::fprintf(stderr, "the store in %s does not read as sound: %s\n", data_dir.c_str(), found.detail.c_str());
      return 1;
    }
    text = std::move(found.text);
    start = Clock::now();
    if (quarn::keep_copy(paths, text, std::time(nullptr))) return 1;
    keep_same.push_back(micros(Clock::now() - start));
    // A changed document: the whole copy written, flushed and renamed.
    const std::string changed = text + std::string(i % 2 + 1, ' ');
    start = Clock::now();
    if (quarn::keep_copy(paths, changed, std::time(nullptr))) return 1;
    keep_new.push_back(micros(Clock::now() - start));
    if (quarn::keep_copy(paths, text, std::time(nullptr))) return 1;
    (void)fingerprint;
  }
  std::vector<double> guard;
  for (int i = 0; i < rounds; ++i) {
    const auto start = Clock::now();
    const auto checked = quarn::guard_store(paths, std::time(nullptr));
    guard.push_back(micros(Clock::now() - start));
    if (checked.found.health != quarn::Inspection::Health::Sound || checked.refused) return 1;
  }
  report("store_stamp (worker)", stamp);
  report("inspect_store (worker)", inspect);
  report("keep_copy, document unchanged (worker)", keep_same);
  report("keep_copy, document changed (worker)", keep_new);
  report("guard_store at start, two copies (main thread)", guard);
  fs::remove_all(scratch);
}

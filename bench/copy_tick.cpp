// The copy of the document renewed while the window runs: what the main loop's timer costs on the
// main thread (it only hands the work to a worker), and with a data folder (say one holding the
// three-year document, see README.md: startup.mjs --data) the worker's first step, which decides
// whether the store changed since the last copy.
//
//   build/bench/copy-tick [data folder] [rounds]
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
  std::string data_dir = argv[1];
  for (const auto& entry : fs::recursive_directory_iterator(data_dir))
    if (entry.path().filename() == "localstorage") data_dir = entry.path().parent_path().string();
  const quarn::StorePaths paths = quarn::store_paths(data_dir);

  // What the worker does first, every time: whether the store changed since the last copy. Reading
  // the store and keeping the copy, when it did, are measured by build/bench/guard.
  std::vector<double> stamp;
  for (int i = 0; i < rounds * 10; ++i) {
    const auto start = Clock::now();
    const auto fingerprint = quarn::store_stamp(paths);
    stamp.push_back(micros(Clock::now() - start));
    if (!fingerprint.files[0].present) {
      std::fprintf(stderr, "no store in %s\n", data_dir.c_str());
      return 1;
    }
  }
  report("store_stamp (worker)", stamp);
}

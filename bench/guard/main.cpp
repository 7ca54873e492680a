// The storage guard's work at a start, on a data folder holding the three-year document: reading
// the store alone (all a start with a sound store did before copies were kept per day) beside the
// whole start check (the store read, every copy read and checked) and the copies' part alone, each for a store closed
// normally and one with its write-ahead log left behind, with one copy and with a week of day copies; and the copy kept
// afterwards, unchanged and changed. Runs alternate; prints medians with p25–p75.
//
//   build/bench/guard DOCUMENT.json [rounds]
// DOCUMENT.json, say the page benchmark's three-year document:
//   node -e "import('./e2e/lib/sample-docs.mjs').then(m => process.stdout.write(JSON.stringify(m.bigDoc())))"
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "app/storage_guard.hpp"
#include "store_maker.hpp"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

struct Side {
  std::string name;
  std::function<void()> run;
  std::vector<double> ms;
};

void print(const Side& side) {
  std::vector<double> v = side.ms;
  std::sort(v.begin(), v.end());
  const auto at = [&v](double q) { return v[static_cast<std::size_t>(q * static_cast<double>(v.size() - 1))]; };
  std::printf("%-58s %7.2f ms  (p25–p75 %.2f–%.2f)\n", side.name.c_str(), at(0.5), at(0.25), at(0.75));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s DOCUMENT.json [rounds]\n", argv[0]);
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  const std::string doc = text.str();
  const int rounds = argc > 2 ? std::atoi(argv[2]) : 40;
  const fs::path root = fs::temp_directory_path() / ("quarn-bench-guard-" + std::to_string(getpid()));
  const std::time_t now = std::time(nullptr);

  // Four data folders: store closed or with its log, one copy or a week of day copies.
  struct Folder {
    quarn::StorePaths paths;
    std::string label;
  };
  std::vector<Folder> folders;
  for (const bool log : {false, true}) {
    for (const int days : {1, 8}) {
      const fs::path dir = root / (std::string(log ? "log" : "closed") + std::to_string(days));
      fs::create_directories(dir);
      const auto paths = quarn::store_paths(dir.string());
      if (const auto failed = store_fixture::write_store(paths, {{std::string(quarn::STORE_KEY), doc}}, log);
          !failed.empty()) {
        std::fprintf(stderr, "%s\n", failed.c_str());
        return 1;
      }
      for (int d = days - 1; d >= 0; --d) quarn::keep_copy(paths, doc, now - d * 24 * 3600);
      folders.push_back({paths, std::string(log ? "log left behind" : "store closed") + ", " +
                                    (days == 1 ? "one copy" : "a week of day copies")});
    }
  }
  std::vector<Side> sides;
  for (const auto& folder : folders) {
    sides.push_back({"inspect_store, " + folder.label, [&folder] { quarn::inspect_store(folder.paths); }, {}});
    sides.push_back({"guard_store, " + folder.label, [&folder, now] { quarn::guard_store(folder.paths, now); }, {}});
    if (folder.label.rfind("store closed", 0) == 0)
      sides.push_back({"scan_copies, " + folder.label, [&folder] { quarn::scan_copies(folder.paths); }, {}});
  }
  const auto& kept = folders.front().paths;
  // Changed by a blank at the end, which keeps it a document: a byte changed in the middle may make
  // it a text that is never kept, and then nothing would be written.
  const std::string with_blank = doc + " ";
  bool blank = false;
  sides.push_back({"keep_copy, unchanged", [&] { quarn::keep_copy(kept, blank ? with_blank : doc, now); }, {}});
  sides.push_back({"keep_copy, changed",
                   [&] {
                     blank = !blank;
                     quarn::keep_copy(kept, blank ? with_blank : doc, now);
                   },
                   {}});
  sides.push_back({"store_stamp", [&] { quarn::store_stamp(kept); }, {}});

  for (auto& side : sides) side.run();  // warm the page cache
  for (int round = 0; round < rounds; ++round) {
    for (std::size_t i = 0; i < sides.size(); ++i) {
      auto& side = sides[(i + static_cast<std::size_t>(round)) % sides.size()];
      const auto start = Clock::now();
      side.run();
      side.ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
  }
  std::printf("document %zu bytes, %d rounds\n", doc.size(), rounds);
  for (const auto& side : sides) print(side);
  fs::remove_all(root);
}

// The storage guard's work at a start, on a data folder holding the three-year document: reading
// the store alone (all a start with a sound store did before copies were kept per day) beside the
// whole start check (the store read, every copy read and checked) and the copies' part alone, each for a store closed
// normally and one with its write-ahead log left behind, with one copy and with a week of day copies; and the copy kept
// afterwards, unchanged and changed. Runs alternate; prints medians with p25–p75.
//
//   build/bench/guard DOCUMENT.json [rounds]
// DOCUMENT.json, say the page benchmark's three-year document:
//   node -e "import('./e2e/lib/sample-docs.mjs').then(m => process.stdout.write(JSON.stringify(m.bigDoc())))"
#include <sqlite3.h>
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

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

std::string utf16le(const std::string& utf8) {
  std::string out;
  for (std::size_t i = 0; i < utf8.size();) {
    const auto c = static_cast<unsigned char>(utf8[i]);
    const int len = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    std::uint32_t cp = len == 1 ? c : len == 2 ? c & 0x1F : len == 3 ? c & 0x0F : c & 0x07;
    for (int k = 1; k < len; ++k) cp = (cp << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
    i += static_cast<std::size_t>(len);
    const auto unit = [&out](std::uint32_t u) {
      out += static_cast<char>(u & 0xFF);
      out += static_cast<char>(u >> 8);
    };
    if (cp >= 0x10000) {
      cp -= 0x10000;
      unit(0xD800 + (cp >> 10));
      unit(0xDC00 + (cp & 0x3FF));
    } else {
      unit(cp);
    }
  }
  return out;
}

// The store as the web view writes it; with `keep_log` the document stays in the log, as the web
// view leaves it when the process is killed.
void make_store(const quarn::StorePaths& paths, const std::string& doc, bool keep_log) {
  fs::create_directories(fs::path(paths.store).parent_path());
  sqlite3* db = nullptr;
  sqlite3_open(paths.store.c_str(), &db);
  sqlite3_exec(db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
  sqlite3_exec(db, "CREATE TABLE ItemTable (key TEXT UNIQUE ON CONFLICT REPLACE, value BLOB NOT NULL ON CONFLICT FAIL)",
               nullptr, nullptr, nullptr);
  if (keep_log) sqlite3_exec(db, "PRAGMA wal_autocheckpoint=0", nullptr, nullptr, nullptr);
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(db, "INSERT INTO ItemTable VALUES ('quarnfit.v2', ?1)", -1, &st, nullptr);
  const std::string blob = utf16le(doc);
  sqlite3_bind_blob(st, 1, blob.data(), static_cast<int>(blob.size()), SQLITE_TRANSIENT);
  sqlite3_step(st);
  sqlite3_finalize(st);
  if (keep_log) {
    fs::copy_file(paths.store, paths.data_dir + "/db");
    fs::copy_file(paths.store + "-wal", paths.data_dir + "/wal");
    sqlite3_close(db);
    fs::remove(paths.store + "-shm");
    fs::rename(paths.data_dir + "/db", paths.store);
    fs::rename(paths.data_dir + "/wal", paths.store + "-wal");
    return;
  }
  sqlite3_close(db);
}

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
      make_store(paths, doc, log);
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
  std::string changed = doc;
  sides.push_back({"keep_copy, unchanged", [&] { quarn::keep_copy(kept, doc, now); }, {}});
  sides.push_back({"keep_copy, changed",
                   [&] {
                     changed[changed.size() / 2] = changed[changed.size() / 2] == ' ' ? '\t' : ' ';
                     quarn::keep_copy(kept, changed, now);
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

// Data folders for the guard's tests: stores made the way the web view makes them (SQLite, WAL,
// values as UTF-16), documents like the page's, folders compared byte for byte, and steps run as an
// unprivileged user, since root passes every permission check.
#pragma once

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <string>

#include "app/storage_guard.hpp"

namespace store_fixture {

namespace fs = std::filesystem;

// The user that the rights tests run as when the tests run as root.
inline constexpr uid_t UNPRIVILEGED = 65534;

// The page's keys, and the file a damaged text is kept as, all from the one name of the store key.
inline const std::string KEY = std::string(quarn::STORE_KEY);
inline const std::string PAGE_KEY = KEY + ".page";
inline const std::string KEPT_TEXT = KEY + ".json";

inline std::string read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

inline void write(const fs::path& path, std::string_view text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

inline void set_time(const fs::path& path, std::time_t when) {
  const timespec times[2] = {{when, 0}, {when, 0}};
  utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW);
}

// Noon of a local date, as the program's clock would say it.
inline std::time_t local_noon(int year, int month, int day) {
  std::tm t{};
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_hour = 12;
  t.tm_isdst = -1;
  return std::mktime(&t);
}

inline std::string utf16le(std::string_view utf8) {
  std::string out;
  for (std::size_t i = 0; i < utf8.size();) {
    auto c = static_cast<unsigned char>(utf8[i]);
    std::uint32_t cp;
    int len = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    cp = len == 1 ? c : len == 2 ? c & 0x1F : len == 3 ? c & 0x0F : c & 0x07;
    for (int k = 1; k < len; ++k) cp = (cp << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
    i += len;
    auto unit = [&out](std::uint32_t u) {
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

// A document like the page's, large enough to span many database pages.
inline std::string sample_document(int days = 300) {
  nlohmann::json diary = nlohmann::json::object();
  for (int d = 0; d < days; ++d) {
    // Keys and ids built by appending: GCC 12 warns falsely about "literal" + std::string at -O3.
    std::string key = "2025-", id = "i";
    key += std::to_string(1000 + d);
    id += std::to_string(d);
    diary[key] = {{"items", {{{"id", id}, {"meal", "frueh"}, {"n", "Müsli 🥣"}, {"g", 60}, {"k", 230}}}},
                  {"water", d % 9}};
  }
  return nlohmann::json{{"v", 2}, {"profile", nullptr}, {"diary", diary}, {"credit", true}}.dump();
}

// Every file's bytes and every folder ("/" at the end of its name) below `folder`.
inline std::map<std::string, std::string> tree(const fs::path& folder) {
  std::map<std::string, std::string> out;
  if (!fs::exists(folder)) return out;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    const std::string name = fs::relative(entry.path(), folder).string();
    if (entry.is_directory()) {
      out[name + "/"] = "";
    } else if (entry.is_regular_file()) {
      out[name] = read(entry.path());
    } else {
      out[name] = "<other>";
    }
  }
  return out;
}

// Runs `step` in a child process, as UNPRIVILEGED when the tests run as root (else as the user they
// run as) and with at most `file_limit` bytes per written file; what it returns comes back.
inline std::string in_child(const std::function<std::string()>& step, bool unprivileged,
                            std::optional<rlim_t> file_limit = std::nullopt) {
  int pipe_fds[2];
  if (pipe(pipe_fds) != 0) return "<no pipe>";
  const pid_t child = fork();
  if (child == 0) {
    close(pipe_fds[0]);
    bool ready = true;
    if (unprivileged && geteuid() == 0)
      ready = setgroups(0, nullptr) == 0 && setresgid(UNPRIVILEGED, UNPRIVILEGED, UNPRIVILEGED) == 0 &&
              setresuid(UNPRIVILEGED, UNPRIVILEGED, UNPRIVILEGED) == 0;
    if (file_limit) {
      std::signal(SIGXFSZ, SIG_IGN);  // a write past the limit fails with EFBIG instead
      const rlimit limit{*file_limit, *file_limit};
      ready = ready && setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    const std::string out = ready ? step() : "<cannot drop rights>";
    std::size_t done = 0;
    while (done < out.size()) {
      const ssize_t n = ::write(pipe_fds[1], out.data() + done, out.size() - done);
      if (n <= 0) break;
      done += static_cast<std::size_t>(n);
    }
    _exit(0);
  }
  close(pipe_fds[1]);
  std::string out;
  char buffer[4096];
  for (ssize_t n; (n = ::read(pipe_fds[0], buffer, sizeof buffer)) > 0;)
    out.append(buffer, static_cast<std::size_t>(n));
  close(pipe_fds[0]);
  int status = 0;
  waitpid(child, &status, 0);
  return out;
}

// Gives the folder and all below it to the user the rights tests run as.
inline void give_away(const fs::path& folder) {
  if (geteuid() != 0) return;
  lchown(folder.c_str(), UNPRIVILEGED, UNPRIVILEGED);
  for (const auto& entry : fs::recursive_directory_iterator(folder))
    lchown(entry.path().c_str(), UNPRIVILEGED, UNPRIVILEGED);
}

class Store : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() / ("quarn-guard-" + std::to_string(::getpid()) + "-" +
                                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root_);
    fs::create_directories(root_);
    paths_ = quarn::store_paths(root_.string());
  }
  void TearDown() override { fs::remove_all(root_); }

  void reset_folder() {
    fs::remove_all(root_);
    fs::create_directories(root_);
  }

  // Writes the store as the web view does; with `keep_log` the last change stays in the
  // write-ahead log, as after a crash.
  void make_store(const std::map<std::string, std::string>& items, bool keep_log = false) {
    fs::create_directories(fs::path(paths_.store).parent_path());
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(paths_.store.c_str(), &db), SQLITE_OK);
    sqlite3_exec(db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
    sqlite3_exec(db,
                 "CREATE TABLE IF NOT EXISTS ItemTable (key TEXT UNIQUE ON CONFLICT REPLACE, value BLOB NOT NULL ON "
                 "CONFLICT FAIL)",
                 nullptr, nullptr, nullptr);
    if (keep_log) sqlite3_exec(db, "PRAGMA wal_autocheckpoint=0", nullptr, nullptr, nullptr);
    for (const auto& [key, value] : items) put(db, key, value);
    if (keep_log) {
      // Copies taken while the connection is open: the log as a killed process leaves it.
      fs::copy_file(paths_.store, root_ / "db", fs::copy_options::overwrite_existing);
      fs::copy_file(paths_.store + "-wal", root_ / "wal", fs::copy_options::overwrite_existing);
      sqlite3_close(db);
      fs::remove(paths_.store + "-shm");
      fs::copy_file(root_ / "db", paths_.store, fs::copy_options::overwrite_existing);
      fs::copy_file(root_ / "wal", paths_.store + "-wal", fs::copy_options::overwrite_existing);
      fs::remove(root_ / "db");
      fs::remove(root_ / "wal");
      return;
    }
    sqlite3_close(db);
  }

  static void put(sqlite3* db, const std::string& key, const std::string& value) {
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO ItemTable VALUES (?1, ?2)", -1, &st, nullptr);
    const std::string blob = utf16le(value);
    sqlite3_bind_text(st, 1, key.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_blob(st, 2, blob.data(), static_cast<int>(blob.size()), SQLITE_TRANSIENT);
    ASSERT_EQ(sqlite3_step(st), SQLITE_DONE);
    sqlite3_finalize(st);
  }

  void damage(std::uintmax_t offset, std::string_view bytes) {
    std::fstream f(paths_.store, std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(static_cast<std::streamoff>(offset));
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }

  // A copy file as the program writes it, taken at `when`.
  void put_copy(const std::string& name, std::string_view text, std::time_t when) {
    fs::create_directories(paths_.copies);
    write(paths_.copies + "/" + name, text);
    set_time(paths_.copies + "/" + name, when);
  }

  fs::path root_;
  quarn::StorePaths paths_;
};

}  // namespace store_fixture

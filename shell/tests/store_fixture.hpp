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
#include "store_maker.hpp"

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

// An empty folder of each test's own, removed after it.
class Folder : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() / ("quarn-test-" + std::to_string(::getpid()) + "-" +
                                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root_);
    fs::create_directories(root_);
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }

  fs::path root_;
};

class Store : public Folder {
 protected:
  void SetUp() override {
    Folder::SetUp();
    paths_ = quarn::store_paths(root_.string());
  }

  void reset_folder() {
    fs::remove_all(root_);
    fs::create_directories(root_);
  }

  // Writes the store as the web view does; with `keep_log` the last change stays in the
  // write-ahead log, as after a crash.
  void make_store(const std::map<std::string, std::string>& items, bool keep_log = false) {
    ASSERT_EQ(write_store(paths_, items, keep_log), "");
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

  quarn::StorePaths paths_;
};

}  // namespace store_fixture

#include "app/store_reader.hpp"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>

#include "app/json_check.hpp"
#include "app/navigation_policy.hpp"

namespace quarn {
namespace {

namespace fs = std::filesystem;

// The web view names an origin's database after its scheme, host and port (0 for none).
constexpr std::string_view STORE_FOLDER = "localstorage";
constexpr std::string_view STORE_HOST = "localhost";
constexpr std::string_view SNAPSHOT_FOLDER = "store-check.tmp";

// The snapshot folder has one fixed name, so that a snapshot left by a killed process is removed
// by the next; the check at start and the checks while running must not share it.
std::mutex snapshot_lock;

// The web view stores each value as UTF-16 (little-endian); the document is UTF-8 everywhere else.
// Nothing but a well-formed text is taken: JSON.stringify never writes a lone surrogate.
std::optional<std::string> utf16le_to_utf8(const unsigned char* bytes, std::size_t size) {
  if (size % 2) return std::nullopt;
  std::string out;
  out.reserve(size / 2 + size / 16);
  for (std::size_t i = 0; i < size; i += 2) {
    std::uint32_t c = bytes[i] | (bytes[i + 1] << 8);
    if (c >= 0xDC00 && c <= 0xDFFF) return std::nullopt;
    if (c >= 0xD800 && c <= 0xDBFF) {
      if (i + 3 >= size) return std::nullopt;
      const std::uint32_t low = bytes[i + 2] | (bytes[i + 3] << 8);
      if (low < 0xDC00 || low > 0xDFFF) return std::nullopt;
      c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
      i += 2;
    }
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

struct DbCloser {
  void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
struct StatementFinalizer {
  void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};
using Db = std::unique_ptr<sqlite3, DbCloser>;
using Statement = std::unique_ptr<sqlite3_stmt, StatementFinalizer>;

Inspection damaged(std::string detail) { return {Inspection::Health::Damaged, {}, std::move(detail), {}}; }

Inspection unread(StepFailure failure) {
  std::string detail = failure.log();
  return {Inspection::Health::Damaged, {}, std::move(detail), std::move(failure)};
}

// Copies a store file into the snapshot. A file that cannot be read is the store's fault; one
// that cannot be written is the snapshot's, and says nothing about the store.
struct CopyResult {
  int read_error = 0;
  std::optional<StepFailure> write_failure;
};

CopyResult copy_into_snapshot(const std::string& from, const std::string& to) {
  CopyResult result;
  const int in = open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) {
    result.read_error = errno;
    return result;
  }
  const int out = open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (out < 0) {
    result.write_failure = StepFailure{StepFailure::Step::WriteFile, to, errno};
    close(in);
    return result;
  }
  char buffer[1 << 16];
  for (;;) {
    const ssize_t n = read(in, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      result.read_error = errno;
      break;
    }
    if (n == 0) break;
    ssize_t done = 0;
    while (done < n) {
      const ssize_t w = write(out, buffer + done, static_cast<std::size_t>(n - done));
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) {
        result.write_failure = StepFailure{StepFailure::Step::WriteFile, to, w < 0 ? errno : ENOSPC};
        break;
      }
      done += w;
    }
    if (result.write_failure) break;
  }
  if (close(out) != 0 && !result.write_failure && !result.read_error)
    result.write_failure = StepFailure{StepFailure::Step::WriteFile, to, errno};
  close(in);
  return result;
}

// Opens the snapshot (an SQLite URI, "file:...") and checks it. The snapshot is the program's own
// file, so it may be changed: the log is folded into the database and the database mapped into
// memory, where SQLite's check of a document spanning hundreds of overflow pages takes a tenth of
// the time it takes reading page by page.
Inspection inspect_database(const std::string& file, std::string_view key) {
  sqlite3* raw = nullptr;
  const int opened =
      sqlite3_open_v2(file.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_URI, nullptr);
  Db db(raw);
  if (opened != SQLITE_OK) return damaged(std::string("cannot open: ") + sqlite3_errstr(opened));
  // A log that cannot be folded in stays a log: the check reads through it all the same.
  sqlite3_exec(db.get(), "PRAGMA wal_checkpoint(TRUNCATE); PRAGMA mmap_size=1073741824", nullptr, nullptr, nullptr);

  sqlite3_stmt* check_raw = nullptr;
  if (sqlite3_prepare_v2(db.get(), "PRAGMA quick_check", -1, &check_raw, nullptr) != SQLITE_OK)
    return damaged(std::string("check refused: ") + sqlite3_errmsg(db.get()));
  Statement check(check_raw);
  std::string verdict;
  int step;
  while ((step = sqlite3_step(check.get())) == SQLITE_ROW) {
    const auto* row = reinterpret_cast<const char*>(sqlite3_column_text(check.get(), 0));
    if (!verdict.empty()) verdict += "; ";
    verdict += row ? row : "";
  }
  if (step != SQLITE_DONE) return damaged(std::string("check failed: ") + sqlite3_errmsg(db.get()));
  if (verdict != "ok") return damaged("check found: " + verdict.substr(0, 300));

  sqlite3_stmt* read_raw = nullptr;
  if (sqlite3_prepare_v2(db.get(), "SELECT value FROM ItemTable WHERE key = ?1", -1, &read_raw, nullptr) != SQLITE_OK)
    return {Inspection::Health::NoDocument, {}, std::string("no item table: ") + sqlite3_errmsg(db.get()), {}};
  Statement read(read_raw);
  sqlite3_bind_text(read.get(), 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
  step = sqlite3_step(read.get());
  if (step == SQLITE_DONE) return {Inspection::Health::NoDocument, {}, "no document", {}};
  if (step != SQLITE_ROW) return damaged(std::string("cannot read the document: ") + sqlite3_errmsg(db.get()));

  std::optional<std::string> text;
  if (sqlite3_column_type(read.get(), 0) == SQLITE_TEXT) {
    const auto* chars = reinterpret_cast<const char*>(sqlite3_column_text(read.get(), 0));
    text.emplace(chars ? chars : "", static_cast<std::size_t>(sqlite3_column_bytes(read.get(), 0)));
  } else {
    const auto* bytes = static_cast<const unsigned char*>(sqlite3_column_blob(read.get(), 0));
    text = utf16le_to_utf8(bytes, static_cast<std::size_t>(sqlite3_column_bytes(read.get(), 0)));
  }
  if (!text) return {Inspection::Health::BadText, {}, "the document is no well-formed UTF-16 text", {}};
  if (text->empty()) return {Inspection::Health::NoDocument, {}, "an empty document", {}};
  if (!is_json(*text)) return {Inspection::Health::BadText, std::move(*text), "the document is no valid JSON", {}};
  return {Inspection::Health::Sound, std::move(*text), {}, {}};
}

// A path as an SQLite URI: "%", "?" and "#" would be read as URI syntax.
std::string sqlite_uri(const std::string& path, std::string_view query) {
  std::string uri = "file:";
  for (const char c : path) {
    if (c == '%' || c == '?' || c == '#') {
      char escaped[4];
      std::snprintf(escaped, sizeof escaped, "%%%02X", static_cast<unsigned char>(c));
      uri += escaped;
    } else {
      uri += c;
    }
  }
  return uri + "?" + std::string(query);
}

}  // namespace

StorePaths store_paths(const std::string& data_dir) {
  StorePaths paths;
  paths.data_dir = data_dir;
  paths.store = data_dir + "/" + std::string(STORE_FOLDER) + "/" + std::string(APP_SCHEME) + "_" +
                std::string(STORE_HOST) + "_0.localstorage";
  paths.copies = data_dir + "/saved-documents";
  paths.aside = data_dir + "/damaged";
  return paths;
}

std::vector<std::string> store_files(const StorePaths& paths) {
  return {paths.store, paths.store + "-wal", paths.store + "-shm"};
}

Inspection inspect_store(const StorePaths& paths, std::string_view key) {
  if (!exists(paths.store)) return {Inspection::Health::Missing, {}, "no database", {}};
  // A snapshot, so that SQLite replays the log the web view left behind without writing the user's
  // files, so that a damaged database is never touched, and so that nothing the web view does to
  // its files meanwhile can disturb the check (a file mapped into memory must not shrink).
  const std::lock_guard hold(snapshot_lock);
  const std::string snapshot = paths.data_dir + "/" + std::string(SNAPSHOT_FOLDER);
  std::error_code ignored;
  fs::remove_all(snapshot, ignored);
  if (auto failure = make_folder(snapshot)) return unread(std::move(*failure));
  const std::string copy = snapshot + "/store";
  CopyResult copied = copy_into_snapshot(paths.store, copy);
  // The log may have been checkpointed and removed since: then the database alone is whole.
  if (!copied.read_error && !copied.write_failure && exists(paths.store + "-wal")) {
    copied = copy_into_snapshot(paths.store + "-wal", copy + "-wal");
    if (copied.read_error == ENOENT) copied.read_error = 0;
  }
  Inspection result;
  if (copied.write_failure) {
    result = unread(std::move(*copied.write_failure));
  } else if (copied.read_error) {
    result = damaged(std::string("cannot read the store: ") + std::strerror(copied.read_error));
  } else {
    result = inspect_database(sqlite_uri(copy, "mode=rw"), key);
  }
  fs::remove_all(snapshot, ignored);
  return result;
}

StoreStamp store_stamp(const StorePaths& paths) {
  StoreStamp stamp;
  const std::string files[] = {paths.store, paths.store + "-wal"};
  for (std::size_t i = 0; i < stamp.files.size(); ++i) {
    struct stat st {};
    if (stat(files[i].c_str(), &st) != 0) continue;
    stamp.files[i] = {true, static_cast<std::uint64_t>(st.st_ino), static_cast<std::int64_t>(st.st_size),
                      static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
  }
  return stamp;
}

}  // namespace quarn

#include "app/storage_guard.hpp"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>

#include "app/json_check.hpp"
#include "app/navigation_policy.hpp"

namespace quarn {
namespace {

namespace fs = std::filesystem;

// The web view names an origin's database after its scheme, host and port (0 for none).
constexpr std::string_view STORE_FOLDER = "localstorage";
constexpr std::string_view STORE_HOST = "localhost";
constexpr std::string_view SNAPSHOT_FOLDER = "store-check.tmp";

bool exists(const std::string& path) {
  struct stat st {};
  return lstat(path.c_str(), &st) == 0;
}

std::uint64_t file_size(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) ? static_cast<std::uint64_t>(st.st_size) : 0;
}

std::optional<std::string> read_file(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::string text;
  struct stat st {};
  if (fstat(fd, &st) == 0 && st.st_size > 0) text.reserve(static_cast<std::size_t>(st.st_size));
  char buffer[1 << 16];
  for (;;) {
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      close(fd);
      return std::nullopt;
    }
    if (n == 0) break;
    text.append(buffer, static_cast<std::size_t>(n));
  }
  close(fd);
  return text;
}

std::string errno_text(const std::string& what, int error) { return what + ": " + std::strerror(error); }

// Writes the whole text and flushes it to the disk; the file is created with the user's rights only.
std::optional<std::string> write_flushed(const std::string& path, std::string_view text) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return errno_text("cannot create " + path, errno);
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      const int error = n < 0 ? errno : ENOSPC;
      close(fd);
      unlink(path.c_str());
      return errno_text("cannot write " + path, error);
    }
    done += static_cast<std::size_t>(n);
  }
  if (fsync(fd) != 0) {
    const int error = errno;
    close(fd);
    unlink(path.c_str());
    return errno_text("cannot flush " + path, error);
  }
  close(fd);
  return std::nullopt;
}

// A rename is only lasting once the folder that holds the name is on the disk too.
void flush_folder(const std::string& folder) {
  const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  fsync(fd);
  close(fd);
}

void set_time(const std::string& path, std::time_t when) {
  const timespec times[2] = {{when, 0}, {when, 0}};
  utimensat(AT_FDCWD, path.c_str(), times, 0);
}

std::optional<std::time_t> modified(const std::string& path) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) return std::nullopt;
  return st.st_mtime;
}

std::string copy_name(const StorePaths& paths, int generation) {
  return paths.copies + (generation == 0 ? "/document.json" : "/document-" + std::to_string(generation) + ".json");
}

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

Inspection damaged(std::string detail) { return {Inspection::Health::Damaged, {}, std::move(detail)}; }

// `file` is an SQLite URI ("file:..."), so that it can say how to open the database.
Inspection inspect_database(const std::string& file, int mode, std::string_view key) {
  sqlite3* raw = nullptr;
  const int opened = sqlite3_open_v2(file.c_str(), &raw, mode | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_URI, nullptr);
  Db db(raw);
  if (opened != SQLITE_OK) return damaged(std::string("cannot open: ") + sqlite3_errstr(opened));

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
    return {Inspection::Health::NoDocument, {}, std::string("no item table: ") + sqlite3_errmsg(db.get())};
  Statement read(read_raw);
  sqlite3_bind_text(read.get(), 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
  step = sqlite3_step(read.get());
  if (step == SQLITE_DONE) return {Inspection::Health::NoDocument, {}, "no document"};
  if (step != SQLITE_ROW) return damaged(std::string("cannot read the document: ") + sqlite3_errmsg(db.get()));

  std::optional<std::string> text;
  if (sqlite3_column_type(read.get(), 0) == SQLITE_TEXT) {
    const auto* chars = reinterpret_cast<const char*>(sqlite3_column_text(read.get(), 0));
    text.emplace(chars ? chars : "", static_cast<std::size_t>(sqlite3_column_bytes(read.get(), 0)));
  } else {
    const auto* bytes = static_cast<const unsigned char*>(sqlite3_column_blob(read.get(), 0));
    text = utf16le_to_utf8(bytes, static_cast<std::size_t>(sqlite3_column_bytes(read.get(), 0)));
  }
  if (!text) return {Inspection::Health::BadText, {}, "the document is no well-formed UTF-16 text"};
  if (text->empty()) return {Inspection::Health::NoDocument, {}, "an empty document"};
  if (!is_json(*text)) return {Inspection::Health::BadText, std::move(*text), "the document is no valid JSON"};
  return {Inspection::Health::Sound, std::move(*text), {}};
}

std::string local_time(std::time_t when, const char* format) {
  std::tm local{};
  localtime_r(&when, &local);
  char text[40];
  std::strftime(text, sizeof text, format, &local);
  return text;
}

std::string stamp(std::time_t when) { return local_time(when, "%Y-%m-%d_%H-%M-%S"); }

// A new folder below `parent` named after the time; never one that already holds something.
std::optional<std::string> new_aside_folder(const std::string& parent, std::time_t now) {
  if (mkdir(parent.c_str(), 0700) != 0 && errno != EEXIST) return std::nullopt;
  const std::string base = parent + "/" + stamp(now);
  for (int n = 0; n < 100; ++n) {
    const std::string folder = n == 0 ? base : base + "-" + std::to_string(n);
    if (mkdir(folder.c_str(), 0700) == 0) return folder;
    if (errno != EEXIST) return std::nullopt;
  }
  return std::nullopt;
}

std::string format_bytes(std::uint64_t bytes) {
  char text[32];
  if (bytes < (1ull << 20)) {
    std::snprintf(text, sizeof text, "%llu KB", static_cast<unsigned long long>((bytes + 1023) / 1024));
  } else {
    const unsigned long long tenths = (bytes * 10 + (1ull << 19)) >> 20;
    std::snprintf(text, sizeof text, "%llu,%llu MB", tenths / 10, tenths % 10);
  }
  return text;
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

RoomCheck check_room(const StorePaths& paths) {
  RoomCheck check;
  const auto refuse = [&check](const std::string& path, int error) {
    check.status = RoomCheck::Status::ReadOnly;
    check.path = path;
    check.error = error;
    return check;
  };
  struct statvfs info {};
  if (statvfs(paths.data_dir.c_str(), &info) != 0) return refuse(paths.data_dir, errno);
  if (info.f_flag & ST_RDONLY) return refuse(paths.data_dir, EROFS);

  const std::string store_folder = fs::path(paths.store).parent_path().string();
  for (const auto& folder : {paths.data_dir, store_folder})
    if (exists(folder) && access(folder.c_str(), W_OK | X_OK) != 0) return refuse(folder, errno);
  std::uint64_t size = 0;
  for (const auto& file : store_files(paths)) {
    if (!exists(file)) continue;
    if (access(file.c_str(), R_OK | W_OK) != 0) return refuse(file, errno);
    size += file_size(file);
  }

  check.free = static_cast<std::uint64_t>(info.f_bavail) * info.f_frsize;
  check.needed = std::max(MIN_FREE, STORE_SIZE_FACTOR * size);
  const bool no_inodes = info.f_files > 0 && info.f_favail == 0;
  if (check.free < check.needed || no_inodes) check.status = RoomCheck::Status::Full;
  return check;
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

Inspection inspect_store(const StorePaths& paths, std::string_view key) {
  if (!exists(paths.store)) return {Inspection::Health::Missing, {}, "no database"};
  // Without a write-ahead log the file alone is the whole database: read it as it lies, with no
  // lock, no index file and no write. (A store the web view closed normally has none.)
  if (!exists(paths.store + "-wal"))
    return inspect_database(sqlite_uri(paths.store, "mode=ro&immutable=1"), SQLITE_OPEN_READONLY, key);
  // A snapshot, so that SQLite replays the log the web view left behind without writing the user's
  // files, and so that a damaged database is never touched.
  const std::string snapshot = paths.data_dir + "/" + std::string(SNAPSHOT_FOLDER);
  std::error_code ignored;
  fs::remove_all(snapshot, ignored);
  if (mkdir(snapshot.c_str(), 0700) != 0) return damaged(errno_text("cannot make " + snapshot, errno));
  const std::string copy = snapshot + "/store";
  std::error_code error;
  fs::copy_file(paths.store, copy, error);
  if (!error && exists(paths.store + "-wal")) fs::copy_file(paths.store + "-wal", copy + "-wal", error);
  Inspection result = error ? Inspection{Inspection::Health::Damaged, {}, "cannot copy the store: " + error.message()}
                            : inspect_database(sqlite_uri(copy, "mode=rw"), SQLITE_OPEN_READWRITE, key);
  fs::remove_all(snapshot, ignored);
  return result;
}

std::optional<Copy> newest_good_copy(const StorePaths& paths) {
  for (int generation = 0; generation < COPY_GENERATIONS; ++generation) {
    const std::string path = copy_name(paths, generation);
    auto text = read_file(path);
    if (!text || text->empty() || !is_json(*text)) continue;
    return Copy{path, std::move(*text), modified(path).value_or(0)};
  }
  return std::nullopt;
}

std::optional<std::string> keep_copy(const StorePaths& paths, std::string_view text, std::time_t now) {
  if (mkdir(paths.copies.c_str(), 0700) != 0 && errno != EEXIST)
    return errno_text("cannot make " + paths.copies, errno);
  const std::string newest = copy_name(paths, 0);
  if (const auto known = file_size(newest) == text.size() ? read_file(newest) : std::nullopt; known && *known == text) {
    set_time(newest, now);
    return std::nullopt;
  }
  const std::string temporary = newest + ".tmp";
  if (auto error = write_flushed(temporary, text)) return error;
  // Older generations first: whatever happens in between, the newest good text is in some file.
  for (int generation = COPY_GENERATIONS - 1; generation > 0; --generation) {
    const std::string from = copy_name(paths, generation - 1);
    if (exists(from)) rename(from.c_str(), copy_name(paths, generation).c_str());
  }
  if (rename(temporary.c_str(), newest.c_str()) != 0) {
    const int error = errno;
    unlink(temporary.c_str());
    return errno_text("cannot rename " + temporary, error);
  }
  set_time(newest, now);
  flush_folder(paths.copies);
  return std::nullopt;
}

StartReport guard_store(const StorePaths& paths, std::time_t now, std::string_view key) {
  using Health = Inspection::Health;
  StartReport report;
  report.found = inspect_store(paths, key);
  const Health health = report.found.health;
  if (health == Health::Sound) return report;

  auto copy = newest_good_copy(paths);
  const bool damaged_store = health == Health::Damaged;
  const bool bad_text = health == Health::BadText;
  // A store that is missing or holds no document, and no copy: a new user, nothing to do.
  if (!copy && !damaged_store && !bad_text) return report;

  std::vector<std::string> to_move;
  if (damaged_store || health == Health::Missing) {
    // A log without its database would be replayed into the new one; it goes with the rest.
    for (const auto& file : store_files(paths))
      if (exists(file)) to_move.push_back(file);
  }
  if (bad_text || !to_move.empty()) {
    const auto folder = new_aside_folder(paths.aside, now);
    if (!folder) {
      report.problem = errno_text("cannot make a folder below " + paths.aside, errno);
      // Without a place for them the damaged files stay where they are, and so does the copy: the
      // web view would otherwise delete a damaged store, and a restored text would overwrite it.
      return report;
    }
    report.aside = *folder;
    if (bad_text) {
      if (auto error = write_flushed(*folder + "/" + std::string(key) + ".json", report.found.text)) {
        report.problem = std::move(error);
        return report;
      }
    }
    for (const auto& file : to_move) {
      const std::string target = *folder + "/" + fs::path(file).filename().string();
      if (rename(file.c_str(), target.c_str()) != 0) {
        report.problem = errno_text("cannot move " + file, errno);
        return report;
      }
    }
    flush_folder(*folder);
    flush_folder(fs::path(paths.store).parent_path().string());
  }
  report.restored = std::move(copy);
  return report;
}

std::string restore_script(std::string_view key, std::string_view text) {
  const nlohmann::json key_literal = std::string(key);
  const nlohmann::json text_literal = std::string(text);
  // Replaced characters only where the text is not UTF-8, which a copy never holds.
  const auto literal = [](const nlohmann::json& value) {
    return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  };
  return "(function () { try { localStorage.setItem(" + literal(key_literal) + ", " + literal(text_literal) +
         "); } catch (e) {} })();";
}

std::string german_date_time(std::time_t when) { return local_time(when, "%d.%m.%Y, %H:%M Uhr"); }

std::optional<std::string> start_notice(const StartReport& report) {
  using Health = Inspection::Health;
  const Health health = report.found.health;
  std::string what;
  switch (health) {
    case Health::Missing: what = "Der Datenspeicher fehlte."; break;
    case Health::NoDocument: what = "Im Datenspeicher fehlten deine Daten."; break;
    case Health::Damaged: what = "Der Datenspeicher war beschädigt."; break;
    case Health::BadText: what = "Deine gespeicherten Daten waren beschädigt."; break;
    case Health::Sound: return std::nullopt;
  }
  if (report.restored) {
    what += " Quarn Fit hat deine Daten vom " + german_date_time(report.restored->taken) +
            " aus seiner Sicherungskopie wiederhergestellt.";
  } else if (health == Health::Damaged || health == Health::BadText) {
    if (report.aside.empty()) return what + " Er wurde nicht verändert.";
    what += " Es gab keine Sicherungskopie, deshalb beginnt Quarn Fit neu.";
  } else {
    return std::nullopt;
  }
  if (!report.aside.empty()) what += " Das Beschädigte liegt unverändert in " + report.aside + ".";
  return what;
}

std::string room_refusal_title(const RoomCheck& check) {
  return check.status == RoomCheck::Status::Full ? "Zu wenig Speicherplatz" : "Datenordner nicht beschreibbar";
}

std::string room_refusal_text(const StorePaths& paths, const RoomCheck& check) {
  std::string text;
  if (check.status == RoomCheck::Status::Full) {
    text = "Quarn Fit kann nicht starten: Auf dem Laufwerk mit deinen Daten sind nur noch " + format_bytes(check.free) +
           " frei, nötig sind mindestens " + format_bytes(check.needed) + ".";
  } else {
    text = "Quarn Fit kann nicht starten: Es darf nicht in " + check.path + " schreiben.";
  }
  return text + " Deine Daten wurden nicht verändert. " +
         (check.status == RoomCheck::Status::Full ? "Schaffe Platz und starte Quarn Fit dann erneut."
                                                  : "Gib Quarn Fit dort Schreibrechte und starte es dann erneut.") +
         "\n\nDatenordner: " + paths.data_dir;
}

std::string room_notice(const RoomCheck& check) {
  const std::string why =
      check.status == RoomCheck::Status::Full ? "Der Speicherplatz ist voll" : "Der Datenordner ist schreibgeschützt";
  return why + ": Deine Änderungen können gerade nicht gespeichert werden. " +
         (check.status == RoomCheck::Status::Full ? "Schaffe Platz" : "Gib Quarn Fit wieder Schreibrechte") +
         ", bevor du Quarn Fit schließt, sonst gehen sie verloren.";
}

std::string room_log(const StorePaths& paths, const RoomCheck& check) {
  if (check.status == RoomCheck::Status::Full)
    return "not enough room for the data folder " + paths.data_dir + ": " + std::to_string(check.free) +
           " bytes free, " + std::to_string(check.needed) + " needed";
  return errno_text("cannot write " + check.path, check.error);
}

}  // namespace quarn

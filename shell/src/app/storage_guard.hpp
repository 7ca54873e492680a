// Keeps the user's data safe from what the machine does to the web view's store: a full disk, a
// file or folder that cannot be written, a damaged database or document text.
//
// The web view keeps the page's local storage in an SQLite database in the data folder and writes a
// change about half a second after the page makes it, where the page cannot see it fail; a store
// it cannot open it treats as empty and deletes. So before the web view opens the store, the
// program checks it, keeps a copy of the last good document as a file of its own, and puts that
// copy back when the store is gone or damaged. Damaged files are moved aside, never deleted. While
// running it checks that writes can still succeed.
//
// No GTK here: everything works on paths and is tested headless.
#pragma once

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quarn {

// The key under which the page stores its state document.
inline constexpr std::string_view STORE_KEY = "quarnfit.v2";

struct StorePaths {
  std::string data_dir;  // the web view's data folder
  std::string store;     // its local storage database of the application origin
  std::string copies;    // the last good copies of the document, newest first
  std::string aside;     // damaged files, one folder per time they were found
};

// Where the web view keeps the application origin's local storage below `data_dir`.
StorePaths store_paths(const std::string& data_dir);

// The store's companions: SQLite's write-ahead log and its index.
std::vector<std::string> store_files(const StorePaths& paths);

// Whether the web view's writes can succeed.
struct RoomCheck {
  enum class Status { Ok, Full, ReadOnly };
  Status status = Status::Ok;
  std::string path;          // what cannot be written (ReadOnly)
  int error = 0;             // errno of that (ReadOnly)
  std::uint64_t free = 0;    // bytes the user may still write there
  std::uint64_t needed = 0;  // bytes asked for: a few MiB, and several times the store's size

  bool ok() const { return status == Status::Ok; }
};

inline constexpr std::uint64_t MIN_FREE = 8ull << 20;
inline constexpr std::uint64_t STORE_SIZE_FACTOR = 4;

RoomCheck check_room(const StorePaths& paths);

// What the store holds.
struct Inspection {
  enum class Health {
    Missing,     // no database file
    NoDocument,  // a sound database without the document (or with an empty text)
    Sound,       // a sound database whose document is valid JSON
    BadText,     // a sound database whose document is not valid JSON
    Damaged,     // a database SQLite cannot open or whose check fails
  };
  Health health = Health::Missing;
  std::string text;    // the document's text (Sound, BadText)
  std::string detail;  // why it is not sound, for the log
};

// Reads the store without changing it: a snapshot of the database and its log is opened and
// checked, so that a log the web view left behind is replayed there, not in the user's files.
// The snapshot lives in the data folder, which must have room for it (see check_room).
Inspection inspect_store(const StorePaths& paths, std::string_view key = STORE_KEY);

// A copy of a good document.
struct Copy {
  std::string path;
  std::string text;
  std::time_t taken = 0;  // when it was last found to be the stored document
};

// The newest copy that still reads as valid JSON, if any.
std::optional<Copy> newest_good_copy(const StorePaths& paths);

// Makes `text` the newest copy, taken at `now`: unchanged text only renews the time, other text is
// written to a temporary file, flushed and renamed, and the older copies move one generation down
// (COPY_GENERATIONS in all). Returns the error, or nothing.
inline constexpr int COPY_GENERATIONS = 3;
std::optional<std::string> keep_copy(const StorePaths& paths, std::string_view text, std::time_t now);

// What the start found and did before the web view opened the store.
struct StartReport {
  Inspection found;
  std::optional<Copy> restored;        // the copy that the page is to take instead of the store's document
  std::string aside;                   // the folder that now holds what was found damaged, if anything
  std::optional<std::string> problem;  // a step that failed (the start goes on without it)
};

// Checks the store and acts: a store that is missing, damaged or holds no readable document while
// a good copy exists is moved aside (a damaged text is kept as a file) and the copy is to be put
// back; a damaged store without a copy is moved aside too, so that the web view starts afresh
// without deleting it. A sound document is left to the caller to copy (keep_copy), which the web
// view need not wait for. Call only after check_room succeeded.
StartReport guard_store(const StorePaths& paths, std::time_t now, std::string_view key = STORE_KEY);

// A script for the application page's document start that puts `text` under `key` in local
// storage before the page reads it.
std::string restore_script(std::string_view key, std::string_view text);

// The messages the user sees, in German.
std::string german_date_time(std::time_t when);  // "12.12.2026, 09:14 Uhr"
std::optional<std::string> start_notice(const StartReport& report);
std::string room_refusal_title(const RoomCheck& check);
std::string room_refusal_text(const StorePaths& paths, const RoomCheck& check);
std::string room_notice(const RoomCheck& check);
std::string room_log(const StorePaths& paths, const RoomCheck& check);  // for standard error, in English

}  // namespace quarn

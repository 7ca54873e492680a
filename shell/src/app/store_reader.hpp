// Reading the web view's store of the page's local storage: where it lies, what it holds, and
// whether it changed. Reads only: nothing here writes the user's files.
//
// The web view keeps the page's local storage in an SQLite database in the data folder (write-ahead
// log, each value as UTF-16) and writes a change about half a second after the page makes it.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/file_steps.hpp"

namespace quarn {

// The key under which the page stores its state document.
inline constexpr std::string_view STORE_KEY = "quarnfit.v2";

struct StorePaths {
  std::string data_dir;  // the web view's data folder
  std::string store;     // its local storage database of the application origin
  std::string copies;    // the copies of good documents
  std::string aside;     // damaged files, one folder per time they were found
};

// Where the web view keeps the application origin's local storage below `data_dir`.
StorePaths store_paths(const std::string& data_dir);

// The store and its companions: SQLite's write-ahead log and its index.
std::vector<std::string> store_files(const StorePaths& paths);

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
  // The snapshot could not be made (no room, no rights): nothing is known of the store, which is
  // then reported as Damaged but must not be treated as such.
  std::optional<StepFailure> unread;
};

// Reads the store without changing it: a snapshot of the database and its log is opened and
// checked, so that a log the web view left behind is replayed there, not in the user's files.
// The snapshot lives in the data folder, which must have room for it (see check_room). Safe to
// call while the web view writes: a snapshot taken in the middle of a write may read as not sound.
Inspection inspect_store(const StorePaths& paths, std::string_view key = STORE_KEY);

// A cheap fingerprint of the store files (sizes and modification times), to see a change without
// reading the store.
struct StoreStamp {
  struct File {
    bool present = false;
    std::uint64_t inode = 0;
    std::int64_t size = 0;
    std::int64_t modified_ns = 0;
    bool operator==(const File&) const = default;
  };
  std::array<File, 2> files;  // the database and its write-ahead log; the index holds no data
  bool operator==(const StoreStamp&) const = default;
};
StoreStamp store_stamp(const StorePaths& paths);

}  // namespace quarn

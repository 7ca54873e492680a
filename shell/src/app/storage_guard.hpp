// Keeps the user's data safe from what the machine does to the web view's store: a full disk, a
// file or folder that cannot be written, a damaged database or document text.
//
// The web view writes a change about half a second after the page makes it, where the page cannot
// see it fail; a store it cannot open it treats as empty and deletes. So before the web view opens
// the store, the program checks it, keeps copies of good documents as files of its own, and puts
// the newest back when the store is gone or damaged. Damaged files are moved aside, never deleted.
// A store the guard cannot make safe is not opened at all. While running it checks that writes can
// still succeed.
//
// No GTK here: everything works on paths and is tested headless.
#pragma once

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/document_copies.hpp"
#include "app/store_reader.hpp"

namespace quarn {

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
std::string room_log(const StorePaths& paths, const RoomCheck& check);  // for standard error, in English

// What the start found and did before the web view opened the store.
struct StartReport {
  Inspection found;
  std::optional<Copy> restored;  // the copy the page is to take instead of the store's document
  std::string aside;             // folder that now holds what was damaged (store files, text, damaged copies)
  std::vector<std::string> damaged_copies;  // copies found damaged and moved aside (their new paths)
  std::optional<StepFailure> refused;       // the store could not be made safe: do not open the page
                                            // (with `aside` set when a moved file could not be moved back)
};

// Checks the store and the copies and acts: damaged copies are moved aside; a store that is
// missing, damaged or holds no readable document while a good copy exists is moved aside (a
// damaged text is kept as a file) and the newest good copy is to be put back; a damaged store
// without a copy is moved aside too, so that the web view starts afresh without deleting it. When
// any of this fails, everything it did is undone and the report says `refused`. A sound document
// is left to the caller to copy (keep_copy), which the web view need not wait for. Call only after
// check_room succeeded.
StartReport guard_store(const StorePaths& paths, std::time_t now, std::string_view key = STORE_KEY);

// A script for the application page's document start that puts `text` under `key` in local
// storage before the page reads it.
std::string restore_script(std::string_view key, std::string_view text);

}  // namespace quarn

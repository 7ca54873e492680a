// The copies of good documents that the guard keeps as files of its own in `saved-documents/`, so
// that a document outlives a damaged store and any bad day:
//   document.json             the newest copy, exactly the stored text, renewed whenever it changed
//   document-YYYY-MM-DD.json  the first document stored on that day (local date), written once, so
//                             that a reset or a new set-up on that day cannot replace it
//   document-1.json, -2.json  generations of the build before, read as copies until they age out
// Copies are removed by age only; document.json never is. Which copy holds the newest document is
// known from the names in this order, never from file times.
#pragma once

#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/store_reader.hpp"

namespace quarn {

// Days a day copy (or an old generation) is kept; document.json is kept always.
inline constexpr int COPY_DAYS = 7;

// A copy of a good document.
struct Copy {
  std::string path;
  std::string text;
  std::time_t taken = 0;  // when it was last found to be the stored document (its modification time)
};

// What the copies folder holds.
struct CopyScan {
  std::optional<Copy> newest_good;        // the good copy that holds the newest document
  std::vector<std::string> damaged;       // copies that are no document (is_document) or not the
                                          // user's own file
  std::optional<StepFailure> unreadable;  // copies that are there but cannot be read (rights, disk)
};

// Reads every copy. A folder that is not there, or something else in its place, holds no copies.
CopyScan scan_copies(const StorePaths& paths);

// Renews document.json when `text` differs (only the time when equal), writes today's day copy
// when it does not exist yet, removes copies older than COPY_DAYS by age. Nothing on success. A
// text that is no document (is_document) is not kept: nothing is written, nothing is returned, and
// `passed_over`, when given, is set.
std::optional<StepFailure> keep_copy(const StorePaths& paths, std::string_view text, std::time_t now,
                                     bool* passed_over = nullptr);

}  // namespace quarn

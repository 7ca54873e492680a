#include "app/storage_guard.hpp"

#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <future>
#include <nlohmann/json.hpp>

namespace quarn {
namespace {

std::string parent_of(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? "." : path.substr(0, slash);
}

std::string name_of(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::uint64_t file_size(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) ? static_cast<std::uint64_t>(st.st_size) : 0;
}

std::string folder_stamp(std::time_t when) {
  std::tm local{};
  localtime_r(&when, &local);
  char text[40];
  std::strftime(text, sizeof text, "%Y-%m-%d_%H-%M-%S", &local);
  return text;
}

// What this start changed, so that a step that fails can take all of it back: the user's files
// are then exactly as they were found.
class Changes {
 public:
  std::optional<StepFailure> make_aside_folder(const std::string& parent, std::time_t now) {
    if (!exists(parent)) {
      if (auto failure = make_folder(parent)) return failure;
      made_parent_ = parent;
    } else if (auto failure = make_folder(parent)) {
      return failure;  // something that is not a folder in its place
    }
    // A new folder named after the time; never one that already holds something.
    const std::string base = parent + "/" + folder_stamp(now);
    for (int n = 0; n < 100; ++n) {
      const std::string folder = n == 0 ? base : base + "-" + std::to_string(n);
      if (mkdir(folder.c_str(), 0700) == 0) {
        folder_ = folder;
        return std::nullopt;
      }
      if (errno != EEXIST) return StepFailure{StepFailure::Step::MakeFolder, folder, errno};
    }
    return StepFailure{StepFailure::Step::MakeFolder, base, EEXIST};
  }

  const std::string& folder() const { return folder_; }

  std::optional<StepFailure> write(const std::string& name, std::string_view text) {
    const std::string path = folder_ + "/" + name;
    if (auto failure = write_flushed(path, text)) return failure;
    written_.push_back(path);
    return std::nullopt;
  }

  // Moves `from` into the folder under its own name; the new path.
  std::optional<StepFailure> move(const std::string& from, std::string& moved_to) {
    moved_to = folder_ + "/" + name_of(from);
    if (auto failure = move_file(from, moved_to)) return failure;
    moves_.emplace_back(from, moved_to);
    return std::nullopt;
  }

  // Makes the moves lasting: the names in the folders they left and in the folder they reached.
  void flush() const {
    std::vector<std::string> folders{folder_, parent_of(folder_)};
    if (!made_parent_.empty()) folders.push_back(parent_of(made_parent_));
    for (const auto& [from, to] : moves_) folders.push_back(parent_of(from));
    std::sort(folders.begin(), folders.end());
    folders.erase(std::unique(folders.begin(), folders.end()), folders.end());
    for (const auto& folder : folders) flush_folder(folder);
  }

  // Whether everything is back; if not, what could not be moved back is in folder().
  bool undo() {
    bool whole = true;
    for (auto move = moves_.rbegin(); move != moves_.rend(); ++move)
      whole = rename(move->second.c_str(), move->first.c_str()) == 0 && whole;
    for (const auto& path : written_) unlink(path.c_str());
    // Only empty folders go: whatever could not be moved back stays in them, unharmed.
    if (!folder_.empty() && rmdir(folder_.c_str()) == 0) folder_.clear();
    if (!made_parent_.empty() && rmdir(made_parent_.c_str()) == 0) made_parent_.clear();
    for (const auto& [from, to] : moves_) flush_folder(parent_of(from));
    moves_.clear();
    written_.clear();
    return whole;
  }

 private:
  std::string made_parent_;
  std::string folder_;
  std::vector<std::pair<std::string, std::string>> moves_;
  std::vector<std::string> written_;
};

}  // namespace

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

  const std::string store_folder = parent_of(paths.store);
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

std::string room_log(const StorePaths& paths, const RoomCheck& check) {
  if (check.status == RoomCheck::Status::Full)
    return "not enough room for the data folder " + paths.data_dir + ": " + std::to_string(check.free) +
           " bytes free, " + std::to_string(check.needed) + " needed";
  return "cannot write " + check.path + ": " + std::strerror(check.error);
}

StartReport guard_store(const StorePaths& paths, std::time_t now, std::string_view key) {
  using Health = Inspection::Health;
  StartReport report;
  // Reading the copies takes about a third as long as reading the store, and neither touches the
  // other's files: side by side, the start waits only for the store.
  auto copies = std::async(std::launch::async, [&paths] { return scan_copies(paths); });
  report.found = inspect_store(paths, key);
  CopyScan scan = copies.get();
  if (report.found.unread) {
    report.refused = report.found.unread;
    return report;
  }
  // A copy that cannot be read may be the only good one: nothing may replace it or what it would
  // restore, until it can be read.
  if (scan.unreadable) {
    report.refused = std::move(scan.unreadable);
    return report;
  }
  const Health health = report.found.health;
  const bool damaged_store = health == Health::Damaged;
  const bool bad_text = health == Health::BadText;
  const bool restoring = health != Health::Sound && scan.newest_good;

  std::vector<std::string> to_move;
  // A log without its database would be replayed into the new one; it goes with the rest.
  if (damaged_store || (health == Health::Missing && restoring))
    for (const auto& file : store_files(paths))
      if (exists(file)) to_move.push_back(file);
  if (to_move.empty() && !bad_text && scan.damaged.empty()) {
    if (restoring) report.restored = std::move(scan.newest_good);
    return report;
  }

  Changes changes;
  const auto refuse = [&](StepFailure failure) {
    if (!changes.undo()) report.aside = changes.folder();
    report.refused = std::move(failure);
    return report;
  };
  if (auto failure = changes.make_aside_folder(paths.aside, now)) return refuse(std::move(*failure));
  if (bad_text)
    if (auto failure = changes.write(std::string(key) + ".json", report.found.text)) return refuse(std::move(*failure));
  for (const auto& file : to_move) {
    std::string moved;
    if (auto failure = changes.move(file, moved)) return refuse(std::move(*failure));
  }
  for (const auto& copy : scan.damaged) {
    std::string moved;
    if (auto failure = changes.move(copy, moved)) return refuse(std::move(*failure));
    report.damaged_copies.push_back(std::move(moved));
  }
  changes.flush();
  report.aside = changes.folder();
  if (restoring) report.restored = std::move(scan.newest_good);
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

}  // namespace quarn

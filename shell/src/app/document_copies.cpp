#include "app/document_copies.hpp"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <string>

#include "app/json_check.hpp"

namespace quarn {
namespace {

constexpr std::string_view NEWEST = "document.json";
constexpr std::string_view PREFIX = "document-";
constexpr std::string_view SUFFIX = ".json";
constexpr std::time_t DAY_SECONDS = 24 * 60 * 60;

// Days since 1970-01-01 of a civil date (proleptic Gregorian), so that a day copy's age is counted
// in calendar days whatever the clock's time of day or daylight saving.
long days_from_civil(int y, unsigned m, unsigned d) {
  y -= m <= 2;
  const long era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<long>(doe) - 719468;
}

bool is_digits(std::string_view text) {
  for (const char c : text)
    if (c < '0' || c > '9') return false;
  return !text.empty();
}

// What a name in the copies folder is.
struct CopyName {
  enum class Kind { None, Newest, Day, Generation } kind = Kind::None;
  long day = 0;  // Day: days since 1970 of its date
};

CopyName classify(std::string_view name) {
  if (name == NEWEST) return {CopyName::Kind::Newest};
  if (name.size() <= PREFIX.size() + SUFFIX.size() || name.substr(0, PREFIX.size()) != PREFIX ||
      name.substr(name.size() - SUFFIX.size()) != SUFFIX)
    return {};
  const std::string_view middle = name.substr(PREFIX.size(), name.size() - PREFIX.size() - SUFFIX.size());
  if (middle == "1" || middle == "2") return {CopyName::Kind::Generation};
  if (middle.size() == 10 && middle[4] == '-' && middle[7] == '-' && is_digits(middle.substr(0, 4)) &&
      is_digits(middle.substr(5, 2)) && is_digits(middle.substr(8, 2))) {
    const int y = std::stoi(std::string(middle.substr(0, 4)));
    const unsigned m = static_cast<unsigned>(std::stoi(std::string(middle.substr(5, 2))));
    const unsigned d = static_cast<unsigned>(std::stoi(std::string(middle.substr(8, 2))));
    if (m >= 1 && m <= 12 && d >= 1 && d <= 31) return {CopyName::Kind::Day, days_from_civil(y, m, d)};
  }
  return {};
}

std::tm local(std::time_t when) {
  std::tm out{};
  localtime_r(&when, &out);
  return out;
}

long local_day(std::time_t when) {
  const std::tm t = local(when);
  return days_from_civil(t.tm_year + 1900, static_cast<unsigned>(t.tm_mon + 1), static_cast<unsigned>(t.tm_mday));
}

std::string day_copy_name(std::time_t when) {
  const std::tm t = local(when);
  char date[16];
  std::strftime(date, sizeof date, "%Y-%m-%d", &t);
  return std::string(PREFIX) + date + std::string(SUFFIX);
}

struct DirCloser {
  void operator()(DIR* dir) const { closedir(dir); }
};

// The names of copies in the folder, or the errno of listing it.
struct Listing {
  std::vector<std::pair<std::string, CopyName>> copies;
  int error = 0;
};

Listing list_copies(const std::string& folder) {
  Listing listing;
  std::unique_ptr<DIR, DirCloser> dir(opendir(folder.c_str()));
  if (!dir) {
    listing.error = errno;
    return listing;
  }
  for (;;) {
    errno = 0;
    const dirent* entry = readdir(dir.get());
    if (!entry) {
      listing.error = errno;
      break;
    }
    const CopyName kind = classify(entry->d_name);
    if (kind.kind != CopyName::Kind::None) listing.copies.emplace_back(entry->d_name, kind);
  }
  return listing;
}

// Which of two copies holds the later document, known from their names alone: document.json
// follows every change, a day copy holds the first document of its day, and the generations of the
// build before are older than both, the first the newer. File times decide nothing here: a clock
// that ran ahead for a while leaves a copy dated later than every copy renewed after it.
bool later(const CopyName& a, std::string_view a_name, const CopyName& b, std::string_view b_name) {
  const auto tier = [](CopyName::Kind kind) {
    switch (kind) {
      case CopyName::Kind::Newest: return 3;
      case CopyName::Kind::Day: return 2;
      case CopyName::Kind::Generation: return 1;
      case CopyName::Kind::None: break;
    }
    return 0;
  };
  if (tier(a.kind) != tier(b.kind)) return tier(a.kind) > tier(b.kind);
  if (a.day != b.day) return a.day > b.day;
  // Generations by their number; a day written two ways ("02-31", "03-03") by its name, so that
  // the choice does not depend on the order of the listing.
  return a.kind == CopyName::Kind::Generation ? a_name < b_name : a_name > b_name;
}

// keep_copy once its folder is there.
std::optional<StepFailure> keep_copies(const StorePaths& paths, std::string_view text, std::time_t now) {
  const std::string newest = paths.copies + "/" + std::string(NEWEST);
  struct stat st {};
  const bool same_size = stat(newest.c_str(), &st) == 0 && static_cast<std::size_t>(st.st_size) == text.size();
  const FileRead known = same_size ? read_whole_file(newest) : FileRead{};
  if (!(known.text && *known.text == text)) {
    if (auto failure = write_in_place(newest, text)) return failure;
  }
  set_modified(newest, now);

  const std::string today = paths.copies + "/" + day_copy_name(now);
  if (!exists(today)) {
    if (auto failure = write_in_place(today, text, false)) return failure;
    set_modified(today, now);
  }

  // Only once today's copies are safe: then the oldest may go.
  const long today_day = local_day(now);
  for (const auto& [name, kind] : list_copies(paths.copies).copies) {
    const std::string path = paths.copies + "/" + name;
    bool old = false;
    if (kind.kind == CopyName::Kind::Day) {
      old = today_day - kind.day > COPY_DAYS;
    } else if (kind.kind == CopyName::Kind::Generation) {
      old = now - modified(path).value_or(now) > COPY_DAYS * DAY_SECONDS;
    }
    if (old && unlink(path.c_str()) != 0 && errno != ENOENT)
      return StepFailure{StepFailure::Step::RemoveFile, path, errno};
  }
  return std::nullopt;
}

}  // namespace

CopyScan scan_copies(const StorePaths& paths) {
  CopyScan scan;
  struct stat folder {};
  if (lstat(paths.copies.c_str(), &folder) != 0) {
    if (errno != ENOENT) scan.unreadable = StepFailure{StepFailure::Step::ReadFolder, paths.copies, errno};
    return scan;
  }
  if (!S_ISDIR(folder.st_mode)) return scan;
  const Listing listing = list_copies(paths.copies);
  if (listing.error) {
    scan.unreadable = StepFailure{StepFailure::Step::ReadFolder, paths.copies, listing.error};
    return scan;
  }
  std::string newest_name;
  CopyName newest_kind;
  for (const auto& [name, kind] : listing.copies) {
    const std::string path = paths.copies + "/" + name;
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0) continue;  // gone since the listing
    // Not the user's own regular file: nothing the program wrote, and nothing to restore from.
    if (!S_ISREG(st.st_mode) || st.st_uid != geteuid()) {
      scan.damaged.push_back(path);
      continue;
    }
    FileRead read = read_whole_file(path);
    if (!read.text) {
      if (!scan.unreadable) scan.unreadable = StepFailure{StepFailure::Step::ReadCopy, path, read.error};
      continue;
    }
    // Valid JSON that the page would not take as its document is as useless as a cut one: put
    // back, it would start the page with the setup wizard.
    if (!is_document(*read.text)) {
      scan.damaged.push_back(path);
      continue;
    }
    if (!scan.newest_good || later(kind, name, newest_kind, newest_name)) {
      scan.newest_good = Copy{path, std::move(*read.text), st.st_mtime};
      newest_name = name;
      newest_kind = kind;
    }
  }
  std::sort(scan.damaged.begin(), scan.damaged.end());
  return scan;
}

std::optional<StepFailure> keep_copy(const StorePaths& paths, std::string_view text, std::time_t now,
                                     bool* passed_over) {
  // Such a text would replace the good document.json, and become the day's copy.
  const bool document = is_document(text);
  if (passed_over) *passed_over = !document;
  if (!document) return std::nullopt;
  const bool new_folder = !exists(paths.copies);
  if (auto failure = make_folder(paths.copies)) return failure;
  auto failure = keep_copies(paths, text, now);
  // A folder made for nothing goes again: the next try makes it anew.
  if (failure && new_folder) rmdir(paths.copies.c_str());
  return failure;
}

}  // namespace quarn

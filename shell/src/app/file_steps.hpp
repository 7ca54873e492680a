// The guard's own steps on files, each done so that it lasts (flushed to the disk) and each telling
// what failed where, so that the user can be told and the start can undo what it did.
#pragma once

#include <ctime>
#include <optional>
#include <string>
#include <string_view>

namespace quarn {

// A failed step of the guard's own: what it tried on which path, and errno.
struct StepFailure {
  enum class Step {
    MakeFolder,  // a folder for copies or for damaged files
    WriteFile,   // a copy, or a damaged text kept as a file
    MoveFile,    // a damaged file moved aside
    ReadCopy,    // a copy that is there but cannot be read
    ReadFolder,  // the folder of copies that is there but cannot be listed
    RemoveFile,  // an old copy
  };
  Step step = Step::WriteFile;
  std::string path;
  int error = 0;

  std::string log() const;  // English, for standard error
  bool operator==(const StepFailure&) const = default;
};

// Whether anything (a file, folder or dangling link) has this name.
bool exists(const std::string& path);

// Makes the folder (only the user may enter it); one that is there already is fine, anything else
// in its place is not (ENOTDIR).
std::optional<StepFailure> make_folder(const std::string& path);

// The whole file, or the errno of what failed.
struct FileRead {
  std::optional<std::string> text;
  int error = 0;
};
FileRead read_whole_file(const std::string& path);

// Writes the whole text to a new file (only the user may read it) and flushes it to the disk; a
// file that was there is replaced. On failure nothing is left at `path`.
std::optional<StepFailure> write_flushed(const std::string& path, std::string_view text);

// Writes the text to a temporary file beside `path`, flushes it and renames it into place, so that
// `path` holds either the old or the new text at every moment. With `replace` false, a file that
// exists at `path` already is left as it is (and that is no failure).
std::optional<StepFailure> write_in_place(const std::string& path, std::string_view text, bool replace = true);

// Renames; never across file systems, never over an existing file.
std::optional<StepFailure> move_file(const std::string& from, const std::string& to);

// A rename is only lasting once the folder that holds the name is on the disk too.
void flush_folder(const std::string& folder);

void set_modified(const std::string& path, std::time_t when);
std::optional<std::time_t> modified(const std::string& path);

}  // namespace quarn

/*
 * Carries out the guard's file steps with POSIX calls, returning each failure as a StepFailure
 * that holds the step, the path and errno instead of throwing. A write counts only once it has
 * been flushed, and a failed write removes what it left behind. write_in_place builds on
 * write_flushed and flush_folder to replace a file by rename, so a reader sees either the old text
 * or the new one. Reads and writes refuse to follow a symbolic link at the final name.
 */
#include "app/file_steps.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace quarn {

// The step's phrase is followed by the path and the strerror text for errno, so a WriteFile
// failure on a full disk names both the file and the cause.
std::string StepFailure::log() const {
  const char* what = "";
  switch (step) {
    case Step::MakeFolder: what = "cannot make the folder "; break;
    case Step::WriteFile: what = "cannot write "; break;
    case Step::MoveFile: what = "cannot move "; break;
    case Step::ReadCopy: what = "cannot read the copy "; break;
    case Step::ReadFolder: what = "cannot list the folder "; break;
    case Step::RemoveFile: what = "cannot remove "; break;
  }
  return what + path + ": " + std::strerror(error);
}

bool exists(const std::string& path) {
  struct stat st {};
  return lstat(path.c_str(), &st) == 0;
}

std::optional<StepFailure> make_folder(const std::string& path) {
  if (mkdir(path.c_str(), 0700) == 0) return std::nullopt;
  int error = errno;
  // EEXIST also comes for a file or a link in the folder's place; stat follows links, so a link to
  // a folder is accepted, and anything else is reported as ENOTDIR.
  if (error == EEXIST) {
    struct stat st {};
    if (stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return std::nullopt;
    error = ENOTDIR;
  }
  return StepFailure{StepFailure::Step::MakeFolder, path, error};
}

FileRead read_whole_file(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return {std::nullopt, errno};
  std::string text;
  struct stat st {};
  // The size only reserves room; the loop reads until end of file, so a file that changes size
  // meanwhile is still read to its end.
  if (fstat(fd, &st) == 0 && st.st_size > 0) text.reserve(static_cast<std::size_t>(st.st_size));
  char buffer[1 << 16];
  for (;;) {
    const ssize_t n = read(fd, buffer, sizeof buffer);
    // A read interrupted by a signal is retried; any other error closes the descriptor and returns
    // errno with no text.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      const int error = errno;
      close(fd);
      return {std::nullopt, error};
    }
    if (n == 0) break;
    text.append(buffer, static_cast<std::size_t>(n));
  }
  close(fd);
  return {std::move(text), 0};
}

std::optional<StepFailure> write_flushed(const std::string& path, std::string_view text) {
  const auto failed = [&path](int error) { return StepFailure{StepFailure::Step::WriteFile, path, error}; };
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return failed(errno);
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    // A write that returns zero would loop forever, so it is treated as a full disk (ENOSPC).
    if (n <= 0) {
      const int error = n < 0 ? errno : ENOSPC;
      close(fd);
      unlink(path.c_str());
      return failed(error);
    }
    done += static_cast<std::size_t>(n);
  }
  // The text counts as written only after fsync; a failure here or at close removes the file, so
  // nothing half-written stays at the name.
  if (fsync(fd) != 0) {
    const int error = errno;
    close(fd);
    unlink(path.c_str());
    return failed(error);
  }
  if (close(fd) != 0) {
    const int error = errno;
    unlink(path.c_str());
    return failed(error);
  }
  return std::nullopt;
}

std::optional<StepFailure> write_in_place(const std::string& path, std::string_view text, bool replace) {
  // One program writes the copies at a time (a second instance does not start), so looking first
  // is enough; link() would say it at once but not every file system has it.
  if (!replace && exists(path)) return std::nullopt;
  // The temporary has a fixed name beside the target, so O_TRUNC reuses one left by an earlier
  // failed write; its failures are reported against the path the caller asked for.
  const std::string temporary = path + ".tmp";
  if (auto failure = write_flushed(temporary, text)) {
    failure->path = path;
    return failure;
  }
  if (rename(temporary.c_str(), path.c_str()) != 0) {
    const int error = errno;
    unlink(temporary.c_str());
    return StepFailure{StepFailure::Step::WriteFile, path, error};
  }
  const auto slash = path.rfind('/');
  // Flushing the folder makes the rename itself last; a failure there is not reported.
  flush_folder(slash == std::string::npos ? "." : path.substr(0, slash));
  return std::nullopt;
}

std::optional<StepFailure> move_file(const std::string& from, const std::string& to) {
  // The target is always a fresh name in a fresh folder; a link that is there already is refused.
  if (exists(to)) return StepFailure{StepFailure::Step::MoveFile, from, EEXIST};
  // rename fails with EXDEV across file systems, so a file is never copied instead.
  if (rename(from.c_str(), to.c_str()) != 0) return StepFailure{StepFailure::Step::MoveFile, from, errno};
  return std::nullopt;
}

void flush_folder(const std::string& folder) {
  const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  fsync(fd);
  close(fd);
}

void set_modified(const std::string& path, std::time_t when) {
  // Access and modification times are both set; AT_SYMLINK_NOFOLLOW changes a link itself, not its
  // target, and any failure is ignored.
  const timespec times[2] = {{when, 0}, {when, 0}};
  utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW);
}

std::optional<std::time_t> modified(const std::string& path) {
  struct stat st {};
  if (lstat(path.c_str(), &st) != 0) return std::nullopt;
  return st.st_mtime;
}

}  // namespace quarn

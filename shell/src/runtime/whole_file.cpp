#include "runtime/whole_file.hpp"

#include <fcntl.h>
#include <glib.h>
#include <glib/gstdio.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

namespace wv {
namespace {

int write_all(int fd, std::string_view bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    // A write that takes nothing and says nothing: the disk is full.
    if (n <= 0) return n < 0 ? errno : ENOSPC;
    done += static_cast<std::size_t>(n);
  }
  return 0;
}

}  // namespace

int write_whole_file(const std::string& path, std::string_view bytes) {
  std::unique_ptr<char, decltype(&g_free)> folder(g_path_get_dirname(path.c_str()), g_free);
  std::unique_ptr<char, decltype(&g_free)> name(g_path_get_basename(path.c_str()), g_free);
  // Hidden and unique, so that a file manager shows nothing half-written and no other file is hit.
  std::unique_ptr<char, decltype(&g_free)> temporary(
      g_build_filename(folder.get(), (std::string(".") + name.get() + ".XXXXXX").c_str(), nullptr), g_free);
  // The mode a new file gets anyway: the user's umask applies.
  const int fd = g_mkstemp_full(temporary.get(), O_WRONLY | O_CLOEXEC, 0666);
  if (fd < 0) return errno;
  int error = write_all(fd, bytes);
  if (!error && fsync(fd) != 0) error = errno;
  if (close(fd) != 0 && !error) error = errno;
  if (!error && rename(temporary.get(), path.c_str()) != 0) error = errno;
  if (error) {
    g_unlink(temporary.get());
    return error;
  }
  // The new name lasts only once its folder is on the disk too.
  const int dir = open(folder.get(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    fsync(dir);
    close(dir);
  }
  return 0;
}

}  // namespace wv

#include "runtime/folder_lock.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace wv {

FolderLock lock_folder(const std::string& folder) {
  FolderLock lock;
  const std::string path = folder + "/instance.lock";
  // flock, not fcntl: a POSIX record lock would vanish as soon as any part of the process closed
  // any descriptor of the same file.
  const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) {
    lock.error = "cannot open " + path + ": " + std::strerror(errno);
    return lock;
  }
  int rc;
  do rc = flock(fd, LOCK_EX | LOCK_NB);
  while (rc != 0 && errno == EINTR);
  if (rc == 0) {
    lock.status = FolderLock::Status::Held;
    lock.fd = fd;
    return lock;
  }
  const int error = errno;
  close(fd);
  lock.status = error == EWOULDBLOCK ? FolderLock::Status::Busy : FolderLock::Status::Unsupported;
  lock.error = "cannot lock " + path + ": " + std::strerror(error);
  return lock;
}

}  // namespace wv

#pragma once
// Keeps a second process away from a data folder that one process already uses: an exclusive lock
// on a file inside it. The kernel drops the lock with the process however it ends, so a crash leaves
// nothing behind that blocks the next start.
#include <string>

namespace wv {

struct FolderLock {
  enum class Status {
    Held,         // this process holds the lock now
    Busy,         // another open of the lock file holds it, as a rule another process
    Unsupported,  // the file system cannot lock files
    Failed,       // the lock file cannot be opened
  };
  Status status = Status::Failed;
  int fd = -1;        // the open lock file while held; closing it releases the lock
  std::string error;  // why, unless held
};

// Tries once, without waiting, to lock the file "instance.lock" in `folder` (created empty when
// missing; its content is never written). The descriptor is not inherited by child processes, so a
// browser or helper started later cannot keep the lock alive after this process has ended.
FolderLock lock_folder(const std::string& folder);

}  // namespace wv

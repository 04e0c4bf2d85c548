// Locks on POSIX systems: open file description locks (F_OFD_SETLK). Unlike
// the older record locks they belong to the open file, not to the process, so
// two threads of one process keep each other out as two processes do, and
// closing another descriptor of the file never drops them.
#include "core/platform/file_lock.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <cerrno>

#include "core/platform/posix/posix_file.h"

namespace ravelin::platform {

FileLock::Result FileLock::TryLock(const std::string& path, std::uint32_t byte) {
  Unlock();
  // O_NOFOLLOW: a link there is refused, never opened in its target's place;
  // O_NONBLOCK: a FIFO there is never waited on.
  File file(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW | O_NONBLOCK,
                   PermissionBits(FileAccess::kReadableByAll)));
  if (!file.is_open()) return errno == ELOOP || errno == EISDIR ? Result::kNotRegular : Result::kUnavailable;
  struct stat st {};
  if (::fstat(file.native(), &st) != 0) return Result::kUnavailable;
  if (!S_ISREG(st.st_mode)) return Result::kNotRegular;
  struct flock region {};
  region.l_type = F_WRLCK;
  region.l_whence = SEEK_SET;
  region.l_start = byte;
  region.l_len = 1;
  if (::fcntl(file.native(), F_OFD_SETLK, &region) != 0)
    return errno == EAGAIN || errno == EACCES ? Result::kBusy : Result::kUnavailable;
  file_ = std::move(file);
  return Result::kLocked;
}

void FileLock::Unlock() { file_.Close(); }  // closing the file ends its locks

}  // namespace ravelin::platform

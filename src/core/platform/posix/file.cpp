// Files on POSIX systems.
#include "core/platform/file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>

#include "core/platform/posix/posix_file.h"

namespace ravelin::platform {

// Owner-only files get 0600 and every other access 0644; the umask may still clear bits of either.
mode_t PermissionBits(FileAccess access) { return access == FileAccess::kOwnerOnly ? 0600 : 0644; }

bool File::Close() {
  // A File with no descriptor reports false, so a second Close() of the same File fails without
  // touching any descriptor.
  if (native_ == kNoFile) return false;
  // The descriptor is gone after close() whatever it returns, EINTR included:
  // it is never closed twice.
  const bool ok = ::close(native_) == 0;
  native_ = kNoFile;
  return ok;
}

File OpenRegularFileForReading(const std::string& path) {
  // O_NONBLOCK: opening a FIFO must not wait for a writer. Reads of a regular
  // file are not affected by it.
  File file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
  struct stat st {};
  // fstat() checks the file that was actually opened, not the name, so a FIFO, device or folder
  // opened in its place is closed and the caller gets a File that is not open. A link is followed
  // here.
  if (file.is_open() && (::fstat(file.native(), &st) != 0 || !S_ISREG(st.st_mode))) file.Close();
  // The hint only tunes read-ahead; its result is ignored because reads work either way.
  if (file.is_open()) ::posix_fadvise(file.native(), 0, 0, POSIX_FADV_SEQUENTIAL);
  return file;
}

PathKind KindAt(const std::string& path) {
  struct stat st {};
  // ENOTDIR means a part of the path is a file, so nothing can be at `path`. Any other failure,
  // such as EACCES, is kUnknown rather than kMissing.
  if (::lstat(path.c_str(), &st) != 0)
    return errno == ENOENT || errno == ENOTDIR ? PathKind::kMissing : PathKind::kUnknown;
  if (S_ISLNK(st.st_mode)) return PathKind::kLink;
  return S_ISREG(st.st_mode) ? PathKind::kRegular : PathKind::kOther;
}

File OpenOwnFileForReading(const std::string& path) {
  File file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW));
  struct stat st {};
  if (file.is_open() && (::fstat(file.native(), &st) != 0 || !S_ISREG(st.st_mode))) file.Close();
  return file;
}

File CreateNewFile(const std::string& path, FileAccess access) {
  // O_EXCL makes the open fail with EEXIST when anything, a link included, is at `path`. Callers
  // read errno to tell that apart from other failures.
  return File(
      ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, PermissionBits(access)));
}

File OpenForRewrite(const std::string& path, FileAccess access) {
  // O_NOFOLLOW: a link there is removed, never followed; O_NONBLOCK: a FIFO
  // there is never waited on.
  File file(::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW | O_NONBLOCK));
  struct stat st {};
  const mode_t mode = PermissionBits(access);
  // The existing file is written in place only when it is a regular file with a single name, so
  // another hard link to it never sees the new content, and when its permissions match `access` or
  // can be set to match. O_NONBLOCK is then cleared for the writes. In every other case the path
  // is removed and created anew.
  if (file.is_open() && ::fstat(file.native(), &st) == 0 && S_ISREG(st.st_mode) && st.st_nlink == 1 &&
      ((st.st_mode & 07777) == mode || ::fchmod(file.native(), mode) == 0)) {
    const int flags = ::fcntl(file.native(), F_GETFL);
    if (flags != -1 && ::fcntl(file.native(), F_SETFL, flags & ~O_NONBLOCK) == 0) return file;
  }
  file.Close();
  RemoveFile(path);
  return CreateNewFile(path, access);
}

bool TruncateFile(const File& file, std::uint64_t size) {
  return ::ftruncate(file.native(), static_cast<off_t>(size)) == 0;
}

// Stops at end of file or on an error, and retries EINTR. For example, asking for 100 bytes from a
// 40-byte file returns 40 with *failed false, so a short count alone does not mean failure.
std::size_t ReadFully(const File& file, void* buffer, std::size_t size, bool* failed) {
  auto* p = static_cast<char*>(buffer);
  std::size_t got = 0;
  bool error = false;
  while (got < size) {
    const ssize_t n = ::read(file.native(), p + got, size - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) error = true;
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  if (failed != nullptr) *failed = error;
  return got;
}

bool WriteFully(const File& file, const void* data, std::size_t size) {
  const auto* p = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t n = ::write(file.native(), p, size);
    if (n < 0 && errno == EINTR) continue;
    // A write of 0 bytes counts as failure, so the loop can never spin without progress.
    if (n <= 0) return false;
    p += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

bool Rewind(const File& file) { return ::lseek(file.native(), 0, SEEK_SET) == 0; }

bool GetFileStamp(const File& file, FileStamp& stamp) {
  struct stat st {};
  if (::fstat(file.native(), &st) != 0) return false;
  stamp.size = static_cast<std::uint64_t>(st.st_size);
  // Seconds are widened to 64 bits before scaling: 2 s and 5 ns give 2000000005.
  stamp.modified_ns = std::int64_t{st.st_mtim.tv_sec} * 1000000000 + st.st_mtim.tv_nsec;
  stamp.changed_ns = std::int64_t{st.st_ctim.tv_sec} * 1000000000 + st.st_ctim.tv_nsec;
  return true;
}

bool SameExistingFile(const std::string& a, const std::string& b) {
  struct stat sa {
  }, sb{};
  // stat() follows links, so a link and the file it points to count as the same file. A missing
  // name on either side gives false.
  return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
         sa.st_ino == sb.st_ino;
}

// A name that is already gone counts as removed.
bool RemoveFile(const std::string& path) { return ::unlink(path.c_str()) == 0 || errno == ENOENT; }

}  // namespace ravelin::platform

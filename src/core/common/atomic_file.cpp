#include "core/common/atomic_file.h"

#include <fcntl.h>
#include <unistd.h>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace ravelin {

namespace {
std::atomic<unsigned> g_sequence{0};

std::string FolderOf(const std::string& path) {
  const auto slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}
}  // namespace

AtomicFile::~AtomicFile() { Abort(); }

bool AtomicFile::Open(const std::string& target, mode_t mode) {
  Abort();
  target_ = target;
  failed_ = false;
  used_ = 0;
  if (!buffer_) buffer_ = std::make_unique<char[]>(kBufferSize);
  // The temporary name starts with a dot so that a directory listing on the
  // web server does not show it, and carries the process id and a counter so
  // that two writers never share one.
  const auto slash = target.find_last_of('/');
  const std::string folder = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
  const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
  for (int attempt = 0; attempt < 100; ++attempt) {
    char suffix[48];
    std::snprintf(suffix, sizeof suffix, ".%ld.%u.tmp", static_cast<long>(getpid()), g_sequence.fetch_add(1));
    temp_ = folder + "." + base + suffix;
    fd_ = ::open(temp_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd_ >= 0) return true;
    if (errno != EEXIST) break;
  }
  temp_.clear();
  failed_ = true;
  return false;
}

void AtomicFile::Append(const char* data, std::size_t size) {
  while (size > 0) {
    if (used_ == kBufferSize) Flush();
    const std::size_t n = std::min(size, kBufferSize - used_);
    std::memcpy(buffer_.get() + used_, data, n);
    used_ += n;
    data += n;
    size -= n;
  }
}

void AtomicFile::Flush() {
  const char* p = buffer_.get();
  std::size_t left = used_;
  used_ = 0;
  if (fd_ < 0 || failed_) {
    failed_ = true;
    return;
  }
  while (left > 0) {
    const ssize_t n = ::write(fd_, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      failed_ = true;
      return;
    }
    p += n;
    left -= static_cast<std::size_t>(n);
  }
}

bool AtomicFile::Commit(bool sync_to_disk) {
  if (fd_ < 0) return false;
  Flush();
  if (!failed_ && sync_to_disk && ::fsync(fd_) != 0) failed_ = true;
  if (::close(fd_) != 0) failed_ = true;
  fd_ = -1;
  if (!failed_ && ::rename(temp_.c_str(), target_.c_str()) != 0) failed_ = true;
  if (failed_) {
    ::unlink(temp_.c_str());
    temp_.clear();
    return false;
  }
  temp_.clear();
  if (sync_to_disk) {
    // Make the rename itself durable.
    const int dir = ::open(FolderOf(target_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
      ::fsync(dir);
      ::close(dir);
    }
  }
  return true;
}

void AtomicFile::Abort() {
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
  if (!temp_.empty()) {
    ::unlink(temp_.c_str());
    temp_.clear();
  }
  used_ = 0;
}

}  // namespace ravelin

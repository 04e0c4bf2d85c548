#include "core/common/atomic_file.h"

#include <algorithm>
#include <cstring>

namespace ravelin {

bool AtomicFile::Open(const std::string& target, FileAccess access, TargetLinks links) {
  used_ = 0;
  flushed_ = 0;
  if (!buffer_) buffer_ = std::make_unique_for_overwrite<char[]>(kBufferSize);
  failed_ = !file_.Begin(target, access, links);
  return !failed_;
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
  if (!failed_ && !(file_.file().is_open() && platform::WriteFully(file_.file(), buffer_.get(), used_)))
    failed_ = true;
  flushed_ += used_;
  used_ = 0;
}

bool AtomicFile::Commit(bool sync_to_disk) {
  if (!file_.file().is_open()) return false;
  Flush();
  if (failed_) {
    file_.Abort();
    return false;
  }
  if (!file_.Commit(sync_to_disk)) failed_ = true;
  return !failed_;
}

void AtomicFile::Abort() {
  file_.Abort();
  used_ = 0;
}

}  // namespace ravelin

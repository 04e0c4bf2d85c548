#pragma once
// A file that replaces its target only when it is complete (see
// platform::FileReplacement), written through one fixed buffer, so that a
// writer that appends many small pieces still makes few system calls. Any
// failure (disk full, folder gone, permission lost) is remembered and makes
// Commit() fail and remove the temporary file.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "core/platform/file_replacement.h"

namespace ravelin {

using platform::FileAccess;
using platform::TargetLinks;

class AtomicFile {
 public:
  static constexpr std::size_t kBufferSize = 1 << 20;

  AtomicFile() = default;
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;
  ~AtomicFile() = default;  // an uncommitted file is discarded

  // Creates the temporary file beside `target`. Returns false when it cannot
  // be created, or the target is refused (target_refused(): see
  // platform::FileReplacement).
  bool Open(const std::string& target, FileAccess access, TargetLinks links = TargetLinks::kFollow);
  bool target_refused() const { return file_.target_refused(); }

  // Appends bytes; they reach the disk when the buffer fills or at Commit().
  void Append(const char* data, std::size_t size);
  void Append(char c) {
    if (used_ == kBufferSize) Flush();
    buffer_[used_++] = c;
  }
  // Space for up to `size` bytes at the end of the buffer (size <= kBufferSize);
  // call Advance() with the number actually written into it.
  char* Reserve(std::size_t size) {
    if (kBufferSize - used_ < size) Flush();
    return buffer_.get() + used_;
  }
  void Advance(std::size_t size) { used_ += size; }

  // Writes what is buffered, optionally forces it to the disk, and renames the
  // temporary file over the target. Returns false, leaving the target
  // untouched, if any write, the sync or the rename failed.
  bool Commit(bool sync_to_disk);

  // Drops the temporary file; the target stays as it was.
  void Abort();

  bool failed() const { return failed_; }
  // The bytes appended since Open().
  std::uint64_t size() const { return flushed_ + used_; }

 private:
  void Flush();

  platform::FileReplacement file_;
  bool failed_ = false;
  std::unique_ptr<char[]> buffer_;
  std::size_t used_ = 0;
  std::uint64_t flushed_ = 0;
};

}  // namespace ravelin

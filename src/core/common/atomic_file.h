#pragma once
// A file that replaces its target only when it is complete.
//
// Everything is written to a temporary file in the target's own folder and
// renamed over the target by Commit(). Until then the previous file stays as it
// was, and a reader (a web server, a running upload) never sees a half-written
// file. Writes go through one fixed buffer, so a writer that appends many small
// pieces still makes few system calls. Any failure (disk full, folder gone,
// permission lost) is remembered and makes Commit() fail and remove the
// temporary file.
#include <sys/types.h>
#include <cstddef>
#include <memory>
#include <string>

namespace ravelin {

class AtomicFile {
 public:
  static constexpr std::size_t kBufferSize = 1 << 20;

  AtomicFile() = default;
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;
  ~AtomicFile();  // an uncommitted file is discarded

  // Creates the temporary file beside `target`, with permission bits `mode`
  // (subject to the umask). Returns false when it cannot be created.
  bool Open(const std::string& target, mode_t mode);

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

 private:
  void Flush();

  int fd_ = -1;
  bool failed_ = false;
  std::string target_;
  std::string temp_;
  std::unique_ptr<char[]> buffer_;
  std::size_t used_ = 0;
};

}  // namespace ravelin

#pragma once
// A file that replaces its target only when it is complete (see
// platform::FileReplacement), written through a fixed buffer in blocks of
// exactly kBufferSize bytes, so that a writer that appends many small pieces
// still makes few system calls, and every write but the last covers whole
// pages of the file. Any failure (disk full, folder gone, permission lost) is
// remembered and makes Commit() fail and remove the temporary file.
//
// Opened with Writing::kBeside, the blocks are written by a thread of their
// own (BlockWriter) from two buffers in turn: the caller fills one while the
// other is written.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "core/common/block_writer.h"
#include "core/platform/file_replacement.h"

namespace ravelin {

using platform::FileAccess;
using platform::PreviousFile;
using platform::TargetLinks;

class AtomicFile {
 public:
  // The bytes of every write but the last.
  static constexpr std::size_t kBufferSize = 1 << 20;
  // Room past kBufferSize for a reserved piece that straddles the end of a
  // block: reservations up to this size never cut a block short.
  static constexpr std::size_t kOverflow = 64 << 10;

  enum class Writing {
    kInline,  // in the calls that fill a block (one buffer)
    kBeside,  // on a thread of their own (two buffers)
  };

  AtomicFile() = default;
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;
  ~AtomicFile() = default;  // an uncommitted file is discarded

  // Creates the temporary file beside `target`. Returns false when it cannot
  // be created, or the target is refused (target_refused(): see
  // platform::FileReplacement).
  bool Open(const std::string& target, FileAccess access, TargetLinks links = TargetLinks::kFollow,
            Writing writing = Writing::kInline);
  bool target_refused() const { return file_.target_refused(); }

  // Appends bytes; they reach the disk when a block is full or at Commit().
  void Append(const char* data, std::size_t size);
  void Append(char c) {
    buffer()[used_++] = c;
    if (used_ >= kBufferSize) HandOver(kBufferSize);
  }
  // Space for up to `size` bytes at the end of what was appended (size <=
  // kBufferSize); call Advance() with the number actually written into it.
  char* Reserve(std::size_t size) {
    if (kBufferSize + kOverflow - used_ < size) HandOver(used_);  // a rare large piece
    return buffer() + used_;
  }
  void Advance(std::size_t size) {
    used_ += size;
    if (used_ >= kBufferSize) HandOver(kBufferSize);
  }

  // Writes what is buffered, waits for every write, optionally forces the
  // file to the disk, and gives it the target's name (`previous`: what
  // becomes of the file it replaces). Returns false, leaving the target
  // untouched, if any write, the sync or the rename failed.
  bool Commit(bool sync_to_disk, PreviousFile previous = PreviousFile::kRemove);

  // Drops the temporary file; the target stays as it was.
  void Abort();

  // The bytes appended since Open().
  std::uint64_t size() const { return flushed_ + used_; }
  // The file that is replaced (links resolved), once Open() has succeeded.
  const std::string& target() const { return file_.target(); }

 private:
  char* buffer() { return buffers_[current_].get(); }
  // Writes the first `n` bytes of the buffer and carries the rest over to the
  // start of the buffer that is filled next.
  void HandOver(std::size_t n);

  platform::FileReplacement file_;
  bool failed_ = false;
  PageBuffer buffers_[2];
  std::uint64_t tickets_[2] = {0, 0};  // the write of each buffer's last block
  int current_ = 0;
  std::size_t used_ = 0;
  std::uint64_t flushed_ = 0;
  std::unique_ptr<BlockWriter> writer_;  // after the buffers: it goes first
};

}  // namespace ravelin

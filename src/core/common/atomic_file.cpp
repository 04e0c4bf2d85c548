/*
 * Gathers appended bytes in a buffer and writes them in full blocks, either directly or through a
 * BlockWriter that alternates two buffers. Open resets the counters, and HandOver writes one block
 * and carries the remainder forward. Commit flushes what is left, then FileReplacement renames the
 * temporary file into place; Abort drops it instead.
 */
#include "core/common/atomic_file.h"

#include <algorithm>
#include <cstring>

namespace ravelin {

bool AtomicFile::Open(const std::string& target, FileAccess access, TargetLinks links, Writing writing) {
  writer_.reset();
  used_ = 0;
  flushed_ = 0;
  current_ = 0;
  tickets_[0] = tickets_[1] = 0;
  const int buffers = writing == Writing::kBeside ? 2 : 1;
  for (int i = 0; i < buffers; ++i)
    if (!buffers_[i]) buffers_[i] = PageBuffer(kBufferSize + kOverflow);
  failed_ = !file_.Begin(target, access, links);
  if (!failed_ && writing == Writing::kBeside) writer_ = std::make_unique<BlockWriter>(file_.file());
  return !failed_;
}

void AtomicFile::Append(const char* data, std::size_t size) {
  while (size > 0) {
    const std::size_t n = std::min(size, kBufferSize - used_);
    std::memcpy(buffer() + used_, data, n);
    data += n;
    size -= n;
    Advance(n);
  }
}

void AtomicFile::HandOver(std::size_t n) {
  char* const full = buffer();
  const std::size_t rest = used_ - n;
  if (writer_) {
    tickets_[current_] = writer_->Write(full, n);
    // After switching, the code waits for the new buffer's earlier block, so the buffer is not
    // overwritten while that block is still being written; then the remainder is copied to its
    // start.
    current_ ^= 1;
    writer_->WaitFor(tickets_[current_]);
    std::memcpy(buffer(), full + n, rest);
  } else {
    if (!failed_ && !(file_.file().is_open() && platform::WriteFully(file_.file(), full, n))) failed_ = true;
    std::memmove(full, full + n, rest);
  }
  flushed_ += n;
  used_ = rest;
}

bool AtomicFile::Commit(bool sync_to_disk, PreviousFile previous) {
  if (!file_.file().is_open()) return false;
  if (used_ > 0) HandOver(used_);
  if (writer_) {
    if (!writer_->Finish()) failed_ = true;
    writer_.reset();
  }
  if (failed_) {
    file_.Abort();
    return false;
  }
  if (!file_.Commit(sync_to_disk, previous)) failed_ = true;
  return !failed_;
}

void AtomicFile::Abort() {
  writer_.reset();
  file_.Abort();
  used_ = 0;
}

}  // namespace ravelin

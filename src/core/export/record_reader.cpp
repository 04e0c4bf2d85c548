#include "core/export/record_reader.h"

#include <cstring>

namespace ravelin {

RecordReader::RecordReader(const platform::File& source, const platform::File* copy)
    : source_(source), copy_(copy) {
  for (auto& b : buffers_) {
    b = PageBuffer(kCarryRoom + kBlockBytes + kSlackRoom);
    // The slack is only ever loaded, never used, but it holds defined bytes.
    std::memset(b.get() + kCarryRoom + kBlockBytes, 0, kSlackRoom);
  }
  thread_ = std::thread([this] { Read(); });
}

RecordReader::~RecordReader() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  thread_.join();
}

// The reading thread: fills the buffers in turn, each once the caller has
// given it back, and writes each block to the copy after reading it. After a
// failed write the copy is not written any further; the reading goes on, so
// that the records and the check of the whole read stay as they are.
void RecordReader::Read() {
  for (int i = 0;; i ^= 1) {
    {
      std::unique_lock lock(mutex_);
      changed_.wait(lock, [&] { return stopping_ || !blocks_[i].ready; });
      if (stopping_) return;
    }
    bool failed = false;
    const std::size_t n = platform::ReadFully(source_, BlockStart(i), kBlockBytes, &failed);
    const bool last = n < kBlockBytes;
    {
      std::lock_guard lock(mutex_);
      blocks_[i] = {true, n, last};
      if (failed) read_failed_ = true;
    }
    changed_.notify_all();
    bool skip_copy;
    {
      std::lock_guard lock(mutex_);
      skip_copy = copy_ == nullptr || copy_failed_ || n == 0;
    }
    if (!skip_copy && !platform::WriteFully(*copy_, BlockStart(i), n)) {
      std::lock_guard lock(mutex_);
      copy_failed_ = true;
    }
    if (last) {
      // The caller learns that the copy is complete from this.
      std::lock_guard lock(mutex_);
      stopping_ = true;
      changed_.notify_all();
      return;
    }
  }
}

// Gives the current buffer back and takes the next block, with the partial
// record the last one ended with carried to its front.
bool RecordReader::Fill() {
  if (at_end_) {
    pos_ = filled_;
    return false;
  }
  // Whole records not taken (Finish() skips them) are not carried.
  const std::size_t carry = static_cast<std::size_t>(end_ - filled_);
  const unsigned char* const carried = filled_;
  const int next = current_ ^ 1;
  unsigned char* const block = BlockStart(next);
  // The carry room is never touched by the reading thread.
  if (carry > 0) std::memcpy(block - carry, carried, carry);
  Block b;
  {
    std::unique_lock lock(mutex_);
    if (taking_) blocks_[current_].ready = false;
    changed_.notify_all();
    changed_.wait(lock, [&] { return blocks_[next].ready; });
    b = blocks_[next];
  }
  current_ = next;
  taking_ = true;
  bytes_read_ += b.size;
  at_end_ = b.last;
  pos_ = block - carry;
  end_ = block + b.size;
  filled_ = pos_ + (carry + b.size) / kRecordSize * kRecordSize;
  return pos_ != filled_;
}

bool RecordReader::Finish() {
  while (!at_end_) {
    pos_ = filled_;  // the records left are not wanted
    Fill();
  }
  std::unique_lock lock(mutex_);
  if (taking_) blocks_[current_].ready = false;
  taking_ = false;
  changed_.notify_all();
  // The reading thread ends after writing the last block to the copy.
  changed_.wait(lock, [&] { return stopping_; });
  return !read_failed_ && !copy_failed_;
}

}  // namespace ravelin

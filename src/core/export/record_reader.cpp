#include "core/export/record_reader.h"

#include <cstring>

namespace ravelin {

RecordReader::RecordReader(const platform::File& source, const platform::File* copy) : source_(source) {
  for (auto& b : buffers_) {
    b = PageBuffer(kCarryRoom + kBlockBytes + kSlackRoom);
    // The slack is only ever loaded, never used, but it holds defined bytes.
    std::memset(b.get() + kCarryRoom + kBlockBytes, 0, kSlackRoom);
  }
  if (copy != nullptr) copier_ = std::make_unique<BlockWriter>(*copy);
}

RecordReader::~RecordReader() = default;  // the copier finishes what it was given

// Reads the next block into the other buffer, behind the partial record the
// last block ended with. A short read (the end of the file, or a failed read)
// ends the sequence; a partial record left then is dropped (it still goes to
// the copy).
bool RecordReader::Fill() {
  if (at_end_) {
    pos_ = filled_;
    return false;
  }
  // Whole records not taken (Finish() skips them) are not carried.
  const std::size_t carry = static_cast<std::size_t>(end_ - filled_);
  const unsigned char* const carried = filled_;
  current_ ^= 1;
  unsigned char* const block = Block(current_);
  // The copy of what this buffer held before must be written first.
  if (copier_) copier_->WaitFor(copy_ticket_[current_]);
  if (carry > 0) std::memcpy(block - carry, carried, carry);
  bool failed = false;
  const std::size_t n = platform::ReadFully(source_, block, kBlockBytes, &failed);
  bytes_read_ += n;
  if (failed) read_failed_ = true;
  if (n < kBlockBytes) at_end_ = true;
  if (copier_ && n > 0) copy_ticket_[current_] = copier_->Write(block, n);
  pos_ = block - carry;
  end_ = block + n;
  filled_ = pos_ + (carry + n) / kRecordSize * kRecordSize;
  return pos_ != filled_;
}

bool RecordReader::Finish() {
  while (!at_end_) Fill();
  const bool copied = !copier_ || copier_->Finish();
  return copied && !read_failed_;
}

}  // namespace ravelin

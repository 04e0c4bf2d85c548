#include "core/export/record_reader.h"

namespace ravelin {

namespace {
constexpr std::size_t kBufferBytes = RecordReader::kRecordsPerRead * kRecordSize;
}

bool RecordReader::Open(const std::string& path) {
  file_ = platform::OpenRegularFileForReading(path);
  if (!file_.is_open()) return false;
  if (!buffer_) buffer_ = std::make_unique<unsigned char[]>(kBufferBytes);
  filled_ = pos_ = 0;
  at_end_ = false;
  return true;
}

void RecordReader::Close() { file_.Close(); }

// Refills the buffer with whole records; a read that ends inside a record
// leaves that partial record out and ends the sequence.
bool RecordReader::Fill() {
  filled_ = pos_ = 0;
  if (at_end_ || !file_.is_open()) return false;
  filled_ = platform::ReadFully(file_, buffer_.get(), kBufferBytes);
  if (filled_ < kBufferBytes) at_end_ = true;  // the end of the file, or a failed read
  filled_ -= filled_ % kRecordSize;
  return filled_ > 0;
}

const unsigned char* RecordReader::Next() {
  if (pos_ == filled_ && !Fill()) return nullptr;
  const unsigned char* rec = buffer_.get() + pos_;
  pos_ += kRecordSize;
  return rec;
}

}  // namespace ravelin

#include "core/export/record_reader.h"

#include <fcntl.h>
#include <unistd.h>
#include <cerrno>

namespace ravelin {

namespace {
constexpr std::size_t kBufferBytes = RecordReader::kRecordsPerRead * kRecordSize;
}

RecordReader::~RecordReader() { Close(); }

bool RecordReader::Open(const std::string& path) {
  Close();
  fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd_ < 0) return false;
  ::posix_fadvise(fd_, 0, 0, POSIX_FADV_SEQUENTIAL);
  if (!buffer_) buffer_ = std::make_unique<unsigned char[]>(kBufferBytes);
  filled_ = pos_ = 0;
  at_end_ = false;
  return true;
}

void RecordReader::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

// Refills the buffer with whole records; a read that ends inside a record
// leaves that partial record out and ends the sequence.
bool RecordReader::Fill() {
  filled_ = pos_ = 0;
  if (at_end_ || fd_ < 0) return false;
  while (filled_ < kBufferBytes) {
    const ssize_t n = ::read(fd_, buffer_.get() + filled_, kBufferBytes - filled_);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      at_end_ = true;
      break;
    }
    filled_ += static_cast<std::size_t>(n);
  }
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

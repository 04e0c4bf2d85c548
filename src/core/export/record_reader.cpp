#include "core/export/record_reader.h"

#include <condition_variable>
#include <mutex>
#include <thread>

namespace ravelin {

// Writes the blocks handed to it, in order, on a thread of its own. A block is
// known by its ticket (1, 2, ...); at most two are outstanding, one per buffer
// of the reader, and each stays unchanged until its ticket is done.
class RecordReader::Copier {
 public:
  explicit Copier(const platform::File& target) : target_(target), thread_([this] { Run(); }) {}
  ~Copier() {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    changed_.notify_all();
    thread_.join();
  }

  std::uint64_t Write(const unsigned char* data, std::size_t size) {
    std::lock_guard lock(mutex_);
    Block& b = queue_[queued_ % 2];
    b.data = data;
    b.size = size;
    ++queued_;
    changed_.notify_all();
    return queued_;
  }

  void WaitFor(std::uint64_t ticket) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return done_ >= ticket; });
  }

  // Waits for every block; false when a write failed.
  bool Finish() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return done_ == queued_; });
    return !failed_;
  }

 private:
  struct Block {
    const unsigned char* data = nullptr;
    std::size_t size = 0;
  };

  void Run() {
    std::unique_lock lock(mutex_);
    for (;;) {
      changed_.wait(lock, [&] { return stopping_ || done_ < queued_; });
      if (done_ == queued_) return;  // stopping, and nothing left
      const Block b = queue_[done_ % 2];
      const bool skip = failed_;  // after a failure the rest is not written
      lock.unlock();
      const bool ok = skip || platform::WriteFully(target_, b.data, b.size);
      lock.lock();
      if (!ok) failed_ = true;
      ++done_;
      changed_.notify_all();
    }
  }

  const platform::File& target_;
  std::mutex mutex_;
  std::condition_variable changed_;
  Block queue_[2];
  std::uint64_t queued_ = 0;
  std::uint64_t done_ = 0;
  bool failed_ = false;
  bool stopping_ = false;
  std::thread thread_;  // last: starts once the members above are ready
};

RecordReader::RecordReader(const platform::File& source, const platform::File* copy) : source_(source) {
  for (auto& b : buffers_) b = std::make_unique_for_overwrite<unsigned char[]>(kBlockBytes);
  if (copy != nullptr) copier_ = std::make_unique<Copier>(*copy);
}

RecordReader::~RecordReader() = default;  // the copier finishes what it was given

// Refills the next buffer with whole records; a read that ends inside a
// record leaves that partial record out (it still goes to the copy) and ends
// the sequence.
bool RecordReader::Fill() {
  filled_ = pos_ = 0;
  if (at_end_) return false;
  current_ ^= 1;
  unsigned char* const buffer = buffers_[current_].get();
  // The copy of what this buffer held before must be written first.
  if (copier_) copier_->WaitFor(copy_ticket_[current_]);
  bool failed = false;
  const std::size_t n = platform::ReadFully(source_, buffer, kBlockBytes, &failed);
  bytes_read_ += n;
  if (failed) read_failed_ = true;
  if (n < kBlockBytes) at_end_ = true;  // the end of the file, or a failed read
  if (copier_ && n > 0) copy_ticket_[current_] = copier_->Write(buffer, n);
  filled_ = n - n % kRecordSize;
  return filled_ > 0;
}

const unsigned char* RecordReader::Next() {
  if (pos_ == filled_ && !Fill()) return nullptr;
  const unsigned char* rec = buffers_[current_].get() + pos_;
  pos_ += kRecordSize;
  return rec;
}

bool RecordReader::Finish() {
  while (!at_end_) Fill();
  const bool copied = !copier_ || copier_->Finish();
  return copied && !read_failed_;
}

}  // namespace ravelin

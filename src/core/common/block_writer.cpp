/*
 * Runs one background thread that writes handed-over blocks in order from a two-slot ring. A
 * single mutex and condition variable guard every state change. Tickets count queued blocks, so
 * ticket n is done once done_ reaches n.
 */
#include "core/common/block_writer.h"

namespace ravelin {

BlockWriter::BlockWriter(const platform::File& target) : target_(target), thread_([this] { Run(); }) {}

BlockWriter::~BlockWriter() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  thread_.join();
}

std::uint64_t BlockWriter::Write(const void* data, std::size_t size) {
  std::unique_lock lock(mutex_);
  // Two outstanding blocks fill both slots, so slot queued_ % 2 becomes free only when the older
  // block is done.
  changed_.wait(lock, [&] { return queued_ - done_ < 2; });
  Block& b = queue_[queued_ % 2];
  b.data = data;
  b.size = size;
  ++queued_;
  changed_.notify_all();
  return queued_;
}

void BlockWriter::WaitFor(std::uint64_t ticket) {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [&] { return done_ >= ticket; });
}

bool BlockWriter::Finish() {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [&] { return done_ == queued_; });
  return !failed_;
}

void BlockWriter::Run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    changed_.wait(lock, [&] { return stopping_ || done_ < queued_; });
    if (done_ == queued_) return;  // stopping, and nothing left
    const Block b = queue_[done_ % 2];
    const bool skip = failed_;  // after a failure the rest is not written
    // The lock is released during the write so Write and WaitFor can proceed; the block's bytes
    // stay valid until done_ passes it.
    lock.unlock();
    const bool ok = skip || platform::WriteFully(target_, b.data, b.size);
    lock.lock();
    if (!ok) failed_ = true;
    ++done_;
    changed_.notify_all();
  }
}

}  // namespace ravelin

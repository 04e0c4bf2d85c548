#pragma once
// Writes blocks of bytes to one file on a thread of its own, in the order
// they are handed over, so that the thread that makes the bytes goes on while
// the system copies them into the file. Each block stays where it is, and
// unchanged, until its ticket is done; at most two are outstanding at a time
// (a producer with two buffers fills one while the other is written).
//
// A failed write (full disk, file size limit, input/output error) is
// remembered; the blocks after it are not written.
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>

#include "core/platform/file.h"

namespace ravelin {

// Buffers that start on a page boundary: a block written from one to a
// page-aligned place in a file copies whole pages, and the system never has
// to read a page of the file to merge part of it. The buffer is taken from
// the plain allocator, a page larger, and its start moved up to the boundary
// (aligned allocations of this size leave gaps that the allocator does not
// reuse well from one pass to the next).
inline constexpr std::size_t kPageSize = 4096;
class PageBuffer {
 public:
  PageBuffer() = default;
  explicit PageBuffer(std::size_t size) : raw_(new char[size + kPageSize - 1]) {
    const auto at = reinterpret_cast<std::uintptr_t>(raw_.get());
    start_ = raw_.get() + ((kPageSize - at % kPageSize) % kPageSize);
  }
  char* get() const { return start_; }
  explicit operator bool() const { return start_ != nullptr; }

 private:
  std::unique_ptr<char[]> raw_;
  char* start_ = nullptr;
};

class BlockWriter {
 public:
  // `target` must stay open while the writer lives.
  explicit BlockWriter(const platform::File& target);
  BlockWriter(const BlockWriter&) = delete;
  BlockWriter& operator=(const BlockWriter&) = delete;
  ~BlockWriter();  // writes what it was given, then ends

  // Hands over `size` bytes at `data`, to be written after the blocks before
  // them; waits while two are outstanding. Returns the block's ticket
  // (1, 2, ...).
  std::uint64_t Write(const void* data, std::size_t size);

  // Waits until the block with `ticket` is written (0: returns at once).
  void WaitFor(std::uint64_t ticket);

  // Waits for every block; false when a write failed.
  bool Finish();

 private:
  struct Block {
    const void* data = nullptr;
    std::size_t size = 0;
  };

  void Run();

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

}  // namespace ravelin

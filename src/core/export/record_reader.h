#pragma once
// Streams the records of an inventory file in large buffered reads.
//
// The sequence of records ends at the end of the file or at the first failed
// read; a trailing partial record is ignored. Memory is two fixed buffers,
// whatever the size of the file.
//
// The file is read on a thread of its own, one block ahead of the records the
// caller takes, in blocks of exactly kBlockBytes; a record that a block cuts
// in two is carried over to the front of the next one, so that every record
// is whole in memory and every block starts at a multiple of kBlockBytes in
// the file. Past the last record a buffer holds at least kTextScanSlack more
// bytes, which the one-pass text scans may load.
//
// The reader can also copy the file as it reads it: the reading thread writes
// every block it has read, the partial last record included, to a second
// file while the caller turns the same bytes into the export. The copy and
// the export then come from one read of the file, the caller's thread only
// formats, and every write of the copy but the last covers whole pages.
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <thread>

#include "core/common/block_writer.h"
#include "core/export/inventory_record.h"
#include "core/export/text_field.h"
#include "core/platform/file.h"

namespace ravelin {

class RecordReader {
 public:
  static constexpr std::size_t kBlockBytes = std::size_t{1} << 20;

  // Reads `source` from its current position; with `copy`, writes every byte
  // read to `copy` as well. Both files must stay open while the reader lives.
  explicit RecordReader(const platform::File& source, const platform::File* copy = nullptr);
  RecordReader(const RecordReader&) = delete;
  RecordReader& operator=(const RecordReader&) = delete;
  ~RecordReader();  // stops the reading thread where it is

  // The next whole record, or nullptr at the end. The pointer is valid until
  // the next call; at least kTextScanSlack readable bytes follow the record.
  const unsigned char* Next() {
    if (pos_ == filled_ && !Fill()) return nullptr;
    const unsigned char* rec = pos_;
    pos_ += kRecordSize;
    return rec;
  }

  // Reads the rest of the file (into the copy) and waits until the copy is
  // written. Returns false when a read or a write of the copy failed.
  bool Finish();

  // The bytes read so far (all of them once Finish() has returned).
  std::uint64_t bytes_read() const { return bytes_read_; }

 private:
  // A buffer: room for a carried-over partial record, then the block (on a
  // page boundary), then the slack of the text scans.
  static constexpr std::size_t kCarryRoom = 4096;
  static constexpr std::size_t kSlackRoom = 64;
  static_assert(kCarryRoom >= kRecordSize - 1 && kCarryRoom % kPageSize == 0);
  static_assert(kSlackRoom >= kTextScanSlack);

  // What the reading thread tells of one block it has read.
  struct Block {
    bool ready = false;  // read, and not yet given back by the caller
    std::size_t size = 0;
    bool last = false;  // a short read: the end of the file, or a failed read
  };

  void Read();  // the reading thread
  bool Fill();
  unsigned char* BlockStart(int i) {
    return reinterpret_cast<unsigned char*>(buffers_[i].get()) + kCarryRoom;
  }

  const platform::File& source_;
  const platform::File* const copy_;
  PageBuffer buffers_[2];

  // Shared with the reading thread, under mutex_.
  std::mutex mutex_;
  std::condition_variable changed_;
  Block blocks_[2];
  bool stopping_ = false;
  bool read_failed_ = false;
  bool copy_failed_ = false;

  // The caller's side.
  int current_ = 1;                        // the buffer the records come from
  bool taking_ = false;                    // the caller holds the current buffer
  bool at_end_ = false;                    // the last block has been taken
  const unsigned char* pos_ = nullptr;     // the next record
  const unsigned char* filled_ = nullptr;  // the end of the whole records
  const unsigned char* end_ = nullptr;     // the end of the bytes read
  std::uint64_t bytes_read_ = 0;

  std::thread thread_;  // last: starts once the members above are ready
};

}  // namespace ravelin

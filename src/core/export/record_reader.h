#pragma once
// Streams the records of an inventory file in large buffered reads.
//
// The sequence of records ends at the end of the file or at the first failed
// read; a trailing partial record is ignored. Memory is two fixed buffers,
// whatever the size of the file.
//
// The file is read in blocks of exactly kBlockBytes; a record that a block
// cuts in two is carried over to the front of the next one, so that every
// record is whole in memory and every block starts at a multiple of
// kBlockBytes in the file. Past the last record a buffer holds at least
// kTextScanSlack more bytes, which the one-pass text scans may load.
//
// The reader can also copy the file as it reads it: every block read, the
// partial last record included, is written to a second file on a thread of
// its own (BlockWriter), while the caller turns the same bytes into the
// export. The copy and the export then come from one read of the file, the
// writing of the copy overlaps the work on the records, and every write of
// the copy but the last covers whole pages.
#include <cstddef>
#include <cstdint>
#include <memory>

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
  ~RecordReader();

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

  std::uint64_t bytes_read() const { return bytes_read_; }

 private:
  // A buffer: room for a carried-over partial record, then the block (on a
  // page boundary), then the slack of the text scans.
  static constexpr std::size_t kCarryRoom = 4096;
  static constexpr std::size_t kSlackRoom = 64;
  static_assert(kCarryRoom >= kRecordSize - 1 && kCarryRoom % kPageSize == 0);
  static_assert(kSlackRoom >= kTextScanSlack);

  bool Fill();
  unsigned char* Block(int i) { return reinterpret_cast<unsigned char*>(buffers_[i].get()) + kCarryRoom; }

  const platform::File& source_;
  PageBuffer buffers_[2];
  std::unique_ptr<BlockWriter> copier_;    // after the buffers: it goes first
  std::uint64_t copy_ticket_[2] = {0, 0};  // the copy of each buffer's last block
  int current_ = 1;                        // the buffer the records come from
  const unsigned char* pos_ = nullptr;     // the next record
  const unsigned char* filled_ = nullptr;  // the end of the whole records
  const unsigned char* end_ = nullptr;     // the end of the bytes read
  bool at_end_ = false;
  bool read_failed_ = false;
  std::uint64_t bytes_read_ = 0;
};

}  // namespace ravelin

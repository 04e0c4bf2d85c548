#pragma once
// Streams the records of an inventory file in large buffered reads.
//
// The sequence of records ends at the end of the file or at the first failed
// read; a trailing partial record is ignored. Memory is two fixed buffers,
// whatever the size of the file.
//
// The reader can also copy the file as it reads it: every byte read, the
// partial last record included, is written to a second file on a thread of
// its own, while the caller turns the same bytes into the export. The copy
// and the export then come from one read of the file, and the writing of the
// copy overlaps the work on the records.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "core/export/inventory_record.h"
#include "core/platform/file.h"

namespace ravelin {

class RecordReader {
 public:
  static constexpr std::size_t kRecordsPerRead = 496;  // about 1 MiB
  static constexpr std::size_t kBlockBytes = kRecordsPerRead * kRecordSize;

  // Reads `source` from its current position; with `copy`, writes every byte
  // read to `copy` as well. Both files must stay open while the reader lives.
  explicit RecordReader(const platform::File& source, const platform::File* copy = nullptr);
  RecordReader(const RecordReader&) = delete;
  RecordReader& operator=(const RecordReader&) = delete;
  ~RecordReader();

  // The next whole record, or nullptr at the end. The pointer is valid until
  // the next call.
  const unsigned char* Next();

  // Reads the rest of the file (into the copy) and waits until the copy is
  // written. Returns false when a read or a write of the copy failed.
  bool Finish();

  std::uint64_t bytes_read() const { return bytes_read_; }

 private:
  class Copier;
  bool Fill();

  const platform::File& source_;
  std::unique_ptr<unsigned char[]> buffers_[2];
  std::unique_ptr<Copier> copier_;         // after the buffers: it goes first
  std::uint64_t copy_ticket_[2] = {0, 0};  // the copy of each buffer's last block
  int current_ = 1;                        // the buffer the records come from
  std::size_t filled_ = 0;
  std::size_t pos_ = 0;
  bool at_end_ = false;
  bool read_failed_ = false;
  std::uint64_t bytes_read_ = 0;
};

}  // namespace ravelin

#pragma once
// Streams the records of an inventory file in large buffered reads.
//
// The sequence of records ends at end of file or at the first failed read; a
// trailing partial record is ignored. Memory is one fixed buffer, whatever the
// size of the file.
#include <cstddef>
#include <memory>
#include <string>

#include "core/export/inventory_record.h"
#include "core/platform/file.h"

namespace ravelin {

class RecordReader {
 public:
  static constexpr std::size_t kRecordsPerRead = 496;  // about 1 MiB
  RecordReader() = default;
  RecordReader(const RecordReader&) = delete;
  RecordReader& operator=(const RecordReader&) = delete;

  // Opens the file for reading; false when it cannot be opened.
  bool Open(const std::string& path);
  // The next whole record, or nullptr at the end. The pointer is valid until
  // the next call.
  const unsigned char* Next();
  void Close();

 private:
  bool Fill();

  platform::File file_;
  std::unique_ptr<unsigned char[]> buffer_;
  std::size_t filled_ = 0;
  std::size_t pos_ = 0;
  bool at_end_ = false;
};

}  // namespace ravelin

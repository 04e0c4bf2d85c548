// The record reader (with the working copy it writes beside) and both writers
// on any inventory bytes, with any selection, format and element names. The
// input is a small header, then the inventory:
//   byte 0      bit 0: CSV instead of XML
//   bytes 1-3   the 21 exclusion flags, one bit each (1: left out)
//   byte 4      how many element names follow (at most 24)
//   each name   one byte of length (at most 31 units), then that many UTF-16LE
//               units, whatever they are (the writer checks no name)
//   the rest    the inventory file
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "core/app/paths.h"
#include "core/export/export_file.h"
#include "core/export/inventory_record.h"
#include "core/export/record_reader.h"
#include "core/log/session_log.h"
#include "core/platform/file.h"
#include "core/platform/file_replacement.h"
#include "core/settings/settings_block.h"
#include "fuzz_support.h"

using namespace ravelin;

namespace {

class Input {
 public:
  Input(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  std::uint8_t Byte() { return pos_ < size_ ? data_[pos_++] : 0; }
  std::string_view Rest() const {
    return pos_ < size_ ? std::string_view(reinterpret_cast<const char*>(data_ + pos_), size_ - pos_)
                        : std::string_view();
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t pos_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static SessionLog log;
  auto settings = std::make_unique<SettingsBlock>();
  LoadDefaultTagNames(*settings);
  Input in(data, size);
  settings->OutputFormat = (in.Byte() & 1) ? kOutputCsv : kOutputXml;
  const std::uint32_t left_out = in.Byte() | (in.Byte() << 8) | (in.Byte() << 16);
  for (int i = 0; i < kExportFieldCount; ++i)
    settings->ExcludeFlags[i] = (left_out >> i) & 1 ? kFieldLeftOut : kFieldExported;
  const int names = in.Byte() % (kTagNameCount + 1);
  for (int i = 0; i < names; ++i) {
    std::u16string name(in.Byte() % 32, u'\0');
    for (auto& unit : name) unit = static_cast<char16_t>(in.Byte() | (in.Byte() << 8));
    SetSlotText(settings->TagNames[i], name);
  }
  const std::string_view inventory = in.Rest();

  const Paths paths = PathsInDataFolder(fuzz::ScratchFolder());
  // As a pass does: the previous export, swapped out by the last commit, goes.
  platform::RemoveStaleTemporaryFiles(paths.DataFolder);
  fuzz::WriteBytes(paths.InventoryPath, inventory);
  platform::RemoveFile(paths.WorkingCopyPath);
  const platform::File source = platform::OpenRegularFileForReading(paths.InventoryPath);
  platform::File copy = platform::CreateNewFile(paths.WorkingCopyPath, platform::FileAccess::kOwnerOnly);
  RAVELIN_FUZZ_CHECK(source.is_open() && copy.is_open());

  ExportFile out;
  RAVELIN_FUZZ_CHECK(out.Begin(*settings, paths, log));
  {
    RecordReader records(source, &copy);
    out.Write(*settings, records);
    RAVELIN_FUZZ_CHECK(records.Finish());
    RAVELIN_FUZZ_CHECK(records.bytes_read() == inventory.size());
  }
  RAVELIN_FUZZ_CHECK(copy.Close());
  RAVELIN_FUZZ_CHECK(fuzz::ReadBytes(paths.WorkingCopyPath) == inventory);
  RAVELIN_FUZZ_CHECK(out.Commit(log));

  // Every whole live record is one item, and the file is what was counted.
  std::uint64_t live = 0;
  for (std::size_t at = 0; at + kRecordSize <= inventory.size(); at += kRecordSize)
    live += IsLiveRecord(reinterpret_cast<const unsigned char*>(inventory.data() + at));
  RAVELIN_FUZZ_CHECK(out.items() == live);
  const std::string file = fuzz::ReadBytes(ExportFilePath(paths.DataFolder, *settings));
  RAVELIN_FUZZ_CHECK(file.size() == out.bytes());
  if (settings->OutputFormat == kOutputXml) {
    RAVELIN_FUZZ_CHECK(
        file.starts_with("<?xml version=\"1.0\" encoding=\"WINDOWS-1252\"?>\r\n<document>\r\n"));
    RAVELIN_FUZZ_CHECK(file.ends_with("</document>"));
  } else {
    RAVELIN_FUZZ_CHECK(file.empty() == (live == 0));
    RAVELIN_FUZZ_CHECK(live == 0 || file.ends_with("\r\n"));
  }
  return 0;
}

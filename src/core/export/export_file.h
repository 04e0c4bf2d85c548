#pragma once
// The export file: its start, the writing of the records in the format the
// settings choose, and its end, with the lazy default of the upload file name
// and the failure entry of the session log.
#include <cstdint>
#include <string_view>

#include "core/app/paths.h"
#include "core/common/atomic_file.h"
#include "core/export/record_reader.h"
#include "core/log/session_log.h"
#include "core/settings/settings_block.h"

namespace ravelin {

inline constexpr std::u16string_view kCannotProduceMessage = u"Unable to produce upload file";

// The export file is read by the web server and by staff browsing the data
// folder, so it is readable by all.
inline constexpr FileAccess kExportFileAccess = FileAccess::kReadableByAll;

// True for the OutputFormat values that have a writer: XML and CSV.
inline bool HasWriter(std::int32_t output_format) {
  return output_format == kOutputXml || output_format == kOutputCsv;
}

class ExportFile {
 public:
  // Stores the default name of the settings' format (DefaultUploadFileName)
  // as the upload file name when that is empty, and starts the export file
  // DataFolder/UploadFileName; until Commit() the previous file stays as it
  // is. Returns false after logging "Unable to produce upload file". Only for
  // a format that HasWriter().
  bool Begin(SettingsBlock& settings, const Paths& paths, SessionLog& log);

  // Writes the whole file from the records `records` yields, in the format
  // Begin() was given: the XML declaration and the live items, or one CSV
  // line per live item.
  void Write(const SettingsBlock& settings, RecordReader& records);

  // Puts the complete export file in place of the previous one, which, in the
  // data folder, is left for the next pass's sweep of temporary files.
  // Returns false, after logging "Unable to produce upload file" and leaving
  // the previous file untouched, when any write or the replacement failed.
  bool Commit(SessionLog& log);

  // Drops the new file: the previous one stays.
  void Discard() { out_.Abort(); }

  // The live items written and the size of the file, once Write() is done.
  std::uint64_t items() const { return items_; }
  std::uint64_t bytes() const { return out_.size(); }

 private:
  std::int32_t format_ = kOutputXml;
  PreviousFile previous_ = PreviousFile::kRemove;  // what Commit() does with the file it replaces
  AtomicFile out_;
  std::uint64_t items_ = 0;
};

}  // namespace ravelin

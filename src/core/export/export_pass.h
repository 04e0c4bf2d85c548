#pragma once
// What the XML and CSV writers share: the start and the end of one export
// pass, with the lazy default of the upload file name and the failure entries
// of the session log.
#include <string_view>

#include "core/app/paths.h"
#include "core/common/atomic_file.h"
#include "core/export/record_reader.h"
#include "core/log/session_log.h"
#include "core/settings/settings_block.h"

namespace ravelin {

inline constexpr std::u16string_view kMissingWorkingCopyMessage = u"Unable to locate inventory copy file";
inline constexpr std::u16string_view kCannotProduceMessage = u"Unable to produce upload file";

// The export file is read by the web server and by staff browsing the data
// folder, so it is readable by all.
inline constexpr FileAccess kExportFileAccess = FileAccess::kReadableByAll;

class ExportPass {
 public:
  // Opens the working copy, stores the default name of `output_format`
  // (DefaultUploadFileName) as the upload file name when that is empty, and starts the export file in
  // DataFolder. Returns false after logging the failure; the name is stored only once the working copy has
  // been opened.
  bool Begin(SettingsBlock& settings, const Paths& paths, SessionLog& log, std::int32_t output_format);

  // Puts the complete export file in place of the previous one. Returns false,
  // after logging the failure and leaving the previous file untouched, when any
  // write or the replacement failed.
  bool Finish(SessionLog& log);

  RecordReader& records() { return records_; }
  AtomicFile& out() { return out_; }

 private:
  RecordReader records_;
  AtomicFile out_;
};

}  // namespace ravelin

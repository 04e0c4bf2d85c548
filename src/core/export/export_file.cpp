#include "core/export/export_file.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "core/export/csv_writer.h"
#include "core/export/upload_file_name.h"
#include "core/export/xml_writer.h"
#include "core/platform/file.h"
#include "core/platform/user_folders.h"

namespace ravelin {

namespace {

// True when `target` names `own` (an existing file through another name, or
// a name that resolves to the same place).
bool SameFile(const std::string& target, const std::string& own) {
  if (platform::SameExistingFile(target, own)) return true;
  std::error_code e1, e2;
  const auto a = std::filesystem::weakly_canonical(target, e1);
  const auto b = std::filesystem::weakly_canonical(own, e2);
  return !e1 && !e2 && a == b;
}

}  // namespace

bool ExportFile::Begin(SettingsBlock& settings, const Paths& paths, SessionLog& log) {
  format_ = settings.OutputFormat;
  items_ = 0;
  // The default becomes the setting itself: the configuration dialog shows it
  // from now on and it is saved with the settings at exit.
  if (SlotEmpty(settings.UploadFileName))
    SetSlotText(settings.UploadFileName, DefaultUploadFileName(settings.OutputFormat));
  const std::string target = ExportFilePath(paths.DataFolder, settings);
  // An upload file name that names the shop's inventory file or one of the
  // program's own files would replace it with the export: refused.
  bool own_file = false;
  for (const std::string* own :
       {&paths.InventoryPath, &paths.WorkingCopyPath, &paths.SettingsPath, &paths.LockPath, &paths.StatePath})
    own_file = own_file || SameFile(target, *own);
  // A link is followed (into a web server's folder, say), but only to a
  // regular file: a folder, a FIFO or a device is never replaced, and the
  // export fails as any export that cannot be written does. The blocks of the
  // file are written beside the formatting, on a thread of their own.
  if (own_file || !out_.Open(target, kExportFileAccess, TargetLinks::kFollow, AtomicFile::Writing::kBeside)) {
    log.LogEntry(kCannotProduceMessage);
    return false;
  }
  // The previous file, swapped out by Commit(), is left for the sweep at the
  // start of the next pass, which runs beside that pass's read, when it lies
  // in the data folder the sweep covers: a file named without a folder part,
  // not reached through a link. Anywhere else it is removed at once.
  const std::u16string_view name = SlotText(settings.UploadFileName);
  const bool in_data_folder =
      out_.target() == target && std::none_of(name.begin(), name.end(), [](char16_t c) {
        return c < 0x80 && platform::IsPathSeparator(static_cast<char>(c));
      });
  previous_ = in_data_folder ? PreviousFile::kLeaveForSweep : PreviousFile::kRemove;
  return true;
}

void ExportFile::Write(const SettingsBlock& settings, RecordReader& records) {
  items_ = format_ == kOutputCsv ? WriteCsv(settings, records, out_) : WriteXml(settings, records, out_);
}

bool ExportFile::Commit(SessionLog& log) {
  // No fsync: the file is rebuilt on every pass, and the rename guarantees
  // that readers see either the previous file or the complete new one.
  if (!out_.Commit(/*sync_to_disk=*/false, previous_)) {
    log.LogEntry(kCannotProduceMessage);
    return false;
  }
  return true;
}

}  // namespace ravelin

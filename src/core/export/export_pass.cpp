#include "core/export/export_pass.h"

#include "core/export/upload_file_name.h"
#include "core/platform/file.h"

namespace ravelin {

bool ExportPass::Begin(SettingsBlock& settings, const Paths& paths, SessionLog& log,
                       std::int32_t output_format) {
  if (!records_.Open(paths.WorkingCopyPath)) {
    log.LogEntry(kMissingWorkingCopyMessage);
    return false;
  }
  // The default becomes the setting itself: the configuration dialog shows it
  // from now on and it is saved with the settings at exit.
  if (SlotEmpty(settings.UploadFileName))
    SetSlotText(settings.UploadFileName, DefaultUploadFileName(output_format));
  const std::string target = ExportFilePath(paths.DataFolder, settings);
  // An upload file name that names the shop's inventory file, its working
  // copy or the settings file would replace it with the export: refused.
  const bool own_file = platform::SameExistingFile(target, paths.InventoryPath) ||
                        platform::SameExistingFile(target, paths.WorkingCopyPath) ||
                        platform::SameExistingFile(target, paths.SettingsPath);
  if (own_file || !out_.Open(target, kExportFileAccess)) {
    records_.Close();
    log.LogEntry(kCannotProduceMessage);
    return false;
  }
  return true;
}

bool ExportPass::Finish(SessionLog& log) {
  records_.Close();
  // No fsync: the file is rebuilt on every pass, and the rename guarantees
  // that readers see either the previous file or the complete new one.
  if (!out_.Commit(/*sync_to_disk=*/false)) {
    log.LogEntry(kCannotProduceMessage);
    return false;
  }
  return true;
}

}  // namespace ravelin

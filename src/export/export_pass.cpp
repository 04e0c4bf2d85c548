#include "export/export_pass.h"

namespace ravelin {

bool ExportPass::Begin(SettingsBlock& settings, const Paths& paths, SessionLog& log,
                       std::u16string_view default_name) {
  if (!records_.Open(paths.WorkingCopyPath)) {
    log.LogEntry(kMissingWorkingCopyMessage);
    return false;
  }
  // The default becomes the setting itself: the configuration dialog shows it
  // from now on and it is saved with the settings at exit.
  if (SlotEmpty(settings.UploadFileName)) SetSlotText(settings.UploadFileName, default_name);
  if (!out_.Open(ExportFilePath(paths.DataFolder, settings), kExportFileMode)) {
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

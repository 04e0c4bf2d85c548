#include "core/upload/upload_run.h"

#include "core/export/csv_writer.h"
#include "core/export/xml_writer.h"
#include "core/platform/file.h"
#include "core/upload/file_copy.h"
#include "core/upload/ftp_transfer.h"

namespace ravelin {

bool UploadRun(SettingsBlock& settings, const Paths& paths, SessionLog& log, Uploader& uploader) {
  // The check only proves that the inventory file can be opened.
  if (!platform::OpenRegularFileForReading(paths.InventoryPath).is_open()) {
    log.LogEntry(u"Unable to locate the Tillbook inventory file");
    return false;
  }

  if (settings.LocalOnly == 0) log.LogEntry(u"Upload initiated.");

  platform::RemoveFile(paths.WorkingCopyPath);  // a missing working copy is normal
  if (!CopyFileReplacing(paths.InventoryPath, paths.WorkingCopyPath)) {
    log.LogEntry(u"Unable to locate or copy the Tillbook inventory file");
    return false;
  }

  bool converted = true;  // an unknown OutputFormat converts nothing
  if (settings.OutputFormat == kOutputXml) {
    converted = ExportXml(settings, paths, log);
  } else if (settings.OutputFormat == kOutputCsv) {
    converted = ExportCsv(settings, paths, log);
  }
  if (!converted) {
    log.LogEntry(u"Unable to convert inventory file for upload");
    return false;
  }

  if (settings.LocalOnly != 0) {
    log.LogEntry(u"Local file produced.");
    return true;
  }
  // The transfer works on its own copy of the settings it needs, taken now,
  // after the writer has stored a default upload file name.
  uploader.Start(MakeTransferJob(settings, paths));
  return true;
}

}  // namespace ravelin

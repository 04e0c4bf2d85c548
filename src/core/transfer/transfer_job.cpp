// The parts of a transfer that do not depend on the FTP client underneath:
// the job taken from the settings, the abort between threads, the checks of
// the texts sent to the server, and the name of an upload's place.
#include <string>

#include "core/common/utf.h"
#include "core/export/upload_file_name.h"
#include "core/settings/connection_settings.h"
#include "core/transfer/transfer.h"

namespace ravelin {

TransferJob MakeTransferJob(const SettingsBlock& settings, const Paths& paths) {
  TransferJob job;
  job.FtpServer = SlotText(settings.FtpServer);
  job.FtpUserName = SlotText(settings.FtpUserName);
  job.FtpPassword = SlotText(settings.FtpPassword);
  job.RemoteDirectory = SlotText(settings.RemoteDirectory);
  job.UploadFileName = SlotText(settings.UploadFileName);
  job.ExportPath = ExportFilePath(paths.DataFolder, settings);
  job.Options.data_folder = paths.DataFolder;
  job.Options.content_type = ExportContentType(settings.OutputFormat);
  return job;
}

void TransferAbort::Request() {
  requested_.store(true, std::memory_order_release);
  std::lock_guard lock(mutex_);
  if (wake_ != nullptr) wake_(context_);
}

void TransferAbort::Attach(void (*wake)(void*), void* context) {
  std::lock_guard lock(mutex_);
  wake_ = wake;
  context_ = context;
}

void TransferAbort::Detach() {
  std::lock_guard lock(mutex_);
  wake_ = nullptr;
  context_ = nullptr;
}

bool HasLineBreak(std::u16string_view text) {
  return text.find_first_of(u"\r\n") != std::u16string_view::npos;
}

std::string TemporaryRemoteName(const std::string& remote_name) { return "." + remote_name + ".part"; }

std::string UploadTarget(const TransferJob& job) {
  return std::string(ProtocolValue(job.Options.connection.protocol)) + "://" + Utf16ToUtf8(job.FtpUserName) +
         "@" + Utf16ToUtf8(job.FtpServer) + " dir=" + Utf16ToUtf8(job.RemoteDirectory) +
         " name=" + Utf16ToUtf8(job.UploadFileName);
}

}  // namespace ravelin

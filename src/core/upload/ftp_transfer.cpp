#include "core/upload/ftp_transfer.h"

#include <optional>

#include <curl/curl.h>

#include "core/common/utf.h"
#include "core/platform/file.h"
#include "core/upload/ftp_outcome.h"
#include "core/upload/ftp_session.h"

namespace ravelin {

TransferJob MakeTransferJob(const SettingsBlock& settings, const Paths& paths) {
  TransferJob job;
  job.FtpServer = SlotText(settings.FtpServer);
  job.FtpUserName = SlotText(settings.FtpUserName);
  job.FtpPassword = SlotText(settings.FtpPassword);
  job.RemoteDirectory = SlotText(settings.RemoteDirectory);
  job.UploadFileName = SlotText(settings.UploadFileName);
  job.ExportPath = ExportFilePath(paths.DataFolder, settings);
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

namespace {

bool HasLineBreak(std::u16string_view text) {
  return text.find_first_of(u"\r\n") != std::u16string_view::npos;
}

// The export file, opened once when the transfer starts: a pass that replaces
// it meanwhile (by rename) leaves this transfer sending the complete older
// file. Anything but a regular file counts as missing (a FIFO is not waited
// for), and so does a name with a line break, which would end the STOR
// command early.
platform::File OpenExportFile(const TransferJob& job) {
  if (HasLineBreak(job.UploadFileName)) return {};
  return platform::OpenRegularFileForReading(job.ExportPath);
}

}  // namespace

namespace {

// The checks made before any connection; each failure has its record.
std::optional<Verdict> CheckJob(const TransferJob& job) {
  if (job.FtpServer.empty()) return Verdict{TransferOutcome::kNoServer};
  // A line break in a text sent on the control connection would end the
  // command early and let the rest of the text run as a command of its own.
  if (HasLineBreak(job.FtpUserName) || HasLineBreak(job.FtpPassword))
    return Verdict{TransferOutcome::kConnectFailed, CURLE_LOGIN_DENIED};
  return std::nullopt;
}

// The job in the protocol's texts. Without a file to send or
// with a directory that must not be sent the exchange stops after the login
// and the directory change: no STOR is sent, so the remote file is never
// replaced by an empty or partial one.
FtpRequest MakeRequest(const TransferJob& job, const platform::File& file, bool directory_withheld) {
  FtpRequest request;
  request.server = Utf16ToUtf8(job.FtpServer);
  request.user = Utf16ToUtf8(job.FtpUserName);
  request.password = Utf16ToUtf8(job.FtpPassword);
  if (!directory_withheld) request.directory = Utf16ToUtf8(job.RemoteDirectory);
  request.remote_name = Utf16ToUtf8(job.UploadFileName);
  request.options = job.Options;
  if (!directory_withheld && file.is_open()) request.local_file = &file;
  return request;
}

Verdict PreparationFailure(Preparation preparation) {
  return preparation == Preparation::kBadServer
             ? Verdict{TransferOutcome::kConnectFailed, CURLE_COULDNT_RESOLVE_HOST}
             : Verdict{TransferOutcome::kSessionFailed, CURLE_FAILED_INIT};
}

}  // namespace

TransferOutcome FtpTransfer(const TransferJob& job, SessionLog& log, const TransferTimeouts& timeouts,
                            TransferAbort* abort) {
  const auto finish = [&](const Verdict& verdict) {
    LogVerdict(log, verdict, job.RemoteDirectory);
    return verdict.outcome;
  };
  FtpSession session(timeouts, abort);
  if (!session.ready()) return finish(PreparationFailure(Preparation::kNoSession));
  if (const auto refusal = CheckJob(job)) return finish(*refusal);

  const platform::File file = OpenExportFile(job);
  const bool directory_withheld = HasLineBreak(job.RemoteDirectory);
  const FtpRequest request = MakeRequest(job, file, directory_withheld);
  if (const Preparation p = session.Prepare(request); p != Preparation::kReady)
    return finish(PreparationFailure(p));
  return finish(ClassifyOutcome(session.Run(), request.local_file != nullptr, directory_withheld));
}

}  // namespace ravelin

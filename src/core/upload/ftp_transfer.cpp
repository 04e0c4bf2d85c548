#include "core/upload/ftp_transfer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <curl/curl.h>

#include "core/common/utf.h"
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
// file. Anything but a regular file counts as missing.
class ExportFile {
 public:
  explicit ExportFile(const TransferJob& job) {
    // A name with a line break would end the STOR command early.
    if (HasLineBreak(job.UploadFileName)) return;
    fd_ = ::open(job.ExportPath.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat st {};
    if (fd_ >= 0 && (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode))) {
      ::close(fd_);
      fd_ = -1;
    }
  }
  ~ExportFile() {
    if (fd_ >= 0) ::close(fd_);
  }
  ExportFile(const ExportFile&) = delete;
  ExportFile& operator=(const ExportFile&) = delete;

  int fd() const { return fd_; }

 private:
  int fd_ = -1;
};

}  // namespace

TransferOutcome FtpTransfer(const TransferJob& job, SessionLog& log, const TransferTimeouts& timeouts,
                            TransferAbort* abort) {
  FtpSession session(timeouts, abort);
  const auto finish = [&](const Verdict& verdict) {
    LogVerdict(log, verdict, job.RemoteDirectory);
    return verdict.outcome;
  };
  if (!session.ready()) return finish({TransferOutcome::kSessionFailed, CURLE_FAILED_INIT});
  if (job.FtpServer.empty()) return finish({TransferOutcome::kNoServer});
  // A line break in a text sent on the control connection would end the
  // command early and let the rest of the text run as a command of its own.
  if (HasLineBreak(job.FtpUserName) || HasLineBreak(job.FtpPassword))
    return finish({TransferOutcome::kConnectFailed, CURLE_LOGIN_DENIED});

  const ExportFile file(job);
  const bool directory_withheld = HasLineBreak(job.RemoteDirectory);
  // Without a file to send (or with a directory that must not be sent) the
  // exchange stops after the login and the directory change: no STOR is sent,
  // so the remote file is never replaced by an empty or partial one.
  const bool store = file.fd() >= 0 && !directory_withheld;

  FtpRequest request;
  request.server = Utf16ToUtf8(job.FtpServer);
  request.user = Utf16ToUtf8(job.FtpUserName);
  request.password = Utf16ToUtf8(job.FtpPassword);
  if (!directory_withheld) request.directory = Utf16ToUtf8(job.RemoteDirectory);
  request.remote_name = Utf16ToUtf8(job.UploadFileName);
  request.options = job.Options;
  if (store) request.local_fd = file.fd();
  switch (session.Prepare(request)) {
    case Preparation::kReady:
      break;
    case Preparation::kNoSession:
      return finish({TransferOutcome::kSessionFailed, CURLE_FAILED_INIT});
    case Preparation::kBadServer:
      return finish({TransferOutcome::kConnectFailed, CURLE_COULDNT_RESOLVE_HOST});
  }
  return finish(ClassifyOutcome(session.Run(), store, directory_withheld));
}

}  // namespace ravelin

#pragma once
// The FTP transfer of one export file: connect, log in, change directory,
// store, and report the outcome in the session log.
#include <atomic>
#include <mutex>
#include <string>
#include <string_view>

#include "core/app/paths.h"
#include "core/settings/settings_block.h"
#include "core/transfer/transfer_options.h"

namespace ravelin {

class SessionLog;

// The settings and the file one transfer works on, copied when the pass
// hands the transfer over, so that edits made meanwhile never reach a
// transfer under way.
struct TransferJob {
  std::u16string FtpServer;
  std::u16string FtpUserName;
  std::u16string FtpPassword;
  std::u16string RemoteDirectory;
  std::u16string UploadFileName;
  std::string ExportPath;   // the local export file: DataFolder/UploadFileName
  TransferOptions Options;  // the defaults are the plain FTP exchange
};

TransferJob MakeTransferJob(const SettingsBlock& settings, const Paths& paths);

// True when the text holds a carriage return or a line feed: sent on the
// control connection, it would end the command early and let the rest run as
// a command of its own.
bool HasLineBreak(std::u16string_view text);

// The name a file is stored under first when it is published by rename: in
// the same folder, hidden from listings, and the same at every pass, so that
// one left behind by a refused rename is replaced by the next pass.
std::string TemporaryRemoteName(const std::string& remote_name);

// What the upload record names as the place of an upload: the same text for
// the same protocol, account, server, folder and file name.
std::string UploadTarget(const TransferJob& job);

// Lets another thread end a transfer under way. The transfer registers the
// wake-up of its event loop here, so a request takes effect at once even
// while the transfer waits on a silent server.
class TransferAbort {
 public:
  void Request();
  bool requested() const { return requested_.load(std::memory_order_acquire); }

  // Used by the transfer: `wake` is called by Request() while attached.
  void Attach(void (*wake)(void*), void* context);
  void Detach();

 private:
  std::atomic<bool> requested_{false};
  std::mutex mutex_;
  void (*wake_)(void*) = nullptr;
  void* context_ = nullptr;
};

// How one transfer ended; each value has its own record in the log.
enum class TransferOutcome {
  kSessionFailed,    // "InternetOpen error %ld"
  kNoServer,         // "Please specify the FTP server in the configuration."
  kConnectFailed,    // "Internet ftp connect error %ld"
  kDirectoryFailed,  // "Unable to set directory to %s", "Reported error %ld"
  kComplete,         // "Transfer complete."
  kFailed,           // "Transfer failed."
  // With the connection settings of ravelin.conf:
  kUnchanged,             // "Export file unchanged since the last upload: nothing sent." (a success)
  kActiveTlsUnavailable,  // active-mode FTPS on a libcurl that cannot do it; nothing sent
  kTlsRefused,            // the server refused AUTH TLS
  kTlsFailed,             // the TLS handshake failed
  kCertificateRefused,    // the server's certificate is not valid for it
  kPinMismatch,           // the server's key is not the pinned one
  kHostKeyChanged,        // the SFTP server's host key is not the recorded one
  kRenameRefused,         // SFTP: stored under the temporary name, but the rename was refused
  kRenameFailed,          // FTP: stored under the temporary name, not renamed; the live file untouched
  kFileNameRefused,       // the upload file name would reach out of the remote folder; nothing sent
  kHttpRefused,           // https: the server answered the PUT with an error status
  kS3Refused,             // s3: the store answered with an error (status and S3 code)
  kHttpMoveRefused,       // https: stored under the temporary name, the MOVE was refused
  kNoBucket,              // s3: the remote directory names no bucket (as addressed); nothing sent
};

// True for the outcomes after which the server holds the export file.
inline bool Succeeded(TransferOutcome outcome) {
  return outcome == TransferOutcome::kComplete || outcome == TransferOutcome::kUnchanged;
}

// Runs one transfer on the calling thread and writes its record into `log`:
// through libcurl, or through WinINet for plain FTP on Windows.
// `abort` may be null; a requested abort ends the transfer as a failure of
// the step under way.
TransferOutcome FtpTransfer(const TransferJob& job, SessionLog& log, const TransferTimeouts& timeouts,
                            TransferAbort* abort = nullptr);

}  // namespace ravelin

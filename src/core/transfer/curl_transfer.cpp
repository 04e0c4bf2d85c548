#include "core/transfer/transfer.h"

#include <chrono>
#include <optional>

#include <curl/curl.h>

#include "core/app/data_folder_lock.h"
#include "core/common/utf.h"
#include "core/log/session_log.h"
#include "core/platform/file.h"
#include "core/transfer/curl_outcome.h"
#include "core/transfer/curl_session.h"
#include "core/transfer/http_request.h"
#include "core/transfer/transfer_engines.h"
#include "core/transfer/transfer_steps.h"
#include "core/transfer/upload_record.h"

namespace ravelin {

platform::File OpenExportFile(const TransferJob& job) {
  if (HasLineBreak(job.UploadFileName)) return {};
  return platform::OpenRegularFileForReading(job.ExportPath);
}

std::optional<Verdict> CheckJob(const TransferJob& job) {
  if (job.FtpServer.empty()) return Verdict{TransferOutcome::kNoServer};
  // A line break in a text sent on the control connection would end the
  // command early and let the rest of the text run as a command of its own.
  if (HasLineBreak(job.FtpUserName) || HasLineBreak(job.FtpPassword))
    return Verdict{TransferOutcome::kConnectFailed, CURLE_LOGIN_DENIED};
  if (ActiveTlsUnsupported(job.Options.connection)) return Verdict{TransferOutcome::kActiveTlsUnavailable};
  return std::nullopt;
}

TransferRequest MakeRequest(const TransferJob& job, const platform::File* file, bool directory_withheld) {
  TransferRequest request;
  request.server = Utf16ToUtf8(job.FtpServer);
  request.user = Utf16ToUtf8(job.FtpUserName);
  request.password = Utf16ToUtf8(job.FtpPassword);
  if (!directory_withheld) request.directory = Utf16ToUtf8(job.RemoteDirectory);
  request.remote_name = Utf16ToUtf8(job.UploadFileName);
  request.options = job.Options;
  if (!directory_withheld && file != nullptr && file->is_open()) request.local_file = file;
  return request;
}

Verdict PreparationFailure(Preparation preparation) {
  switch (preparation) {
    case Preparation::kBadServer:
      return {TransferOutcome::kConnectFailed, CURLE_COULDNT_RESOLVE_HOST};
    case Preparation::kNoBucket:
      return {TransferOutcome::kNoBucket};
    case Preparation::kReady:
    case Preparation::kNoSession:
      break;
  }
  return {TransferOutcome::kSessionFailed, CURLE_FAILED_INIT};
}

namespace {

// Trust on first use of an SFTP server's host key. The key is recorded in
// ravelin.conf when the server shows it, before the password goes out, under
// the data folder's lock and only when no key was recorded meanwhile: of two
// transfers that meet different servers at once, the first records its key
// and the second is refused. A server that then refuses the login has its key
// taken back, so only a server that accepted the login stays trusted.
class FirstUseTrust {
 public:
  explicit FirstUseTrust(const std::string& data_folder)
      : paths_(PathsInDataFolder(data_folder)), conf_(JoinPath(data_folder, kConnectionFileName)) {}

  bool Trust(const std::string& fingerprint) {
    platform::FileLock lock;
    LockDataFolder(lock, paths_, kConnectionLockByte, kLockWait);  // a lost race is refused below anyway
    fingerprint_ = fingerprint;
    result_ = RecordSshHostKey(conf_, fingerprint);
    return result_ != HostKeyRecord::kOther;
  }

  // After the exchange: the key stays for a server that took the login.
  void Settle(bool logged_in, SessionLog& log) {
    if (fingerprint_.empty()) return;
    if (result_ == HostKeyRecord::kRecorded && !logged_in) {
      platform::FileLock lock;
      LockDataFolder(lock, paths_, kConnectionLockByte, kLockWait);
      ForgetSshHostKey(conf_, fingerprint_);
    } else if (result_ == HostKeyRecord::kRecorded) {
      log.LogTransferEntry(Utf8ToUtf16("SFTP host key recorded: SHA256:" + fingerprint_));
    } else if (result_ == HostKeyRecord::kNotRecorded && logged_in) {
      log.LogTransferEntry(u"Unable to record the SFTP host key in ravelin.conf");
    }
  }

 private:
  static constexpr std::chrono::seconds kLockWait{5};
  const Paths paths_;
  const std::string conf_;
  std::string fingerprint_;
  HostKeyRecord result_ = HostKeyRecord::kNotRecorded;
};

// The size of the file on the server, asked in an exchange of its own that
// sends and receives no file (FTP SIZE, SFTP stat, HTTP HEAD); nothing when the server
// has no such file or cannot be asked. An SFTP server whose host key is not
// recorded yet is not asked: it is not known to be the server of the record.
std::optional<std::uint64_t> RemoteFileSize(const TransferJob& job, const TransferTimeouts& timeouts,
                                            TransferAbort* abort) {
  const ConnectionSettings& connection = job.Options.connection;
  if (connection.protocol == Protocol::kSftp && connection.ssh_host_key_sha256.empty()) return std::nullopt;
  if (HasLineBreak(job.RemoteDirectory)) return std::nullopt;
  CurlSession session(timeouts, abort);
  TransferRequest request = MakeRequest(job, nullptr, false);
  request.ask_size = true;
  if (!session.ready() || session.Prepare(request) != Preparation::kReady) return std::nullopt;
  if (session.Run().curl_result != CURLE_OK) return std::nullopt;
  return session.remote_size();
}

// The second step of publishing by rename over HTTPS: the file stored under
// its temporary name is moved onto the upload file name (WebDAV MOVE,
// replacing the file there), in an exchange of its own.
Verdict MoveIntoPlace(const TransferJob& job, const TransferTimeouts& timeouts, TransferAbort* abort) {
  CurlSession session(timeouts, abort);
  TransferRequest request = MakeRequest(job, nullptr, false);
  request.move_from = TemporaryRemoteName(request.remote_name);
  if (!session.ready()) return PreparationFailure(Preparation::kNoSession);
  if (const Preparation p = session.Prepare(request); p != Preparation::kReady) return PreparationFailure(p);
  const ExchangeResult result = session.Run();
  return ClassifyHttpOutcome(result, session.http_status(), session.s3_error(), /*move=*/true,
                             job.Options.connection);
}

}  // namespace

TransferOutcome CurlTransfer(const TransferJob& job, SessionLog& log, const TransferTimeouts& timeouts,
                             TransferAbort* abort) {
  const auto finish = [&](const Verdict& verdict) {
    LogVerdict(log, verdict, job.RemoteDirectory);
    return verdict.outcome;
  };
  CurlSession session(timeouts, abort);
  if (!session.ready()) return finish(PreparationFailure(Preparation::kNoSession));
  if (const auto refusal = CheckJob(job)) return finish(*refusal);
  if (RefuseUploadFileName(job, log)) return TransferOutcome::kFileNameRefused;

  const platform::File file = OpenExportFile(job);
  const bool directory_withheld = HasLineBreak(job.RemoteDirectory);
  TransferRequest request = MakeRequest(job, &file, directory_withheld);
  std::optional<FirstUseTrust> trust;
  if (!job.Options.data_folder.empty()) {
    trust.emplace(job.Options.data_folder);
    request.trust_first_use = [&trust](const std::string& fingerprint) { return trust->Trust(fingerprint); };
  }
  const bool store = request.local_file != nullptr;

  // skip_unchanged: the same bytes as the last upload to the same place are
  // not sent again. The record goes before anything is sent and comes back
  // only when the server has the whole file, so a failed upload is never
  // taken for the file the server holds.
  const ConnectionSettings& connection = job.Options.connection;
  std::optional<UploadRecord> fingerprint;
  const bool keep_record = connection.skip_unchanged && store && !job.Options.data_folder.empty();
  if (keep_record) {
    fingerprint = FingerprintOpenFile(file);
    if (fingerprint) {
      fingerprint->target = UploadTarget(job);
      if (ReadUploadRecord(job.Options.data_folder) == fingerprint) {
        if (RemoteFileSize(job, timeouts, abort) == fingerprint->size)
          return finish({TransferOutcome::kUnchanged});
        log.LogTransferEntry(kRemoteFileDiffersMessage);
      }
    }
    ForgetUploadRecord(job.Options.data_folder);
  }

  // S3 signs the body too, but libcurl does not hash an upload: the file's
  // SHA-256 goes with the request (taken once, for skip_unchanged, already).
  if (store && connection.protocol == Protocol::kS3) {
    if (!fingerprint) fingerprint = FingerprintOpenFile(file);
    if (!fingerprint) return finish({TransferOutcome::kFailed});
    request.payload_sha256 = Hex(fingerprint->digest);
  }

  if (const Preparation p = session.Prepare(request); p != Preparation::kReady)
    return finish(PreparationFailure(p));
  const ExchangeResult result = session.Run();
  if (trust) trust->Settle(session.logged_in(), log);
  Verdict verdict =
      IsHttp(connection.protocol)
          ? ClassifyHttpOutcome(result, session.http_status(), session.s3_error(), /*move=*/false, connection)
          : ClassifyOutcome(result, store, directory_withheld, connection);
  if (IsHttp(connection.protocol) && store && verdict.outcome == TransferOutcome::kComplete &&
      connection.EffectivePublish() == PublishMode::kRename)
    verdict = MoveIntoPlace(job, timeouts, abort);
  const TransferOutcome outcome = finish(verdict);
  if (outcome == TransferOutcome::kComplete && keep_record && fingerprint)
    WriteUploadRecord(job.Options.data_folder, *fingerprint, log);
  return outcome;
}

}  // namespace ravelin

#include "core/transfer/transfer.h"

#include <optional>

#include <curl/curl.h>

#include "core/common/utf.h"
#include "core/log/session_log.h"
#include "core/platform/file.h"
#include "core/transfer/curl_outcome.h"
#include "core/transfer/curl_session.h"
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
  return preparation == Preparation::kBadServer
             ? Verdict{TransferOutcome::kConnectFailed, CURLE_COULDNT_RESOLVE_HOST}
             : Verdict{TransferOutcome::kSessionFailed, CURLE_FAILED_INIT};
}

namespace {

// Trust on first use: the fingerprint of the first SFTP server that accepted
// the login goes into ravelin.conf; from then on another key is refused.
void RecordHostKey(const TransferJob& job, const CurlSession& session, SessionLog& log) {
  const std::string& fingerprint = session.first_use_host_key();
  if (fingerprint.empty() || !session.logged_in() || job.Options.data_folder.empty()) return;
  if (RecordSshHostKey(JoinPath(job.Options.data_folder, kConnectionFileName), fingerprint)) {
    log.LogTransferEntry(Utf8ToUtf16("SFTP host key recorded: SHA256:" + fingerprint));
  } else {
    log.LogTransferEntry(u"Unable to record the SFTP host key in ravelin.conf");
  }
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

  const platform::File file = OpenExportFile(job);
  const bool directory_withheld = HasLineBreak(job.RemoteDirectory);
  const TransferRequest request = MakeRequest(job, &file, directory_withheld);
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
      if (ReadUploadRecord(job.Options.data_folder) == fingerprint)
        return finish({TransferOutcome::kUnchanged});
    }
    ForgetUploadRecord(job.Options.data_folder);
  }

  if (const Preparation p = session.Prepare(request); p != Preparation::kReady)
    return finish(PreparationFailure(p));
  const ExchangeResult result = session.Run();
  RecordHostKey(job, session, log);
  const TransferOutcome outcome = finish(ClassifyOutcome(result, store, directory_withheld, connection));
  if (outcome == TransferOutcome::kComplete && keep_record && fingerprint)
    WriteUploadRecord(job.Options.data_folder, *fingerprint);
  return outcome;
}

}  // namespace ravelin

/*
 * Turns a transfer's Verdict into session-log text. OutcomeMessage gives the fixed line for
 * outcomes that need no number. RecordLine builds the ending line for every outcome: numbered
 * records, HTTP and S3 refusals, or the fixed message. LogVerdict writes that line as one
 * time-stamped entry, except for the directory failure, which it writes as bare lines.
 * RefuseUploadFileName checks the remote name and logs a refusal before any connection is made.
 */
#include "core/transfer/transfer_log.h"

#include <cstdint>
#include <string>

#include "core/app/upload_file_name_check.h"
#include "core/common/utf.h"
#include "core/log/session_log.h"
#include "core/transfer/failure_reasons.h"
#include "core/transfer/http_request.h"

namespace ravelin {

namespace {

std::string WithNumber(std::string_view record, long number) {
  // The number is appended as a 32-bit value straight after the record text; no separator is added
  // here.
  return std::string(record) + std::to_string(static_cast<std::int32_t>(number));
}

}  // namespace

std::u16string_view OutcomeMessage(TransferOutcome outcome) {
  switch (outcome) {
    case TransferOutcome::kUnchanged:
      return u"Export file unchanged since the last upload: nothing sent.";
    case TransferOutcome::kActiveTlsUnavailable:
      return u"Active mode FTPS needs libcurl 7.89 or later: set data_connection = passive";
    case TransferOutcome::kTlsRefused:
      return u"The server refused TLS (AUTH TLS): nothing sent";
    case TransferOutcome::kTlsFailed:
      return u"TLS connection to the server failed: nothing sent";
    case TransferOutcome::kCertificateRefused:
      return u"The server's TLS certificate was refused: nothing sent";
    case TransferOutcome::kPinMismatch:
      return u"The server's TLS key does not match tls_pinned_key: nothing sent";
    case TransferOutcome::kHostKeyChanged:
      return u"The SFTP server's host key has changed: connection refused, nothing sent";
    case TransferOutcome::kRenameRefused:
      return u"The server refused to rename the uploaded file into place";
    case TransferOutcome::kRenameFailed:
      return u"The uploaded file was not renamed into place: the file on the server is unchanged";
    case TransferOutcome::kNoBucket:
      return u"The remote directory must name the S3 bucket (bucket or bucket/prefix; for virtual "
             u"addressing lower-case letters, digits, dots and dashes): nothing sent";
    default:
      break;
  }
  // RecordLine's default case falls back to this, so an outcome handled in neither switch yields
  // an empty text.
  return {};
}

std::string RecordLine(const Verdict& verdict) {
  switch (verdict.outcome) {
    case TransferOutcome::kSessionFailed:
      return WithNumber(kSessionFailedRecord, verdict.number);
    case TransferOutcome::kNoServer:
      return "Please specify the FTP server in the configuration.";
    case TransferOutcome::kConnectFailed:
      return WithNumber(kConnectFailedRecord, verdict.number);
    case TransferOutcome::kDirectoryFailed:
      return WithNumber(kDirectoryFailedRecord, verdict.number);
    case TransferOutcome::kComplete:
      return "Transfer complete.";
    case TransferOutcome::kFailed:
      return "Transfer failed.";
    case TransferOutcome::kHttpRefused:
      // HTTP refusals pass the status in number; only the S3 case also passes the store's error
      // code from detail.
      return HttpRefusalLine(Protocol::kHttps, false, verdict.number, {});
    case TransferOutcome::kS3Refused:
      return HttpRefusalLine(Protocol::kS3, false, verdict.number, verdict.detail);
    case TransferOutcome::kHttpMoveRefused:
      return HttpRefusalLine(Protocol::kHttps, true, verdict.number, {});
    default:
      return Utf16ToUtf8(OutcomeMessage(verdict.outcome));
  }
}

void LogVerdict(SessionLog& log, const Verdict& verdict, std::u16string_view directory) {
  // Every outcome except the directory failure becomes a single entry through LogTransferEntry.
  if (verdict.outcome != TransferOutcome::kDirectoryFailed) {
    log.LogTransferEntry(Utf8ToUtf16(RecordLine(verdict)));
    return;
  }
  // The one record without a time-stamp line.
  std::u16string line = u"Unable to set directory to ";
  line += directory;
  log.AppendLogLine(line);  // dropped whole when 200 units or longer
  // The numbered line and the record's end marker follow as bare lines, so the record still closes
  // when the directory line was dropped.
  log.AppendLogLine(Utf8ToUtf16(RecordLine(verdict)));
  log.AppendLogLine(kTransferRecordEnd);
}

// When this returns true, the refusal is already in the log, and WinInetTransfer returns
// kFileNameRefused without logging a verdict.
bool RefuseUploadFileName(const TransferJob& job, SessionLog& log) {
  const FileNameProblem problem = CheckUploadFileName(job.UploadFileName);
  if (problem == FileNameProblem::kNone) return false;
  log.LogTransferEntry(UploadFileNameMessage(job.UploadFileName, problem));
  return true;
}

}  // namespace ravelin

#include "core/transfer/transfer_log.h"

#include <cstdint>
#include <string>

#include "core/app/upload_file_name_check.h"
#include "core/common/utf.h"
#include "core/log/session_log.h"

namespace ravelin {

namespace {

std::u16string WithNumber(std::u16string_view message, long number) {
  std::u16string line(message);
  line += Utf8ToUtf16(std::to_string(static_cast<std::int32_t>(number)));
  return line;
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
    default:
      break;
  }
  return {};
}

void LogVerdict(SessionLog& log, const Verdict& verdict, std::u16string_view directory) {
  switch (verdict.outcome) {
    case TransferOutcome::kSessionFailed:
      log.LogTransferEntry(WithNumber(u"InternetOpen error ", verdict.number));
      break;
    case TransferOutcome::kNoServer:
      log.LogTransferEntry(u"Please specify the FTP server in the configuration.");
      break;
    case TransferOutcome::kConnectFailed:
      log.LogTransferEntry(WithNumber(u"Internet ftp connect error ", verdict.number));
      break;
    case TransferOutcome::kDirectoryFailed: {
      // The one record without a time-stamp line.
      std::u16string line = u"Unable to set directory to ";
      line += directory;
      log.AppendLogLine(line);  // dropped whole when 200 units or longer
      log.AppendLogLine(WithNumber(u"Reported error ", verdict.number));
      log.AppendLogLine(kTransferRecordEnd);
      break;
    }
    case TransferOutcome::kComplete:
      log.LogTransferEntry(u"Transfer complete.");
      break;
    case TransferOutcome::kFailed:
      log.LogTransferEntry(u"Transfer failed.");
      break;
    default:
      log.LogTransferEntry(OutcomeMessage(verdict.outcome));
      break;
  }
}

bool RefuseUploadFileName(const TransferJob& job, SessionLog& log) {
  const FileNameProblem problem = CheckUploadFileName(job.UploadFileName);
  if (problem == FileNameProblem::kNone) return false;
  log.LogTransferEntry(UploadFileNameMessage(job.UploadFileName, problem));
  return true;
}

}  // namespace ravelin

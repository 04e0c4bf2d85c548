/*
 * Turns the outcome of a connection test into the sentence the user sees. ConnectionCheckFailure
 * tries a fixed text for each known failure, then the HTTP or S3 refusal line, then the outcome's
 * own message, then the record's words, and ends with a generic sentence. Because appends the
 * failure table's plain reason.
 */
#include "core/transfer/connection_check_words.h"

#include "core/common/utf.h"
#include "core/transfer/failure_reasons.h"
#include "core/transfer/http_request.h"

namespace ravelin {

namespace {

// " The server refused the connection.", or nothing where the table has no
// sentence.
std::string Because(const Verdict& verdict) {
  const std::string_view reason = PlainReason(verdict);
  std::string text;
  // An empty reason leaves the text empty, so callers can append it without checking.
  if (!reason.empty()) text.append(" ").append(reason);
  return text;
}

}  // namespace

std::string ConnectionCheckFailure(const Verdict& verdict, std::u16string_view remote_directory) {
  const std::string number = std::to_string(verdict.number);
  switch (verdict.outcome) {
    case TransferOutcome::kSessionFailed:
      return "The connection could not be set up (error " + number + ").";
    case TransferOutcome::kNoServer:
      return "Please specify the FTP server in the configuration.";
    case TransferOutcome::kConnectFailed:
      // Example: {kConnectFailed, 67} gives "Could not connect or log in (error 67)." followed by
      // the table's sentence for a refused login.
      return "Could not connect or log in (error " + number + ")." + Because(verdict);
    case TransferOutcome::kDirectoryFailed:
      return "Logged in, but the remote directory " + Utf16ToUtf8(remote_directory) +
             " could not be set (error " + number + ")." + Because(verdict);
    default:
      break;
  }
  // The server's refusal already explains itself, so no table reason follows; detail carries the
  // S3 error code when there is one.
  if (verdict.outcome == TransferOutcome::kHttpRefused || verdict.outcome == TransferOutcome::kS3Refused)
    return HttpTestRefusalLine(
               verdict.outcome == TransferOutcome::kS3Refused ? Protocol::kS3 : Protocol::kHttps,
               verdict.number, verdict.detail) +
           ".";
  const std::u16string_view message = OutcomeMessage(verdict.outcome);
  if (!message.empty()) return Utf16ToUtf8(message) + "." + Because(verdict);
  // The records in words of their own (an HTTP server's refusal).
  const std::string line = RecordLine(verdict);
  // With no message and no record line, only the generic sentence is left.
  return line.empty() ? "The test failed." : line + "." + Because(verdict);
}

std::string ConnectionCheckSuccess(std::u16string_view remote_directory) {
  return remote_directory.empty() ? "Connected and logged in."
                                  : "Connected and logged in; the remote directory is there.";
}

}  // namespace ravelin

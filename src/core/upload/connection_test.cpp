/*
 * Checks an FTP connection without sending a file. It runs the pre-connection checks, request
 * building and libcurl session that the upload also uses, but with no local file, so the exchange
 * ends after the login and the directory change. A failure becomes a sentence built from the
 * verdict's outcome and number, and a success may report the server's host key.
 */
#include "core/upload/connection_test.h"

#include <curl/curl.h>

#include "core/common/utf.h"
#include "core/upload/ftp_outcome.h"
#include "core/upload/ftp_session.h"
#include "core/upload/transfer_steps.h"

namespace ravelin {

namespace {

// Maps a verdict's number to a short cause: libcurl result codes, plus 421, the FTP reply of a
// server that refused service; any other number gives "error".
std::string Reason(long number) {
  switch (number) {
    case CURLE_COULDNT_RESOLVE_HOST:
      return "server name not found";
    case CURLE_COULDNT_CONNECT:
      return "nothing answers at that address and port";
    case CURLE_OPERATION_TIMEDOUT:
      return "the server did not answer in time";
    case CURLE_LOGIN_DENIED:
      return "user name or password refused";
    case CURLE_WEIRD_SERVER_REPLY:
      return "the server's reply made no sense";
    case CURLE_ABORTED_BY_CALLBACK:
      return "the test was stopped";
    case CURLE_SSH:
      return "the SSH connection failed";
    case 421:
      return "the server refused service";
    default:
      break;
  }
  return "error";
}

// Known outcomes get their own sentence, e.g. kConnectFailed with 67 gives "Could not connect or
// log in: user name or password refused (error 67)."; the rest use the shared outcome message, or
// a fixed sentence when that is empty.
std::string Words(const Verdict& verdict, const TransferJob& job) {
  const std::string number = std::to_string(verdict.number);
  switch (verdict.outcome) {
    case TransferOutcome::kSessionFailed:
      return "The connection could not be set up (error " + number + ").";
    case TransferOutcome::kNoServer:
      return "Please specify the FTP server in the configuration.";
    case TransferOutcome::kConnectFailed:
      return "Could not connect or log in: " + Reason(verdict.number) + " (error " + number + ").";
    case TransferOutcome::kDirectoryFailed:
      return "Logged in, but the remote directory " + Utf16ToUtf8(job.RemoteDirectory) +
             " could not be set (error " + number + ").";
    default:
      break;
  }
  const std::u16string_view message = OutcomeMessage(verdict.outcome);
  return message.empty() ? "The test failed." : Utf16ToUtf8(message) + ".";
}

}  // namespace

// The job is taken by value, so clearing its data folder does not change the caller's copy; fail
// sets only the text, so ok stays false.
ConnectionCheck TestConnection(TransferJob job, const TransferTimeouts& timeouts, TransferAbort* abort) {
  const ConnectionSettings& connection = job.Options.connection;
  job.Options.data_folder.clear();  // the test writes nothing
  ConnectionCheck check;
  FtpSession session(timeouts, abort);
  const auto fail = [&](const Verdict& verdict) {
    check.text = Words(verdict, job);
    return check;
  };
  if (!session.ready()) return fail(PreparationFailure(Preparation::kNoSession));
  if (const auto refusal = CheckJob(job)) return fail(*refusal);
  // A line break would end the CWD command early, so the directory is refused before connecting
  // and reported as reply 501.
  if (HasLineBreak(job.RemoteDirectory)) return fail({TransferOutcome::kDirectoryFailed, 501});
  // No file: log in, change directory, nothing else.
  const FtpRequest request = MakeRequest(job, nullptr, false);
  if (const Preparation p = session.Prepare(request); p != Preparation::kReady)
    return fail(PreparationFailure(p));
  const ExchangeResult result = session.Run();
  if (result.curl_result != CURLE_OK) return fail(ClassifyOutcome(result, false, false, connection));
  check.ok = true;
  check.text = job.RemoteDirectory.empty() ? "Connected and logged in."
                                           : "Connected and logged in; the remote directory is there.";
  if (!session.first_use_host_key().empty()) {
    check.host_key = session.first_use_host_key();
    check.text += " The server's host key is SHA256:" + check.host_key + "; OK records it.";
  }
  return check;
}

}  // namespace ravelin

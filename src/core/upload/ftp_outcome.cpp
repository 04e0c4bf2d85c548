#include "core/upload/ftp_outcome.h"

#include <cstdint>
#include <string>

#include <curl/curl.h>

#include "core/common/utf.h"
#include "core/log/session_log.h"

// Error numbers in the log, chosen so that each one can be explained to the
// user from a fixed table (the help's messages page):
//   "InternetOpen error %ld"        2: no transfer session could be set up
//                                   (out of memory).
//   "Internet ftp connect error %ld" what ended the connection or the login:
//                                   6 server name not found (also an FtpServer
//                                   text that is no host name), 7 nothing
//                                   answers at that address and port, 28 the
//                                   server did not answer in time, 67 user name
//                                   or password refused (also a user name or
//                                   password holding a line break, which is
//                                   never sent), 8 the server's reply made no
//                                   sense, 421 the server refused service and
//                                   closed the connection (its own reply code),
//                                   42 the transfer was stopped; other numbers
//                                   are libcurl's result codes (56 connection
//                                   lost).
//   "Reported error %ld"            the FTP reply code the server gave to CWD
//                                   (550: no such directory or no access; 421
//                                   as above; 501: a directory text holding a
//                                   line break, which is refused without
//                                   sending it), or, when the server never
//                                   answered it, the number as above (28, 8,
//                                   42, 56).

namespace ravelin {

namespace {

constexpr long kCwdRefusedReply = 501;     // "syntax error in parameters"
constexpr long kServiceClosedReply = 421;  // "service not available, closing control connection"

std::u16string WithNumber(std::u16string_view message, long number) {
  std::u16string line(message);
  line += Utf8ToUtf16(std::to_string(static_cast<std::int32_t>(number)));
  return line;
}

// The number of a failed connection, login or directory change: by what
// happened rather than by libcurl's result alone, which reports a 421 reply as
// a timeout, and a reply that made no sense as a reply that never came.
long FailureNumber(const ExchangeResult& result) {
  if (result.stop == StopReason::kAborted) return CURLE_ABORTED_BY_CALLBACK;
  if (result.service_closed) return kServiceClosedReply;
  if (result.nonsense) return CURLE_WEIRD_SERVER_REPLY;
  return result.curl_result;
}

}  // namespace

Verdict ClassifyOutcome(const ExchangeResult& result, bool store, bool directory_withheld) {
  const bool ok = result.curl_result == CURLE_OK;
  if (!ok && result.step == Step::kConnect) return {TransferOutcome::kConnectFailed, FailureNumber(result)};
  if (directory_withheld)
    return {TransferOutcome::kDirectoryFailed, ok ? kCwdRefusedReply : FailureNumber(result)};
  if (!ok && result.step == Step::kDirectory)
    return {TransferOutcome::kDirectoryFailed,
            result.directory_reply >= 400 ? result.directory_reply : FailureNumber(result)};
  if (ok && store) return {TransferOutcome::kComplete};
  return {TransferOutcome::kFailed};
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
  }
}

}  // namespace ravelin

#include "core/upload/ftp_outcome.h"

#include <cstdint>
#include <string>

#include "core/common/utf.h"
#include "core/log/session_log.h"

// Error numbers in the log, chosen so that each one can be explained to the
// user from a fixed table:
//   "InternetOpen error %ld"        2: no transfer session could be set up
//                                   (out of memory).
//   "Internet ftp connect error %ld" libcurl's result code of the failed
//                                   connection or login: 6 server name not
//                                   found (also an FtpServer text that is no
//                                   host name), 7 nothing answers at that
//                                   address and port, 28 the server did not
//                                   answer in time, 67 user name or password
//                                   refused (also a user name or password
//                                   holding a line break, which is never
//                                   sent), 8 the server's reply made no sense,
//                                   42 the transfer was stopped.
//   "Reported error %ld"            the FTP reply code the server gave to CWD
//                                   (550: no such directory or no access; 501:
//                                   a directory text holding a line break,
//                                   which is refused without sending it), or
//                                   libcurl's result code when the server never
//                                   answered it (28 timed out, 56 connection
//                                   lost).

namespace ravelin {

namespace {

constexpr long kCwdRefusedReply = 501;  // "syntax error in parameters"

std::u16string WithNumber(std::u16string_view message, long number) {
  std::u16string line(message);
  line += Utf8ToUtf16(std::to_string(static_cast<std::int32_t>(number)));
  return line;
}

}  // namespace

Verdict ClassifyOutcome(const ExchangeResult& result, bool store, bool directory_withheld) {
  const bool ok = result.curl_result == 0;
  if (!ok && result.step == Step::kConnect) return {TransferOutcome::kConnectFailed, result.curl_result};
  if (directory_withheld)
    return {TransferOutcome::kDirectoryFailed, ok ? kCwdRefusedReply : result.curl_result};
  if (!ok && result.step == Step::kDirectory)
    return {TransferOutcome::kDirectoryFailed,
            result.directory_reply >= 400 ? result.directory_reply : result.curl_result};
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

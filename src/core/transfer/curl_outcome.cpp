#include "core/transfer/curl_outcome.h"

#include <cstdint>
#include <optional>
#include <string>

#include <curl/curl.h>

#include "core/common/utf.h"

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

// The number of a failed connection, login or directory change: by what
// happened rather than by libcurl's result alone, which reports a 421 reply as
// a timeout, and a reply that made no sense as a reply that never came.
long FailureNumber(const ExchangeResult& result) {
  if (result.stop == StopReason::kAborted) return CURLE_ABORTED_BY_CALLBACK;
  if (result.service_closed) return kServiceClosedReply;
  if (result.nonsense) return CURLE_WEIRD_SERVER_REPLY;
  return result.curl_result;
}

// The TLS handshake's own refusals, each with its own record.
std::optional<Verdict> TlsRefusal(const ExchangeResult& result) {
  if (result.stop != StopReason::kNone) return std::nullopt;
  switch (result.curl_result) {
    case CURLE_SSL_CONNECT_ERROR:
      return Verdict{TransferOutcome::kTlsFailed};
    case CURLE_PEER_FAILED_VERIFICATION:
      return Verdict{TransferOutcome::kCertificateRefused};
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
      return Verdict{TransferOutcome::kPinMismatch};
    default:
      return std::nullopt;
  }
}

}  // namespace

Verdict ClassifyOutcome(const ExchangeResult& result, bool store, bool directory_withheld,
                        const ConnectionSettings& connection) {
  const bool ok = result.curl_result == CURLE_OK;
  const bool tls = connection.protocol == Protocol::kFtps || connection.protocol == Protocol::kFtpsImplicit;
  const bool sftp = connection.protocol == Protocol::kSftp;
  if (!ok && result.step == Step::kConnect) {
    // The secure connection's own refusals, each with its own record; none of
    // them lets the login through, so nothing was sent.
    if (tls) {
      if (result.stop == StopReason::kNone && result.curl_result == CURLE_USE_SSL_FAILED)
        return {TransferOutcome::kTlsRefused};
      if (auto refusal = TlsRefusal(result)) return *refusal;
    }
    if (result.stop == StopReason::kNone && sftp && result.curl_result == CURLE_PEER_FAILED_VERIFICATION)
      return {TransferOutcome::kHostKeyChanged};
    // libcurl reports an SSH handshake that failed (no key exchange, cipher
    // or host key type both sides know) as a session that could not start:
    // to the user it is the SSH connection that failed.
    if (result.stop == StopReason::kNone && sftp && result.curl_result == CURLE_FAILED_INIT)
      return {TransferOutcome::kConnectFailed, CURLE_SSH};
    return {TransferOutcome::kConnectFailed, FailureNumber(result)};
  }
  if (directory_withheld)
    return {TransferOutcome::kDirectoryFailed, ok ? kCwdRefusedReply : FailureNumber(result)};
  // SFTP has no directory change of its own: a folder that is not there shows
  // when the file in it is opened (78), or when its existence is asked (21).
  // Any other failure there is one of the store.
  const bool sftp_folder_missing =
      result.curl_result == CURLE_REMOTE_FILE_NOT_FOUND || result.curl_result == CURLE_QUOTE_ERROR;
  if (!ok && result.step == Step::kDirectory && (!sftp || sftp_folder_missing))
    return {TransferOutcome::kDirectoryFailed,
            result.directory_reply >= 400 ? result.directory_reply : FailureNumber(result)};
  if (ok && store) return {TransferOutcome::kComplete};
  // The rename commands run after the store: a refusal of one of them is the
  // only way to a quote error there.
  const bool rename = store && connection.EffectivePublish() == PublishMode::kRename;
  if (rename && result.stop == StopReason::kNone && result.curl_result == CURLE_QUOTE_ERROR)
    return {sftp ? TransferOutcome::kRenameRefused : TransferOutcome::kRenameFailed};
  // FTP: the server had the whole file under its temporary name when the
  // connection ended; the file under the upload name was never touched.
  if (rename && !sftp && result.stored) return {TransferOutcome::kRenameFailed};
  return {TransferOutcome::kFailed};
}

Verdict ClassifyHttpOutcome(const ExchangeResult& result, long status, const std::string& s3_code, bool move,
                            const ConnectionSettings& connection) {
  if (result.curl_result != CURLE_OK) {
    if (result.step == Step::kConnect) {
      // Before the request went out: the connection and its TLS.
      if (auto refusal = TlsRefusal(result)) return *refusal;
      return {TransferOutcome::kConnectFailed, FailureNumber(result)};
    }
    // Lost or timed out while the file (or the move) was under way.
    return {move ? TransferOutcome::kRenameFailed : TransferOutcome::kFailed};
  }
  if (status >= 200 && status < 300) return {TransferOutcome::kComplete};
  Verdict refused{move                                   ? TransferOutcome::kHttpMoveRefused
                  : connection.protocol == Protocol::kS3 ? TransferOutcome::kS3Refused
                                                         : TransferOutcome::kHttpRefused,
                  status};
  refused.detail = s3_code;
  return refused;
}

}  // namespace ravelin

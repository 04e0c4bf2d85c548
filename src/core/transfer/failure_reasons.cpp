#include "core/transfer/failure_reasons.h"

#include <charconv>

namespace ravelin {
namespace {

// The sentences, each worded once.
constexpr std::string_view kNoSession = "Ravelin could not set up a connection on this computer.";
constexpr std::string_view kNameNotFound = "The server name was not found.";
constexpr std::string_view kProxyNotFound = "The proxy server's name was not found.";
constexpr std::string_view kRefused = "The server refused the connection.";
constexpr std::string_view kTimedOut = "The server did not answer in time.";
constexpr std::string_view kLoginRefused = "The user name or password was not accepted.";
constexpr std::string_view kAccessDenied = "The server denied access to the account.";
constexpr std::string_view kRefusedWithReply = "The server refused the login with a reply of its own.";
constexpr std::string_view kUnusableAccount =
    "The FTP server, user name or password in the configuration cannot be used.";
constexpr std::string_view kNonsense = "The server's replies made no sense.";
constexpr std::string_view kServiceRefused = "The server refused service and closed the connection.";
constexpr std::string_view kStopped = "The transfer was stopped before it ended.";
constexpr std::string_view kLost = "The connection to the server was lost.";
constexpr std::string_view kSshFailed = "The secure (SSH) connection to the server failed.";
constexpr std::string_view kFolderMissing = "The remote folder does not exist.";
constexpr std::string_view kUnusableFolder = "The remote directory in the configuration cannot be used.";
constexpr std::string_view kNoTls = "The server does not offer encrypted FTP (FTPS).";
constexpr std::string_view kTlsFailed = "The encrypted connection to the server could not be set up.";
constexpr std::string_view kUntrusted = "The server's certificate is not trusted.";
constexpr std::string_view kKeyChanged = "The server's key is not the one pinned in ravelin.conf.";

// A row: a record that ends in an error number (its start, and the number,
// or kAnyNumber), or a whole record (kWholeLine).
constexpr long kAnyNumber = -1;
constexpr long kWholeLine = -2;
struct Row {
  std::string_view record;
  long number;
  std::string_view sentence;
};

constexpr Row kRows[] = {
    // No session: libcurl's 2 (out of memory), or whatever Windows says.
    {kSessionFailedRecord, kAnyNumber, kNoSession},

    // The connection and the login. libcurl:
    {kConnectFailedRecord, 5, kProxyNotFound},     // CURLE_COULDNT_RESOLVE_PROXY
    {kConnectFailedRecord, 6, kNameNotFound},      // CURLE_COULDNT_RESOLVE_HOST
    {kConnectFailedRecord, 7, kRefused},           // CURLE_COULDNT_CONNECT
    {kConnectFailedRecord, 8, kNonsense},          // CURLE_WEIRD_SERVER_REPLY
    {kConnectFailedRecord, 9, kAccessDenied},      // CURLE_REMOTE_ACCESS_DENIED
    {kConnectFailedRecord, 28, kTimedOut},         // CURLE_OPERATION_TIMEDOUT
    {kConnectFailedRecord, 42, kStopped},          // CURLE_ABORTED_BY_CALLBACK
    {kConnectFailedRecord, 55, kLost},             // CURLE_SEND_ERROR
    {kConnectFailedRecord, 56, kLost},             // CURLE_RECV_ERROR
    {kConnectFailedRecord, 60, kUntrusted},        // CURLE_PEER_FAILED_VERIFICATION
    {kConnectFailedRecord, 67, kLoginRefused},     // CURLE_LOGIN_DENIED
    {kConnectFailedRecord, 79, kSshFailed},        // CURLE_SSH
    {kConnectFailedRecord, 421, kServiceRefused},  // the server's reply 421
    // WinINet:
    {kConnectFailedRecord, 87, kUnusableAccount},      // ERROR_INVALID_PARAMETER
    {kConnectFailedRecord, 12002, kTimedOut},          // ERROR_INTERNET_TIMEOUT
    {kConnectFailedRecord, 12003, kRefusedWithReply},  // ERROR_INTERNET_EXTENDED_ERROR
    {kConnectFailedRecord, 12007, kNameNotFound},      // ERROR_INTERNET_NAME_NOT_RESOLVED
    {kConnectFailedRecord, 12013, kLoginRefused},      // ERROR_INTERNET_INCORRECT_USER_NAME
    {kConnectFailedRecord, 12014, kLoginRefused},      // ERROR_INTERNET_INCORRECT_PASSWORD
    {kConnectFailedRecord, 12015, kLoginRefused},      // ERROR_INTERNET_LOGIN_FAILURE
    {kConnectFailedRecord, 12017, kStopped},           // ERROR_INTERNET_OPERATION_CANCELLED
    {kConnectFailedRecord, 12029, kRefused},           // ERROR_INTERNET_CANNOT_CONNECT
    {kConnectFailedRecord, 12030, kLost},              // ERROR_INTERNET_CONNECTION_ABORTED
    {kConnectFailedRecord, 12031, kLost},              // ERROR_INTERNET_CONNECTION_RESET
    {kConnectFailedRecord, 12111, kLost},              // ERROR_FTP_DROPPED

    // The change of directory: the server's reply, or the client's number
    // where no reply came. libcurl and the server:
    {kDirectoryFailedRecord, 8, kNonsense},
    {kDirectoryFailedRecord, 21, kFolderMissing},  // CURLE_QUOTE_ERROR (SFTP)
    {kDirectoryFailedRecord, 28, kTimedOut},
    {kDirectoryFailedRecord, 42, kStopped},
    {kDirectoryFailedRecord, 56, kLost},
    {kDirectoryFailedRecord, 78, kFolderMissing},  // CURLE_REMOTE_FILE_NOT_FOUND (SFTP)
    {kDirectoryFailedRecord, 421, kServiceRefused},
    {kDirectoryFailedRecord, 501, kUnusableFolder},
    {kDirectoryFailedRecord, 550, kFolderMissing},
    // WinINet:
    {kDirectoryFailedRecord, 87, kUnusableFolder},
    {kDirectoryFailedRecord, 12002, kTimedOut},
    {kDirectoryFailedRecord, 12003, kFolderMissing},  // the server refused CWD
    {kDirectoryFailedRecord, 12017, kStopped},
    {kDirectoryFailedRecord, 12030, kLost},
    {kDirectoryFailedRecord, 12031, kLost},

    // The secure connection's records, which name its parts.
    {"The server refused TLS (AUTH TLS): nothing sent", kWholeLine, kNoTls},
    {"TLS connection to the server failed: nothing sent", kWholeLine, kTlsFailed},
    {"The server's TLS certificate was refused: nothing sent", kWholeLine, kUntrusted},
    {"The server's TLS key does not match tls_pinned_key: nothing sent", kWholeLine, kKeyChanged},
};

// The number a record ends in, after `start`; false for anything else.
bool NumberAfter(std::string_view line, std::string_view start, long& number) {
  if (line.substr(0, start.size()) != start) return false;
  const std::string_view digits = line.substr(start.size());
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
  return error == std::errc() && end == digits.data() + digits.size() && !digits.empty();
}

}  // namespace

std::string_view PlainReason(std::string_view line) {
  for (const Row& row : kRows) {
    if (row.number == kWholeLine) {
      if (line == row.record) return row.sentence;
      continue;
    }
    long number = 0;
    if (NumberAfter(line, row.record, number) && (row.number == kAnyNumber || row.number == number))
      return row.sentence;
  }
  return {};
}

std::string_view PlainReason(const Verdict& verdict) { return PlainReason(RecordLine(verdict)); }

}  // namespace ravelin

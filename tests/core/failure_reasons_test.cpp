// The plain sentences of the failure records: the numbers each FTP client
// writes into the log, as its own constants name them, read in plain words;
// records that are words already, and lines that only look like records, get
// none.
#include "core/transfer/failure_reasons.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>

#include <wininet.h>
#else
#include <curl/curl.h>
#endif

namespace ravelin {
namespace {

// sentence is a string_view, so each entry must point at text that outlives the table. The string
// literals below live for the whole program.
struct Case {
  std::string line;
  std::string_view sentence;
};

std::string Connect(long number) { return std::string(kConnectFailedRecord) + std::to_string(number); }
std::string Directory(long number) { return std::string(kDirectoryFailedRecord) + std::to_string(number); }

TEST(FailureReasonsTest, EachClientsNumbersReadInPlainWords) {
  // The numbers come from each client's own header: WinINet ERROR_ constants on Windows and
  // libcurl CURLE_ codes elsewhere. Only the running platform's cases are built. The server reply
  // codes and the certificate line are checked on both.
  const std::vector<Case> cases = {
#ifdef _WIN32
      {Connect(ERROR_INTERNET_CANNOT_CONNECT), "The server refused the connection."},
      {Connect(ERROR_INTERNET_NAME_NOT_RESOLVED), "The server name was not found."},
      {Connect(ERROR_INTERNET_TIMEOUT), "The server did not answer in time."},
      {Connect(ERROR_INTERNET_LOGIN_FAILURE), "The user name or password was not accepted."},
      {Connect(ERROR_INTERNET_INCORRECT_PASSWORD), "The user name or password was not accepted."},
      {Connect(ERROR_INTERNET_OPERATION_CANCELLED), "The transfer was stopped before it ended."},
      {Connect(ERROR_INVALID_PARAMETER),
       "The FTP server, user name or password in the configuration cannot be used."},
      {Directory(ERROR_INTERNET_EXTENDED_ERROR), "The remote folder does not exist."},
      {Directory(ERROR_INVALID_PARAMETER), "The remote directory in the configuration cannot be used."},
      {std::string(kSessionFailedRecord) + std::to_string(ERROR_NOT_ENOUGH_MEMORY),
       "Ravelin could not set up a connection on this computer."},
#else
      {Connect(CURLE_COULDNT_CONNECT), "The server refused the connection."},
      {Connect(CURLE_COULDNT_RESOLVE_HOST), "The server name was not found."},
      {Connect(CURLE_OPERATION_TIMEDOUT), "The server did not answer in time."},
      {Connect(CURLE_LOGIN_DENIED), "The user name or password was not accepted."},
      {Connect(CURLE_WEIRD_SERVER_REPLY), "The server's replies made no sense."},
      {Connect(CURLE_ABORTED_BY_CALLBACK), "The transfer was stopped before it ended."},
      {Connect(CURLE_RECV_ERROR), "The connection to the server was lost."},
      {Connect(CURLE_SSH), "The secure (SSH) connection to the server failed."},
      {Directory(CURLE_REMOTE_FILE_NOT_FOUND), "The remote folder does not exist."},
      {Directory(CURLE_QUOTE_ERROR), "The remote folder does not exist."},
      {std::string(kSessionFailedRecord) + std::to_string(CURLE_FAILED_INIT),
       "Ravelin could not set up a connection on this computer."},
#endif
      // The server's own replies.
      {Connect(421), "The server refused service and closed the connection."},
      {Directory(550), "The remote folder does not exist."},
      {Directory(501), "The remote directory in the configuration cannot be used."},
      {"The server's TLS certificate was refused: nothing sent", "The server's certificate is not trusted."},
  };
  // On a failure, the line itself is printed, so the output names the case that failed.
  for (const Case& c : cases) {
    EXPECT_EQ(PlainReason(c.line), c.sentence) << c.line;
    EXPECT_TRUE(PlainReason(c.line).ends_with('.')) << c.line;  // sentences end as sentences
  }
}

// A line only gets a sentence when it matches a record exactly. Case counts ("internet"), nothing
// may follow the number, it must be a whole number, and it must be one a client writes. A number
// is read only under the record it belongs to.
TEST(FailureReasonsTest, WordsAndLookalikesHaveNoSentence) {
  for (const std::string line : {
           "Transfer failed.",
           "Unable to locate the Tillbook inventory file",
           "Please specify the FTP server in the configuration.",
           "Unable to set directory to 550",
           "Internet ftp connect error 99999",    // a number no client writes
           "Internet ftp connect error ",         // no number
           "Internet ftp connect error 7 again",  // more after it
           "Internet ftp connect error 7.5",
           "internet ftp connect error 7",
           "Reported error 12029",  // a number of the connection, not of the directory
           "The server's TLS certificate was refused: nothing sent, twice",
           "",
       })
    EXPECT_EQ(PlainReason(line), "") << line;
}

// A Verdict gets the sentence its record line would get: an outcome with a number reads like the
// matching prefix with that number. kPinMismatch has a sentence with no number, and kFailed gets
// none.
TEST(FailureReasonsTest, AVerdictReadsAsItsRecord) {
  EXPECT_EQ(PlainReason(Verdict{TransferOutcome::kConnectFailed, 421}),
            "The server refused service and closed the connection.");
  EXPECT_EQ(PlainReason(Verdict{TransferOutcome::kDirectoryFailed, 550}),
            "The remote folder does not exist.");
  EXPECT_EQ(PlainReason(Verdict{TransferOutcome::kPinMismatch}),
            "The server's key is not the one pinned in ravelin.conf.");
  EXPECT_EQ(PlainReason(Verdict{TransferOutcome::kFailed}), "");
  // RecordLine gives the same shape that Connect builds in the first test.
  EXPECT_EQ(RecordLine(Verdict{TransferOutcome::kConnectFailed, 12029}), "Internet ftp connect error 12029");
}

}  // namespace
}  // namespace ravelin

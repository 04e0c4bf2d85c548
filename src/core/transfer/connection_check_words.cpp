#include "core/transfer/connection_check_words.h"

#include "core/common/utf.h"

namespace ravelin {

namespace {

std::string_view Reason(LoginProblem problem) {
  switch (problem) {
    case LoginProblem::kNameNotFound:
      return "server name not found";
    case LoginProblem::kNoAnswer:
      return "nothing answers at that address and port";
    case LoginProblem::kTimedOut:
      return "the server did not answer in time";
    case LoginProblem::kLoginRefused:
      return "user name or password refused";
    case LoginProblem::kBadReply:
      return "the server's reply made no sense";
    case LoginProblem::kStopped:
      return "the test was stopped";
    case LoginProblem::kSshFailed:
      return "the SSH connection failed";
    case LoginProblem::kServiceRefused:
      return "the server refused service";
    case LoginProblem::kUnknown:
      break;
  }
  return {};
}

}  // namespace

std::string ConnectionCheckFailure(const Verdict& verdict, LoginProblem problem,
                                   std::u16string_view remote_directory) {
  const std::string number = std::to_string(verdict.number);
  switch (verdict.outcome) {
    case TransferOutcome::kSessionFailed:
      return "The connection could not be set up (error " + number + ").";
    case TransferOutcome::kNoServer:
      return "Please specify the FTP server in the configuration.";
    case TransferOutcome::kConnectFailed: {
      const std::string_view reason = Reason(problem);
      return "Could not connect or log in" + (reason.empty() ? std::string() : ": " + std::string(reason)) +
             " (error " + number + ").";
    }
    case TransferOutcome::kDirectoryFailed:
      return "Logged in, but the remote directory " + Utf16ToUtf8(remote_directory) +
             " could not be set (error " + number + ").";
    default:
      break;
  }
  const std::u16string_view message = OutcomeMessage(verdict.outcome);
  return message.empty() ? "The test failed." : Utf16ToUtf8(message) + ".";
}

std::string ConnectionCheckSuccess(std::u16string_view remote_directory) {
  return remote_directory.empty() ? "Connected and logged in."
                                  : "Connected and logged in; the remote directory is there.";
}

}  // namespace ravelin

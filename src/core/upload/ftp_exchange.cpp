/*
 * Follows the commands libcurl sends and the server's reply lines to tell which step an exchange
 * has reached and what the server answered to CWD, so a failure can be classified afterwards.
 */
#include "core/upload/ftp_exchange.h"

namespace ravelin {

namespace {

bool IsLoginCommand(std::string_view command) {
  return command.starts_with("USER") || command.starts_with("PASS") || command.starts_with("ACCT");
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

void ExchangeFollower::OnCommand(std::string_view line) {
  if (line.starts_with("QUIT")) {
    quit_sent_ = true;
    return;
  }
  // The first command that is not part of the login ends the connect step.
  if (step_ == Step::kConnect && !IsLoginCommand(line))
    step_ = has_directory_ ? Step::kDirectory : Step::kStore;
  if (step_ == Step::kDirectory) {
    if (!cwd_sent_ && line.starts_with("CWD ")) {
      cwd_sent_ = true;
    } else if (cwd_sent_) {
      step_ = Step::kStore;
    }
  }
}

// Only the first final reply after CWD is kept: "550 No such file" gives 550, while a "550-"
// continuation line is skipped.
void ExchangeFollower::OnReplyLine(std::string_view line) {
  // A final reply line starts with three digits and a blank.
  if (step_ == Step::kDirectory && cwd_sent_ && directory_reply_ == 0 && line.size() >= 4 && line[0] >= '1' &&
      line[0] <= '5' && IsDigit(line[1]) && IsDigit(line[2]) && line[3] == ' ')
    directory_reply_ = (line[0] - '0') * 100 + (line[1] - '0') * 10 + (line[2] - '0');
}

}  // namespace ravelin

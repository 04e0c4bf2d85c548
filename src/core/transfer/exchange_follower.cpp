#include "core/transfer/exchange_follower.h"

namespace ravelin {

namespace {

// Commands libcurl sends by itself to open the session: the login, the TLS
// set-up of a protected connection, and PWD to learn the login folder.
bool IsSessionCommand(std::string_view command) {
  for (const std::string_view name : {"USER", "PASS", "ACCT", "AUTH", "PBSZ", "PROT", "PWD"}) {
    if (command.starts_with(name)) return true;
  }
  return false;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The reply code a line starts with ("ddd " or "ddd-"), or 0.
int ReplyCode(std::string_view line) {
  if (line.size() < 4 || line[0] < '1' || line[0] > '5' || !IsDigit(line[1]) || !IsDigit(line[2]) ||
      (line[3] != ' ' && line[3] != '-'))
    return 0;
  return (line[0] - '0') * 100 + (line[1] - '0') * 10 + (line[2] - '0');
}

}  // namespace

void ExchangeFollower::OnCommand(std::string_view line) {
  nonsense_pending_ = false;
  if (line.starts_with("QUIT")) {
    quit_sent_ = true;
    return;
  }
  store_sent_ = line.starts_with("STOR ");
  switch (step_) {
    case Step::kConnect:
      if (IsSessionCommand(line)) break;
      step_ = has_directory_ && line.starts_with("CWD ") ? Step::kDirectory : Step::kStore;
      break;
    case Step::kDirectory:  // the command after CWD
      step_ = Step::kStore;
      break;
    case Step::kStore:
      break;
  }
}

void ExchangeFollower::OnReplyLine(std::string_view line) {
  const int code = ReplyCode(line);
  if (open_multiline_ != 0) {
    // Inside a multi-line reply any text may follow; only "ddd " with the
    // opening code ends it.
    if (code != open_multiline_ || line[3] != ' ') return;
    open_multiline_ = 0;
  } else if (code == 0) {
    nonsense_pending_ = true;
    return;
  } else if (line[3] == '-') {
    open_multiline_ = code;
    return;
  }
  // A final reply.
  nonsense_pending_ = false;
  if (code == 421) service_closed_ = true;
  if (step_ == Step::kDirectory && directory_reply_ == 0) directory_reply_ = code;
  // The first reply to STOR is 150 (the data connection opens); the final
  // one comes when the server has the whole file.
  if (store_sent_ && (code == 226 || code == 250)) stored_ = true;
}

}  // namespace ravelin

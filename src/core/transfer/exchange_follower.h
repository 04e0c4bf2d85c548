#pragma once
// Follows the FTP control connection line by line, as libcurl reports the
// commands it sends and the replies it gets, so that a failure can be told by
// what happened: in which step, after which reply.
#include <string_view>

namespace ravelin {

// The steps of the exchange, each with its own failure record in the log.
enum class Step {
  kConnect,    // connecting, the greeting, the login and libcurl's PWD
  kDirectory,  // "CWD <RemoteDirectory>" and its reply
  kStore,      // everything after: type, data connection, STOR, the final reply
};

class ExchangeFollower {
 public:
  explicit ExchangeFollower(bool has_directory) : has_directory_(has_directory) {}

  // One command line sent to the server.
  void OnCommand(std::string_view line);
  // One line received from the server.
  void OnReplyLine(std::string_view line);

  Step step() const { return step_; }
  // The server's final reply to CWD; 0 until it came.
  int directory_reply() const { return directory_reply_; }
  // The server replied 421: it will not serve and closes the connection.
  bool service_closed() const { return service_closed_; }
  // Since the last command the server sent a line that starts no reply, and
  // no reply after it.
  bool nonsense_pending() const { return nonsense_pending_; }
  // QUIT went out: the outcome is known, the connection is being closed.
  bool quit_sent() const { return quit_sent_; }
  // The server confirmed the whole file of STOR (226 or 250 after it).
  bool stored() const { return stored_; }

 private:
  bool has_directory_;
  Step step_ = Step::kConnect;
  int directory_reply_ = 0;
  int open_multiline_ = 0;  // the code of a multi-line reply under way, else 0
  bool service_closed_ = false;
  bool nonsense_pending_ = false;
  bool quit_sent_ = false;
  bool store_sent_ = false;
  bool stored_ = false;
};

}  // namespace ravelin

#pragma once
// One exchange with an FTP, FTPS or SFTP server through libcurl: the handle
// prepared from a request, then run to its end on the calling thread.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include <curl/curl.h>

#include "core/platform/file.h"
#include "core/transfer/curl_outcome.h"
#include "core/transfer/exchange_follower.h"
#include "core/transfer/transfer_options.h"
#include "core/transfer/transfer_sockets.h"

namespace ravelin {

class TransferAbort;

// What to send where, in the texts the protocol uses (UTF-8).
struct TransferRequest {
  std::string server;  // "host", "host:port", "[IPv6]" or "[IPv6]:port"
  std::string user;
  std::string password;
  std::string directory;    // empty: stay in the login folder
  std::string remote_name;  // the name to store the file under
  // The file to store, read from its start; null: log in, change directory,
  // store nothing.
  const platform::File* local_file = nullptr;
  // Without a file to store: ask for the size of the remote file (FTP SIZE,
  // SFTP stat, HTTP HEAD) and transfer nothing; see CurlSession::remote_size().
  bool ask_size = false;
  // https, without a file to store: move the file of this name in the folder
  // onto remote_name (WebDAV MOVE, replacing it), the second step of
  // publishing by rename.
  std::string move_from;
  // s3, with a file to store: its SHA-256 in hex, which the signature covers.
  std::string payload_sha256;
  TransferOptions options;
  // SFTP without a recorded host key: asked with the server's fingerprint
  // before the password is sent; false refuses the server. Empty: every key
  // is taken (and only reported, see first_use_host_key()).
  std::function<bool(const std::string& fingerprint)> trust_first_use;
};

// True when `connection` asks for active-mode FTPS and this libcurl cannot do
// it: before 7.89 it does not put the data connection that the server opens
// to us into TLS, so the store fails or hangs.
bool ActiveTlsUnsupported(const ConnectionSettings& connection);

enum class Preparation {
  kReady,
  kNoSession,  // the handle or its parts could not be made
  kBadServer,  // the server text is no host name or port
  kNoBucket,   // s3: the remote directory names no bucket the address can carry
};

class CurlSession {
 public:
  CurlSession(const TransferTimeouts& timeouts, TransferAbort* abort);
  ~CurlSession();
  CurlSession(const CurlSession&) = delete;
  CurlSession& operator=(const CurlSession&) = delete;

  // False when no libcurl handle could be made.
  bool ready() const { return easy_ != nullptr && url_ != nullptr; }
  Preparation Prepare(const TransferRequest& request);
  // Runs the prepared exchange to its end: the server's last word, a timeout,
  // or a requested abort.
  ExchangeResult Run();

  // SFTP: the server's host-key fingerprint (base64 SHA-256, as OpenSSH
  // prints it after "SHA256:") when it was taken on first use; else empty.
  const std::string& first_use_host_key() const { return first_use_host_key_; }
  // SFTP: the server accepted the login.
  bool logged_in() const { return logged_in_; }
  // After a run that asked for it: the remote file's size, or nothing when
  // the server did not tell it (no such file).
  std::optional<std::uint64_t> remote_size() const;
  // https, s3: the status of the server's answer (0 when none came), and the
  // error code of an S3 error answer.
  long http_status() const;
  std::string s3_error() const;

 private:
  using Clock = std::chrono::steady_clock;

  static int OnDebug(CURL*, curl_infotype type, char* data, std::size_t size, void* context);
  static std::size_t OnRead(char* buffer, std::size_t size, std::size_t count, void* context);
  static std::size_t OnWrite(char* data, std::size_t size, std::size_t count, void* context);
  static std::size_t OnHeader(char* data, std::size_t size, std::size_t count, void* context);
  static curl_socket_t OnOpenSocket(void* context, curlsocktype purpose, curl_sockaddr* address);
  static int OnCloseSocket(void* context, curl_socket_t socket);
  static int OnSocketOptions(void* context, curl_socket_t socket, curlsocktype purpose);
  static int OnProgress(void* context, curl_off_t, curl_off_t, curl_off_t, curl_off_t);
  static void OnAbort(void* context);
  static int OnHostKey(void* context, int type, const char* key, std::size_t length);

  void SetSecurity(const TransferRequest& request);
  bool SetSftpPaths(const TransferRequest& request, bool names_file);
  bool SetRename(const TransferRequest& request);
  Preparation PrepareHttp(const TransferRequest& request);
  // SFTP: the step under way, which the control connection does not show.
  Step SftpStep() const;

  void SetCallbacks();
  // Ends the exchange for `reason` unless it already ends for another one.
  void StopFor(StopReason reason);
  StopReason stop() const { return stop_.load(std::memory_order_acquire); }
  // Stops on a requested abort or on the end of the exchange's time.
  void CheckDeadlines(Clock::time_point now);
  // Follows the data connection while it is open; stops on a stall.
  void WatchData(Clock::time_point now);
  // The data connection is open on `socket`: the stall rule watches it.
  void OpenData(curl_socket_t socket);
  // Stops following the data connection, and closes its socket where it was
  // kept open after libcurl closed it.
  void EndDataWatch();
  // FTP: the end of the file is with libcurl (see the definition).
  void EndOfData();
  // How long the server needs for `queued` more bytes at the pace it has
  // kept so far.
  std::chrono::milliseconds TimeToTake(std::int64_t queued, Clock::time_point now) const;
  int NextWaitMs(Clock::time_point now) const;

  const TransferTimeouts timeouts_;
  TransferAbort* const abort_;
  CURL* easy_ = nullptr;
  CURLU* url_ = nullptr;
  CURLM* multi_ = nullptr;
  curl_slist* quote_ = nullptr;
  curl_slist* postquote_ = nullptr;
  Protocol protocol_ = Protocol::kFtp;
  bool has_directory_ = false;
  bool logged_in_ = false;     // SFTP: the login went through
  bool request_sent_ = false;  // HTTP: the request went out
  std::string response_body_;  // HTTP: the start of the answer's body (an S3 error)
  curl_slist* headers_ = nullptr;
  std::uint64_t upload_size_ = 0;  // HTTP: the size announced for the file
  std::uint64_t read_ = 0;         // HTTP: what libcurl has of the file so far
  bool file_opened_ = false;       // SFTP: the remote file is open, the data moves
  std::string first_use_host_key_;
  std::function<bool(const std::string&)> trust_first_use_;
  curl_socket_t control_fd_ =
      CURL_SOCKET_BAD;  // the first connection; with passive FTP the next is the data connection
  ExchangeFollower follower_{false};
  SocketRegistry sockets_;
  std::atomic<StopReason> stop_{StopReason::kNone};
  const platform::File* local_file_ = nullptr;

  Clock::time_point exchange_end_;  // the data must move by then
  Clock::time_point quit_end_;      // the wait for the reply to QUIT ends then
  Clock::time_point final_end_;     // SFTP, HTTP: the answers after the data must come by then

  // The data connection. libcurl holds the accepted socket open from its
  // accept until the exchange ends or the file is at its end, and the socket
  // is only looked at on this thread between libcurl's steps.
  curl_socket_t data_fd_ = CURL_SOCKET_BAD;
  bool data_opened_ = false;
  std::int64_t taken_ = 0;  // the most the server has acknowledged so far
  Clock::time_point last_progress_;
  Clock::time_point data_started_;
  // FTP, at the end of the file: the data connection libcurl is about to
  // close, then the connection kept open (ended, no longer sending) to watch
  // what the server still acknowledges.
  curl_socket_t ending_data_ = CURL_SOCKET_BAD;
  curl_socket_t lingering_data_ = CURL_SOCKET_BAD;
  bool reply_wait_stretched_ = false;  // FTP: the wait for the store's final reply
};

}  // namespace ravelin

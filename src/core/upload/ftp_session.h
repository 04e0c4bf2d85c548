#pragma once
// One exchange with an FTP server through libcurl: the handle prepared from a
// request, then run to its end on the calling thread.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>

#include <curl/curl.h>

#include "core/platform/file.h"
#include "core/upload/ftp_exchange.h"
#include "core/upload/ftp_outcome.h"
#include "core/upload/transfer_options.h"
#include "core/upload/transfer_sockets.h"

namespace ravelin {

class TransferAbort;

// What to send where, in the texts the protocol uses (UTF-8).
struct FtpRequest {
  std::string server;  // "host", "host:port", "[IPv6]" or "[IPv6]:port"
  std::string user;
  std::string password;
  std::string directory;    // empty: stay in the login folder
  std::string remote_name;  // the name to store the file under
  // The file to store, read from its start; null: log in, change directory,
  // store nothing.
  const platform::File* local_file = nullptr;
  TransferOptions options;
};

enum class Preparation {
  kReady,
  kNoSession,  // the handle or its parts could not be made
  kBadServer,  // the server text is no host name or port
};

class FtpSession {
 public:
  FtpSession(const TransferTimeouts& timeouts, TransferAbort* abort);
  ~FtpSession();
  FtpSession(const FtpSession&) = delete;
  FtpSession& operator=(const FtpSession&) = delete;

  // False when no libcurl handle could be made.
  bool ready() const { return easy_ != nullptr && url_ != nullptr; }
  Preparation Prepare(const FtpRequest& request);
  // Runs the prepared exchange to its end: the server's last word, a timeout,
  // or a requested abort.
  ExchangeResult Run();

 private:
  using Clock = std::chrono::steady_clock;

  static int OnDebug(CURL*, curl_infotype type, char* data, std::size_t size, void* context);
  static std::size_t OnRead(char* buffer, std::size_t size, std::size_t count, void* context);
  static curl_socket_t OnOpenSocket(void* context, curlsocktype purpose, curl_sockaddr* address);
  static int OnCloseSocket(void* context, curl_socket_t socket);
  static int OnSocketOptions(void* context, curl_socket_t socket, curlsocktype purpose);
  static int OnProgress(void* context, curl_off_t, curl_off_t, curl_off_t, curl_off_t);
  static void OnAbort(void* context);

  void SetCallbacks();
  // Ends the exchange for `reason` unless it already ends for another one.
  void StopFor(StopReason reason);
  StopReason stop() const { return stop_.load(std::memory_order_acquire); }
  // Stops on a requested abort or on the end of the exchange's time.
  void CheckDeadlines(Clock::time_point now);
  // Follows the data connection while it is open; stops on a stall.
  void WatchData(Clock::time_point now);
  int NextWaitMs(Clock::time_point now) const;

  const TransferTimeouts timeouts_;
  TransferAbort* const abort_;
  CURL* easy_ = nullptr;
  CURLU* url_ = nullptr;
  CURLM* multi_ = nullptr;
  curl_slist* quote_ = nullptr;
  ExchangeFollower follower_{false};
  SocketRegistry sockets_;
  std::atomic<StopReason> stop_{StopReason::kNone};
  const platform::File* local_file_ = nullptr;

  Clock::time_point exchange_end_;  // the data must move by then
  Clock::time_point quit_end_;      // the wait for the reply to QUIT ends then

  // The data connection. libcurl holds the accepted socket open from its
  // accept until the exchange ends or the file is at its end, and the socket
  // is only looked at on this thread between libcurl's steps.
  int data_fd_ = -1;
  bool data_opened_ = false;
  bool draining_ = false;  // the whole file is with libcurl, the server still takes it
  bool drained_ = false;
  std::int64_t taken_ = 0;  // the most the server has acknowledged so far
  Clock::time_point last_progress_;
};

}  // namespace ravelin

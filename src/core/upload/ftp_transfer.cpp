#include "core/upload/ftp_transfer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string_view>

#include <curl/curl.h>

#include "core/common/utf.h"
#include "core/log/session_log.h"

// The exchange, in protocol terms: one control connection to the server (port
// 21 unless FtpServer says "host:port"), USER/PASS with the stored texts,
// "CWD <RemoteDirectory>" exactly as typed when one is set, TYPE I, a PORT
// command for an active-mode data connection on IPv4, and STOR of the upload
// file name, which replaces a remote file of that name.
//
// Error numbers in the log, chosen so that each one can be explained to the
// user from a fixed table:
//   "InternetOpen error %ld"        2 (CURLE_FAILED_INIT): no transfer session
//                                   could be set up (out of memory).
//   "Internet ftp connect error %ld" libcurl's CURLcode of the failed connection
//                                   or login: 6 server name not found (also an
//                                   FtpServer text that is no host name),
//                                   7 nothing answers at that address and port,
//                                   28 the server did not answer in time,
//                                   67 user name or password refused (also a
//                                   user name or password holding a line break,
//                                   which is never sent), 8 the server's reply
//                                   made no sense.
//   "Reported error %ld"            the FTP reply code the server gave to CWD
//                                   (550: no such directory or no access; 501:
//                                   a directory text holding a line break, which
//                                   is refused without sending it), or libcurl's
//                                   CURLcode when the server never answered it
//                                   (28 timed out, 56 connection lost).

namespace ravelin {

TransferJob MakeTransferJob(const SettingsBlock& settings, const Paths& paths) {
  TransferJob job;
  job.FtpServer = SlotText(settings.FtpServer);
  job.FtpUserName = SlotText(settings.FtpUserName);
  job.FtpPassword = SlotText(settings.FtpPassword);
  job.RemoteDirectory = SlotText(settings.RemoteDirectory);
  job.UploadFileName = SlotText(settings.UploadFileName);
  job.DataFolder = paths.DataFolder;
  return job;
}

void TransferAbort::Request() {
  requested_.store(true, std::memory_order_release);
  std::lock_guard lock(mutex_);
  if (wake_ != nullptr) wake_(context_);
}

void TransferAbort::Attach(void (*wake)(void*), void* context) {
  std::lock_guard lock(mutex_);
  wake_ = wake;
  context_ = context;
}

void TransferAbort::Detach() {
  std::lock_guard lock(mutex_);
  wake_ = nullptr;
  context_ = nullptr;
}

namespace {

constexpr char16_t kSeparator[] = u"  ";
constexpr long kCwdRefusedReply = 501;  // "syntax error in parameters"

void EnsureCurlReady() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

bool HasLineBreak(std::u16string_view text) {
  return text.find_first_of(u"\r\n") != std::u16string_view::npos;
}

std::u16string WithNumber(std::u16string_view message, long code) {
  std::u16string line(message);
  line += Utf8ToUtf16(std::to_string(static_cast<std::int32_t>(code)));
  return line;
}

void LogStamped(SessionLog& log, std::u16string_view message) {
  log.LogTimestamp();
  log.AppendLogLine(message);
  log.AppendLogLine(kSeparator);
}

void LogDirectoryFailure(SessionLog& log, std::u16string_view directory, long code) {
  std::u16string line = u"Unable to set directory to ";
  line += directory;
  log.AppendLogLine(line);  // dropped whole when 200 units or longer
  log.AppendLogLine(WithNumber(u"Reported error ", code));
  log.AppendLogLine(kSeparator);
}

struct Easy {
  CURL* handle = curl_easy_init();
  ~Easy() {
    if (handle != nullptr) curl_easy_cleanup(handle);
  }
};
struct Url {
  CURLU* handle = curl_url();
  ~Url() {
    if (handle != nullptr) curl_url_cleanup(handle);
  }
};
struct SList {
  curl_slist* list = nullptr;
  ~SList() { curl_slist_free_all(list); }
};
struct Fd {
  int fd = -1;
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
};

// Builds ftp://host[:port]/<escaped name> from the server text and the upload
// file name. The name is escaped whole, so "/", "..", "?" or "#" in it can
// never change the path, and a host text that is no host name is refused.
bool BuildUrl(CURL* easy, CURLU* url, const std::string& server, const std::string& file_name) {
  std::string host = server;
  std::string port;
  if (!host.empty() && host.front() == '[') {  // [IPv6] or [IPv6]:port
    const auto close = host.find(']');
    if (close == std::string::npos) return false;
    if (close + 1 < host.size()) {
      if (host[close + 1] != ':') return false;
      port = host.substr(close + 2);
    }
    host.resize(close + 1);
  } else if (const auto colon = host.find(':'); colon != std::string::npos) {
    if (host.find(':', colon + 1) != std::string::npos) {
      host = "[" + host + "]";  // a bare IPv6 address
    } else {
      port = host.substr(colon + 1);
      host.resize(colon);
    }
  }
  if (host.empty()) return false;
  if (!port.empty() || server.back() == ':') {
    if (port.empty() || port.size() > 5 || port.find_first_not_of("0123456789") != std::string::npos)
      return false;
    const long number = std::stol(port);
    if (number < 1 || number > 65535) return false;
  }
  char* escaped = curl_easy_escape(easy, file_name.data(), static_cast<int>(file_name.size()));
  if (escaped == nullptr) return false;
  const std::string path = std::string("/") + escaped;
  curl_free(escaped);
  return curl_url_set(url, CURLUPART_SCHEME, "ftp", 0) == CURLUE_OK &&
         curl_url_set(url, CURLUPART_HOST, host.c_str(), 0) == CURLUE_OK &&
         (port.empty() || curl_url_set(url, CURLUPART_PORT, port.c_str(), 0) == CURLUE_OK) &&
         curl_url_set(url, CURLUPART_PATH, path.c_str(), 0) == CURLUE_OK;
}

// Which step of the exchange is under way, followed from the commands libcurl
// sends, so that a failure ends in the record of its own step.
enum class Step { kConnect, kDirectory, kStore };

struct Exchange {
  bool has_directory = false;
  Step step = Step::kConnect;
  bool cwd_sent = false;
  long cwd_reply = 0;  // the server's final reply to CWD; 0 before it came
};

bool IsLoginCommand(std::string_view command) {
  return command.starts_with("USER") || command.starts_with("PASS") || command.starts_with("ACCT");
}

int OnDebug(CURL*, curl_infotype type, char* data, std::size_t size, void* context) {
  auto& ex = *static_cast<Exchange*>(context);
  const std::string_view text(data, size);
  if (type == CURLINFO_HEADER_OUT) {
    if (ex.step == Step::kConnect && !IsLoginCommand(text))
      ex.step = ex.has_directory ? Step::kDirectory : Step::kStore;
    if (ex.step == Step::kDirectory) {
      if (!ex.cwd_sent && text.starts_with("CWD ")) {
        ex.cwd_sent = true;
      } else if (ex.cwd_sent) {
        ex.step = Step::kStore;
      }
    }
  } else if (type == CURLINFO_HEADER_IN) {
    // A final reply line starts with three digits and a blank.
    if (ex.step == Step::kDirectory && ex.cwd_sent && ex.cwd_reply == 0 && size >= 4 && text[0] >= '1' &&
        text[0] <= '5' && text[1] >= '0' && text[1] <= '9' && text[2] >= '0' && text[2] <= '9' &&
        text[3] == ' ')
      ex.cwd_reply = (text[0] - '0') * 100 + (text[1] - '0') * 10 + (text[2] - '0');
  }
  return 0;
}

std::size_t OnRead(char* buffer, std::size_t size, std::size_t count, void* context) {
  const int fd = *static_cast<int*>(context);
  for (;;) {
    const ssize_t n = ::read(fd, buffer, size * count);
    if (n >= 0) return static_cast<std::size_t>(n);
    if (errno != EINTR) return CURL_READFUNC_ABORT;
  }
}

void WakeMulti(void* multi) { curl_multi_wakeup(static_cast<CURLM*>(multi)); }

long Seconds(std::chrono::milliseconds ms) {
  const long s = static_cast<long>((ms.count() + 999) / 1000);
  return s < 1 ? 1 : s;
}

// Runs the prepared easy handle to its end, or until an abort is requested.
CURLcode Perform(CURL* easy, TransferAbort* abort) {
  CURLM* multi = curl_multi_init();
  if (multi == nullptr) return CURLE_OUT_OF_MEMORY;
  CURLcode result = CURLE_OK;
  if (curl_multi_add_handle(multi, easy) != CURLM_OK) {
    curl_multi_cleanup(multi);
    return CURLE_OUT_OF_MEMORY;
  }
  if (abort != nullptr) abort->Attach(WakeMulti, multi);
  for (;;) {
    if (abort != nullptr && abort->requested()) {
      result = CURLE_ABORTED_BY_CALLBACK;
      break;
    }
    int running = 0;
    if (curl_multi_perform(multi, &running) != CURLM_OK) {
      result = CURLE_OUT_OF_MEMORY;
      break;
    }
    if (running == 0) {
      int queued = 0;
      result = CURLE_RECV_ERROR;
      while (CURLMsg* msg = curl_multi_info_read(multi, &queued))
        if (msg->msg == CURLMSG_DONE) result = msg->data.result;
      break;
    }
    if (curl_multi_poll(multi, nullptr, 0, 1000, nullptr) != CURLM_OK) {
      result = CURLE_OUT_OF_MEMORY;
      break;
    }
  }
  if (abort != nullptr) abort->Detach();
  curl_multi_remove_handle(multi, easy);
  curl_multi_cleanup(multi);
  return result;
}

}  // namespace

TransferOutcome FtpTransfer(const TransferJob& job, SessionLog& log, const TransferTimeouts& timeouts,
                            TransferAbort* abort) {
  EnsureCurlReady();
  Easy easy;
  Url url;
  if (easy.handle == nullptr || url.handle == nullptr) {
    LogStamped(log, WithNumber(u"InternetOpen error ", CURLE_FAILED_INIT));
    return TransferOutcome::kSessionFailed;
  }
  if (job.FtpServer.empty()) {
    LogStamped(log, u"Please specify the FTP server in the configuration.");
    return TransferOutcome::kNoServer;
  }
  // A line break in a text sent on the control connection would end the
  // command early and let the rest of the text run as a command of its own.
  if (HasLineBreak(job.FtpUserName) || HasLineBreak(job.FtpPassword)) {
    LogStamped(log, WithNumber(u"Internet ftp connect error ", CURLE_LOGIN_DENIED));
    return TransferOutcome::kConnectFailed;
  }
  if (!BuildUrl(easy.handle, url.handle, Utf16ToUtf8(job.FtpServer), Utf16ToUtf8(job.UploadFileName))) {
    LogStamped(log, WithNumber(u"Internet ftp connect error ", CURLE_COULDNT_RESOLVE_HOST));
    return TransferOutcome::kConnectFailed;
  }

  // The export file is opened once, here: a pass that replaces it meanwhile
  // (by rename) leaves this transfer sending the complete older file.
  Fd local;
  const std::string local_path = job.DataFolder + "/" + Utf16ToUtf8(job.UploadFileName);
  struct stat st {};
  if (!HasLineBreak(job.UploadFileName)) local.fd = ::open(local_path.c_str(), O_RDONLY | O_CLOEXEC);
  if (local.fd >= 0 && (::fstat(local.fd, &st) != 0 || !S_ISREG(st.st_mode))) {
    ::close(local.fd);
    local.fd = -1;
  }

  const bool directory_unsafe = HasLineBreak(job.RemoteDirectory);
  const bool has_directory = !job.RemoteDirectory.empty() && !directory_unsafe;
  // Without a file to send (or with a directory that must not be sent) the
  // exchange stops after the login and the directory change: no STOR is sent,
  // so the remote file is never replaced by an empty or partial one.
  const bool store = local.fd >= 0 && !directory_unsafe;

  Exchange ex;
  ex.has_directory = has_directory;
  SList quote;
  const std::string user = Utf16ToUtf8(job.FtpUserName);
  const std::string password = Utf16ToUtf8(job.FtpPassword);
  if (has_directory) {
    quote.list = curl_slist_append(nullptr, ("CWD " + Utf16ToUtf8(job.RemoteDirectory)).c_str());
    if (quote.list == nullptr) {
      LogStamped(log, WithNumber(u"InternetOpen error ", CURLE_FAILED_INIT));
      return TransferOutcome::kSessionFailed;
    }
  }
  if (!store) curl_url_set(url.handle, CURLUPART_PATH, "/", 0);

  CURL* h = easy.handle;
  curl_easy_setopt(h, CURLOPT_CURLU, url.handle);
  curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "ftp");
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  // Set explicitly, even when empty, so libcurl sends the stored texts and
  // never falls back to an anonymous login.
  curl_easy_setopt(h, CURLOPT_USERNAME, user.c_str());
  curl_easy_setopt(h, CURLOPT_PASSWORD, password.c_str());
  curl_easy_setopt(h, CURLOPT_FTP_FILEMETHOD, static_cast<long>(CURLFTPMETHOD_NOCWD));
  curl_easy_setopt(h, CURLOPT_FTPPORT, "-");
  curl_easy_setopt(h, CURLOPT_FTP_USE_EPRT, 0L);
  curl_easy_setopt(h, CURLOPT_TRANSFERTEXT, 0L);
  if (quote.list != nullptr) curl_easy_setopt(h, CURLOPT_QUOTE, quote.list);
  curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(timeouts.connect.count()));
  curl_easy_setopt(h, CURLOPT_ACCEPTTIMEOUT_MS, static_cast<long>(timeouts.connect.count()));
  curl_easy_setopt(h, CURLOPT_SERVER_RESPONSE_TIMEOUT, Seconds(timeouts.reply));
  curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, Seconds(timeouts.stall));
  curl_easy_setopt(h, CURLOPT_VERBOSE, 1L);  // feeds OnDebug; nothing is printed
  curl_easy_setopt(h, CURLOPT_DEBUGFUNCTION, OnDebug);
  curl_easy_setopt(h, CURLOPT_DEBUGDATA, &ex);
  if (store) {
    curl_easy_setopt(h, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(h, CURLOPT_READFUNCTION, OnRead);
    curl_easy_setopt(h, CURLOPT_READDATA, &local.fd);
    curl_easy_setopt(h, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(st.st_size));
    curl_easy_setopt(h, CURLOPT_UPLOAD_BUFFERSIZE, 512L * 1024L);
  } else {
    curl_easy_setopt(h, CURLOPT_NOBODY, 1L);
  }

  const CURLcode result = Perform(h, abort);

  if (result != CURLE_OK && ex.step == Step::kConnect) {
    LogStamped(log, WithNumber(u"Internet ftp connect error ", result));
    return TransferOutcome::kConnectFailed;
  }
  if (directory_unsafe) {
    LogDirectoryFailure(log, job.RemoteDirectory,
                        result == CURLE_OK ? kCwdRefusedReply : static_cast<long>(result));
    return TransferOutcome::kDirectoryFailed;
  }
  if (result != CURLE_OK && ex.step == Step::kDirectory) {
    LogDirectoryFailure(log, job.RemoteDirectory,
                        ex.cwd_reply >= 400 ? ex.cwd_reply : static_cast<long>(result));
    return TransferOutcome::kDirectoryFailed;
  }
  if (result == CURLE_OK && store) {
    LogStamped(log, u"Transfer complete.");
    return TransferOutcome::kComplete;
  }
  LogStamped(log, u"Transfer failed.");
  return TransferOutcome::kFailed;
}

}  // namespace ravelin

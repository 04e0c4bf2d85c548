// The FTP transfer on Windows, through WinINet: one session opened under the
// agent name "RAVL" with the system's proxy settings, one FTP connection (port
// 21 unless FtpServer says "host:port") with the stored user name and
// password, "CWD <RemoteDirectory>" when one is set, then TYPE I, PORT (active
// mode) and STOR of the upload file name.
//
// Error numbers in the log are WinINet's (GetLastError), as Windows reports
// them:
//   "InternetOpen error %ld"         the session could not be opened.
//   "Internet ftp connect error %ld" 12007 server name not found, 12029 nothing
//                                    answers at that address and port, 12002 the
//                                    server did not answer in time, 12015 user
//                                    name or password refused (12013/12014 on
//                                    some systems), 12003 the server refused
//                                    with a reply of its own, 87 a user name or
//                                    password holding a line break (never sent)
//                                    or a server text that is no host name.
//   "Reported error %ld"             12003 the server refused the directory (no
//                                    such directory or no access), 12002 it did
//                                    not answer in time, 87 a directory text
//                                    holding a line break (never sent).
//
// WinINet has no timeouts of its own that hold for every step of an FTP
// exchange, and it reports no progress while FtpPutFileW sends: a watchdog
// closes the connection when a step takes longer than its budget, which ends
// the blocked WinINet call. The budget of the store grows with the size of the
// file (at the slowest rate a working server is expected to take), so a slow
// but steady server succeeds and a server that stops taking data is given up
// after that budget.
#include <windows.h>
#include <wininet.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

#include "core/common/utf.h"
#include "core/log/session_log.h"
#include "core/platform/process.h"
#include "core/platform/temporary_names.h"
#include "core/upload/ftp_transfer.h"

namespace ravelin {

TransferJob MakeTransferJob(const SettingsBlock& settings, const Paths& paths) {
  TransferJob job;
  job.FtpServer = SlotText(settings.FtpServer);
  job.FtpUserName = SlotText(settings.FtpUserName);
  job.FtpPassword = SlotText(settings.FtpPassword);
  job.RemoteDirectory = SlotText(settings.RemoteDirectory);
  job.UploadFileName = SlotText(settings.UploadFileName);
  job.ExportPath = ExportFilePath(paths.DataFolder, settings);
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
constexpr wchar_t kAgent[] = L"RAVL";
// The slowest rate at which a working server is expected to take the file.
constexpr std::int64_t kSlowestBytesPerSecond = 8 * 1024;
constexpr std::size_t kCopyBlock = std::size_t{1} << 20;

std::wstring WideOf(std::u16string_view text) { return std::wstring(text.begin(), text.end()); }

bool HasLineBreak(std::u16string_view text) {
  return text.find_first_of(u"\r\n") != std::u16string_view::npos;
}

std::u16string WithNumber(std::u16string_view message, DWORD code) {
  std::u16string line(message);
  line += Utf8ToUtf16(std::to_string(static_cast<std::int32_t>(code)));
  return line;
}

void LogStamped(SessionLog& log, std::u16string_view message) {
  log.LogTimestamp();
  log.AppendLogLine(message);
  log.AppendLogLine(kSeparator);
}

void LogDirectoryFailure(SessionLog& log, std::u16string_view directory, DWORD code) {
  std::u16string line = u"Unable to set directory to ";
  line += directory;
  log.AppendLogLine(line);  // dropped whole when 200 units or longer
  log.AppendLogLine(WithNumber(u"Reported error ", code));
  log.AppendLogLine(kSeparator);
}

// The host and port an FtpServer text names: "host", "host:port", "[v6]" or
// "[v6]:port"; a bare IPv6 address is taken whole. False for a text that
// names no host or a port outside 1..65535.
bool ParseServer(std::u16string_view server, std::wstring& host, INTERNET_PORT& port) {
  port = INTERNET_DEFAULT_FTP_PORT;
  std::u16string_view name = server;
  std::u16string_view port_text;
  bool has_port = false;
  if (!name.empty() && name.front() == u'[') {
    const auto close = name.find(u']');
    if (close == std::u16string_view::npos) return false;
    if (close + 1 < name.size()) {
      if (name[close + 1] != u':') return false;
      port_text = name.substr(close + 2);
      has_port = true;
    }
    name = name.substr(1, close - 1);
  } else if (const auto colon = name.find(u':'); colon != std::u16string_view::npos) {
    if (name.find(u':', colon + 1) == std::u16string_view::npos) {
      port_text = name.substr(colon + 1);
      has_port = true;
      name = name.substr(0, colon);
    }
  }
  if (name.empty() || name.find_first_of(u" /\\@\t") != std::u16string_view::npos) return false;
  if (has_port) {
    if (port_text.empty() || port_text.size() > 5) return false;
    long number = 0;
    for (char16_t c : port_text) {
      if (c < u'0' || c > u'9') return false;
      number = number * 10 + (c - u'0');
    }
    if (number < 1 || number > 65535) return false;
    port = static_cast<INTERNET_PORT>(number);
  }
  host = WideOf(name);
  return true;
}

// Ends a blocked WinINet call by closing the session (and with it the
// connection) from another thread, when a step outlives its budget or when an
// abort is requested. The transfer thread then finds its handles closed.
class Watchdog {
 public:
  explicit Watchdog(HINTERNET session) : session_(session), thread_([this] { Run(); }) {}
  ~Watchdog() {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    changed_.notify_all();
    thread_.join();
  }
  Watchdog(const Watchdog&) = delete;
  Watchdog& operator=(const Watchdog&) = delete;

  // The next step must end within `budget`.
  void Arm(std::chrono::milliseconds budget) {
    std::lock_guard lock(mutex_);
    deadline_ = std::chrono::steady_clock::now() + budget;
    armed_ = true;
    changed_.notify_all();
  }
  void Disarm() {
    std::lock_guard lock(mutex_);
    armed_ = false;
  }
  // Closes the session now (an abort).
  void Cancel() {
    std::lock_guard lock(mutex_);
    CloseLocked();
    cancelled_ = true;
  }
  static void CancelCallback(void* self) { static_cast<Watchdog*>(self)->Cancel(); }

  // Closes the session unless the watchdog did; after this the watchdog does
  // nothing more.
  void CloseSession() {
    std::lock_guard lock(mutex_);
    CloseLocked();
  }
  bool timed_out() const {
    std::lock_guard lock(mutex_);
    return timed_out_;
  }
  bool cancelled() const {
    std::lock_guard lock(mutex_);
    return cancelled_;
  }

 private:
  void CloseLocked() {
    if (session_ == nullptr) return;
    InternetCloseHandle(session_);
    session_ = nullptr;
  }
  void Run() {
    std::unique_lock lock(mutex_);
    while (!stopping_) {
      if (!armed_) {
        changed_.wait(lock);
        continue;
      }
      if (changed_.wait_until(lock, deadline_) == std::cv_status::timeout && armed_ &&
          std::chrono::steady_clock::now() >= deadline_) {
        armed_ = false;
        if (session_ != nullptr) timed_out_ = true;
        CloseLocked();
      }
    }
  }

  mutable std::mutex mutex_;
  std::condition_variable changed_;
  HINTERNET session_;
  bool armed_ = false;
  bool stopping_ = false;
  bool timed_out_ = false;
  bool cancelled_ = false;
  std::chrono::steady_clock::time_point deadline_{};
  std::thread thread_;
};

struct Handle {
  HANDLE h = INVALID_HANDLE_VALUE;
  ~Handle() {
    if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
  }
};

// The file to send: a private copy of the export file, taken when the
// transfer starts. The export file itself is read with every sharing allowed,
// so a pass that replaces it meanwhile is never held up, and the transfer
// sends the complete file it copied. The copy is removed when the transfer
// ends.
class Snapshot {
 public:
  ~Snapshot() {
    if (!path_.empty()) DeleteFileW(path_.c_str());
  }
  // False when the export file cannot be read or the copy cannot be written.
  bool Take(const std::wstring& source) {
    Handle in;
    in.h = CreateFileW(source.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                       nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (in.h == INVALID_HANDLE_VALUE) return false;
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(in.h, &info) || (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
      return false;
    // Named as every temporary file of the program, so that a copy left by
    // a process that was killed is removed by a later pass.
    const auto slash = source.find_last_of(L"\\/");
    const std::wstring folder = slash == std::wstring::npos ? std::wstring() : source.substr(0, slash + 1);
    const std::u16string base(source.begin() + static_cast<std::ptrdiff_t>(folder.size()), source.end());
    static std::atomic<unsigned> sequence{0};
    path_ = folder + WideOf(Utf8ToUtf16(platform::TemporaryName(
                         Utf16ToUtf8(base), platform::CurrentProcessId(), sequence.fetch_add(1))));
    Handle out;
    out.h = CreateFileW(path_.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                        FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_TEMPORARY, nullptr);
    if (out.h == INVALID_HANDLE_VALUE) {
      path_.clear();
      return false;
    }
    std::string buffer(kCopyBlock, '\0');
    for (;;) {
      DWORD got = 0;
      if (!ReadFile(in.h, buffer.data(), static_cast<DWORD>(buffer.size()), &got, nullptr)) return false;
      if (got == 0) break;
      DWORD put = 0;
      if (!WriteFile(out.h, buffer.data(), got, &put, nullptr) || put != got) return false;
      size_ += got;
    }
    return true;
  }
  const std::wstring& path() const { return path_; }
  std::int64_t size() const { return size_; }

 private:
  std::wstring path_;
  std::int64_t size_ = 0;
};

std::chrono::milliseconds StoreBudget(const TransferTimeouts& t, std::int64_t size) {
  // TYPE, PORT and STOR replies, the server's data connection, the data at
  // the slowest expected rate, and the final reply.
  const auto data = std::chrono::milliseconds(size * 1000 / kSlowestBytesPerSecond);
  return 3 * t.reply + t.accept + data + t.stall + t.reply;
}

void SetTimeoutOption(HINTERNET session, DWORD option, std::chrono::milliseconds value) {
  DWORD ms = static_cast<DWORD>(value.count());
  InternetSetOptionW(session, option, &ms, sizeof ms);
}

}  // namespace

TransferOutcome FtpTransfer(const TransferJob& job, SessionLog& log, const TransferTimeouts& timeouts,
                            TransferAbort* abort) {
  HINTERNET session = InternetOpenW(kAgent, INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0);
  if (session == nullptr) {
    LogStamped(log, WithNumber(u"InternetOpen error ", GetLastError()));
    return TransferOutcome::kSessionFailed;
  }
  if (job.FtpServer.empty()) {
    InternetCloseHandle(session);
    LogStamped(log, u"Please specify the FTP server in the configuration.");
    return TransferOutcome::kNoServer;
  }
  std::wstring host;
  INTERNET_PORT port = INTERNET_DEFAULT_FTP_PORT;
  // A line break in a text sent on the control connection would end the
  // command early and let the rest of the text run as a command of its own.
  if (!ParseServer(job.FtpServer, host, port) || HasLineBreak(job.FtpUserName) ||
      HasLineBreak(job.FtpPassword)) {
    InternetCloseHandle(session);
    LogStamped(log, WithNumber(u"Internet ftp connect error ", ERROR_INVALID_PARAMETER));
    return TransferOutcome::kConnectFailed;
  }
  // Where WinINet honours them, these end a step on their own.
  SetTimeoutOption(session, INTERNET_OPTION_CONNECT_TIMEOUT, timeouts.connect);
  SetTimeoutOption(session, INTERNET_OPTION_RECEIVE_TIMEOUT, timeouts.reply);
  SetTimeoutOption(session, INTERNET_OPTION_SEND_TIMEOUT, timeouts.stall);

  const std::wstring local_path = WideOf(Utf8ToUtf16(job.ExportPath));
  Snapshot snapshot;
  // Without a file to send the exchange stops after the login and the
  // directory change: the remote file is never replaced by an empty or
  // partial one.
  const bool store = !HasLineBreak(job.UploadFileName) && snapshot.Take(local_path);

  Watchdog watchdog(session);
  if (abort != nullptr) abort->Attach(Watchdog::CancelCallback, &watchdog);
  // The number to report for a step that failed: a timeout or an abort as
  // such, else WinINet's own.
  auto failure_code = [&](DWORD error) -> DWORD {
    if (watchdog.cancelled()) return ERROR_INTERNET_OPERATION_CANCELLED;
    if (watchdog.timed_out()) return ERROR_INTERNET_TIMEOUT;
    return error;
  };
  HINTERNET connection = nullptr;
  // The connection is closed before the session, on every path.
  auto finish = [&](TransferOutcome outcome) {
    if (abort != nullptr) abort->Detach();
    if (connection != nullptr && !watchdog.timed_out() && !watchdog.cancelled())
      InternetCloseHandle(connection);
    watchdog.CloseSession();
    return outcome;
  };

  const std::wstring user = WideOf(job.FtpUserName);
  const std::wstring password = WideOf(job.FtpPassword);
  // The connection, the greeting, USER and PASS.
  watchdog.Arm(std::min(timeouts.exchange, timeouts.connect + 3 * timeouts.reply));
  connection = abort != nullptr && abort->requested()
                   ? nullptr
                   : InternetConnectW(session, host.c_str(), port, user.c_str(), password.c_str(),
                                      INTERNET_SERVICE_FTP, 0, 0);
  watchdog.Disarm();
  if (connection == nullptr) {
    const DWORD code = failure_code(
        abort != nullptr && abort->requested() ? ERROR_INTERNET_OPERATION_CANCELLED : GetLastError());
    LogStamped(log, WithNumber(u"Internet ftp connect error ", code));
    return finish(TransferOutcome::kConnectFailed);
  }

  if (!job.RemoteDirectory.empty()) {
    if (HasLineBreak(job.RemoteDirectory)) {
      LogDirectoryFailure(log, job.RemoteDirectory, ERROR_INVALID_PARAMETER);
      return finish(TransferOutcome::kDirectoryFailed);
    }
    const std::wstring directory = WideOf(job.RemoteDirectory);
    watchdog.Arm(timeouts.reply);
    const BOOL changed = FtpSetCurrentDirectoryW(connection, directory.c_str());
    const DWORD error = GetLastError();
    watchdog.Disarm();
    if (!changed) {
      LogDirectoryFailure(log, job.RemoteDirectory, failure_code(error));
      return finish(TransferOutcome::kDirectoryFailed);
    }
  }

  bool stored = false;
  if (store) {
    const std::wstring remote_name = WideOf(job.UploadFileName);
    watchdog.Arm(StoreBudget(timeouts, snapshot.size()));
    stored =
        FtpPutFileW(connection, snapshot.path().c_str(), remote_name.c_str(), FTP_TRANSFER_TYPE_BINARY, 0) &&
        !watchdog.timed_out() && !watchdog.cancelled();
    watchdog.Disarm();
  }
  LogStamped(log, stored ? u"Transfer complete." : u"Transfer failed.");
  return finish(stored ? TransferOutcome::kComplete : TransferOutcome::kFailed);
}

}  // namespace ravelin

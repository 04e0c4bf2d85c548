// The FTP transfer on Windows, through WinINet: one session opened under the
// agent name "RAVL" with the system's proxy settings, one FTP connection (port
// 21 unless FtpServer says "host:port") with the stored user name and
// password, "CWD <RemoteDirectory>" when one is set, then TYPE I, the data
// connection (PORT in active mode, PASV with data_connection = passive in
// ravelin.conf) and STOR of the upload file name; with publish = rename the
// file is stored under a temporary name and renamed over the upload file name
// (RNFR/RNTO). WinINet speaks neither FTPS nor SFTP: those go through libcurl
// (transfer_engines.h).
//
// Error numbers in the log are WinINet's (GetLastError), as Windows reports
// them:
//   "InternetOpen error %ld"         the session could not be opened.
//   "Internet ftp connect error %ld" 12007 server name not found, 12029 nothing
//                                    answers at that address and port, 12002 the
//                                    server did not answer in time, 12015 user
//                                    name or password refused (12013/12014 on
//                                    some systems), 12003 the server refused
//                                    with a reply of its own, 12017 the transfer
//                                    was stopped, 87 a user name or password
//                                    holding a line break (never sent) or a
//                                    server text that is no host name.
//   "Reported error %ld"             12003 the server refused the directory (no
//                                    such directory or no access), 12002 it did
//                                    not answer in time, 12017 stopped, 87 a
//                                    directory text holding a line break (never
//                                    sent).
//
// WinINet has no timeouts of its own that hold for every step of an FTP
// exchange, and it reports no progress while FtpPutFileW sends: a watchdog
// closes the connection when a step takes longer than its budget, which ends
// the blocked WinINet call. The budget of the store grows with the size of the
// file (at the slowest rate a working server is expected to take), so a slow
// but steady server succeeds and a server that stops taking data is given up
// after that budget. Nor does WinINet tell which address the data connection
// of active mode came from.
#include <windows.h>
#include <wininet.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "core/common/utf.h"
#include "core/log/session_log.h"
#include "core/platform/file.h"
#include "core/platform/process.h"
#include "core/platform/temporary_names.h"
#include "core/settings/connection_settings.h"
#include "core/transfer/connection_check_words.h"
#include "core/transfer/connection_test.h"
#include "core/transfer/transfer.h"
#include "core/transfer/transfer_engines.h"
#include "core/transfer/transfer_log.h"
#include "core/transfer/upload_record.h"

namespace ravelin {

namespace {

constexpr wchar_t kAgent[] = L"RAVL";
// The slowest rate at which a working server is expected to take the file.
constexpr std::int64_t kSlowestBytesPerSecond = 8 * 1024;
constexpr std::size_t kCopyBlock = std::size_t{1} << 20;

std::wstring WideOf(std::u16string_view text) { return std::wstring(text.begin(), text.end()); }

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

// One connection through WinINet, from the session to the login, with the
// watchdog over every step; the connection is closed before the session.
class Connection {
 public:
  Connection(const TransferTimeouts& timeouts, TransferAbort* abort) : timeouts_(timeouts), abort_(abort) {}
  ~Connection() {
    if (abort_ != nullptr && watchdog_) abort_->Detach();
    if (connection_ != nullptr && !Stopped()) InternetCloseHandle(connection_);
    if (watchdog_) {
      watchdog_->CloseSession();
    } else if (session_ != nullptr) {
      InternetCloseHandle(session_);
    }
  }
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  // Opens the session; nothing when it opened, else the record of the failure.
  std::optional<Verdict> Open() {
    session_ = InternetOpenW(kAgent, INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0);
    if (session_ == nullptr)
      return Verdict{TransferOutcome::kSessionFailed, static_cast<long>(GetLastError())};
    // Where WinINet honours them, these end a step on their own.
    SetTimeoutOption(session_, INTERNET_OPTION_CONNECT_TIMEOUT, timeouts_.connect);
    SetTimeoutOption(session_, INTERNET_OPTION_RECEIVE_TIMEOUT, timeouts_.reply);
    SetTimeoutOption(session_, INTERNET_OPTION_SEND_TIMEOUT, timeouts_.stall);
    return std::nullopt;
  }

  // The checks made before any connection, each failure with its record.
  static std::optional<Verdict> Check(const TransferJob& job, std::wstring& host, INTERNET_PORT& port) {
    if (job.FtpServer.empty()) return Verdict{TransferOutcome::kNoServer};
    if (!ParseServer(job.FtpServer, host, port) || HasLineBreak(job.FtpUserName) ||
        HasLineBreak(job.FtpPassword))
      return Verdict{TransferOutcome::kConnectFailed, ERROR_INVALID_PARAMETER};
    return std::nullopt;
  }

  // Connects and logs in; nothing when logged in, else the record.
  std::optional<Verdict> Login(const TransferJob& job, const std::wstring& host, INTERNET_PORT port) {
    watchdog_.emplace(session_);
    if (abort_ != nullptr) abort_->Attach(Watchdog::CancelCallback, &*watchdog_);
    const std::wstring user = WideOf(job.FtpUserName);
    const std::wstring password = WideOf(job.FtpPassword);
    const DWORD flags = job.Options.connection.EffectiveDataConnection() == DataConnection::kPassive
                            ? INTERNET_FLAG_PASSIVE
                            : 0;
    // The connection, the greeting, USER and PASS.
    watchdog_->Arm(std::min(timeouts_.exchange, timeouts_.connect + 3 * timeouts_.reply));
    if (abort_ == nullptr || !abort_->requested())
      connection_ = InternetConnectW(session_, host.c_str(), port, user.c_str(), password.c_str(),
                                     INTERNET_SERVICE_FTP, flags, 0);
    const DWORD error =
        abort_ != nullptr && abort_->requested() ? ERROR_INTERNET_OPERATION_CANCELLED : GetLastError();
    watchdog_->Disarm();
    if (connection_ == nullptr) return Verdict{TransferOutcome::kConnectFailed, Failure(error)};
    return std::nullopt;
  }

  // Changes to `directory`; nothing when it changed, else the record.
  std::optional<Verdict> ChangeDirectory(std::u16string_view directory) {
    if (HasLineBreak(directory)) return Verdict{TransferOutcome::kDirectoryFailed, ERROR_INVALID_PARAMETER};
    const std::wstring wide = WideOf(directory);
    watchdog_->Arm(timeouts_.reply);
    const BOOL changed = FtpSetCurrentDirectoryW(connection_, wide.c_str());
    const DWORD error = GetLastError();
    watchdog_->Disarm();
    if (!changed) return Verdict{TransferOutcome::kDirectoryFailed, Failure(error)};
    return std::nullopt;
  }

  // Stores the local file under `remote_name`, binary.
  bool Put(const std::wstring& local, std::u16string_view remote_name, std::int64_t size) {
    const std::wstring remote = WideOf(remote_name);
    watchdog_->Arm(StoreBudget(timeouts_, size));
    const bool stored =
        FtpPutFileW(connection_, local.c_str(), remote.c_str(), FTP_TRANSFER_TYPE_BINARY, 0) && !Stopped();
    watchdog_->Disarm();
    return stored;
  }

  // The size of `name` in the current directory (TYPE I, then SIZE): one
  // command, no data connection. Nothing when the server has no such file or
  // does not tell.
  std::optional<std::uint64_t> RemoteSize(std::u16string_view name) {
    if (HasLineBreak(name)) return std::nullopt;
    const std::wstring command = L"SIZE " + WideOf(name);
    watchdog_->Arm(2 * timeouts_.reply);
    const bool asked =
        FtpCommandW(connection_, FALSE, FTP_TRANSFER_TYPE_BINARY, L"TYPE I", 0, nullptr) &&
        FtpCommandW(connection_, FALSE, FTP_TRANSFER_TYPE_BINARY, command.c_str(), 0, nullptr) && !Stopped();
    watchdog_->Disarm();
    if (!asked) return std::nullopt;
    // The reply: "213 <size>".
    DWORD error = 0;
    wchar_t reply[256] = {};
    DWORD length = static_cast<DWORD>(std::size(reply));
    if (!InternetGetLastResponseInfoW(&error, reply, &length)) return std::nullopt;
    // The length may count a terminating NUL (Wine's does), or not.
    std::wstring_view text(reply, std::min<DWORD>(length, static_cast<DWORD>(std::size(reply))));
    text = text.substr(0, text.find(L'\0'));
    while (!text.empty() && (text.back() == L'\r' || text.back() == L'\n' || text.back() == L' '))
      text.remove_suffix(1);
    if (!text.starts_with(L"213 ") || text.size() == 4 || text.size() > 4 + 19) return std::nullopt;
    std::uint64_t size = 0;
    for (const wchar_t c : text.substr(4)) {
      if (c < L'0' || c > L'9') return std::nullopt;
      size = size * 10 + static_cast<std::uint64_t>(c - L'0');
    }
    return size;
  }

  // Renames `from` over `to` in the current directory (RNFR, RNTO).
  bool Rename(std::u16string_view from, std::u16string_view to) {
    const std::wstring a = WideOf(from), b = WideOf(to);
    watchdog_->Arm(2 * timeouts_.reply);
    const bool renamed = FtpRenameFileW(connection_, a.c_str(), b.c_str()) && !Stopped();
    watchdog_->Disarm();
    return renamed;
  }

 private:
  bool Stopped() const { return watchdog_ && (watchdog_->timed_out() || watchdog_->cancelled()); }
  // The number to report for a step that failed: a timeout or an abort as
  // such, else WinINet's own.
  long Failure(DWORD error) const {
    if (watchdog_ && watchdog_->cancelled()) return ERROR_INTERNET_OPERATION_CANCELLED;
    if (watchdog_ && watchdog_->timed_out()) return ERROR_INTERNET_TIMEOUT;
    return static_cast<long>(error);
  }

  const TransferTimeouts timeouts_;
  TransferAbort* const abort_;
  HINTERNET session_ = nullptr;
  HINTERNET connection_ = nullptr;
  std::optional<Watchdog> watchdog_;
};

std::u16string Utf16Of(const std::wstring& text) { return std::u16string(text.begin(), text.end()); }

}  // namespace

TransferOutcome WinInetTransfer(const TransferJob& job, SessionLog& log, const TransferTimeouts& timeouts,
                                TransferAbort* abort) {
  const auto finish = [&](const Verdict& verdict) {
    LogVerdict(log, verdict, job.RemoteDirectory);
    return verdict.outcome;
  };
  Connection connection(timeouts, abort);
  if (const auto failed = connection.Open()) return finish(*failed);
  std::wstring host;
  INTERNET_PORT port = INTERNET_DEFAULT_FTP_PORT;
  if (const auto refusal = Connection::Check(job, host, port)) return finish(*refusal);
  if (RefuseUploadFileName(job, log)) return TransferOutcome::kFileNameRefused;

  // Without a file to send the exchange stops after the login and the
  // directory change: the remote file is never replaced by an empty or
  // partial one.
  Snapshot snapshot;
  const bool store = !HasLineBreak(job.UploadFileName) && snapshot.Take(WideOf(Utf8ToUtf16(job.ExportPath)));

  // skip_unchanged: the same bytes as the last upload to the same place are
  // not sent again. The record goes before anything is sent and comes back
  // only when the server has the whole file.
  const ConnectionSettings& settings = job.Options.connection;
  std::optional<UploadRecord> fingerprint;
  const bool keep_record = settings.skip_unchanged && store && !job.Options.data_folder.empty();
  bool record_matches = false;
  if (keep_record) {
    fingerprint =
        FingerprintOpenFile(platform::OpenRegularFileForReading(Utf16ToUtf8(Utf16Of(snapshot.path()))));
    if (fingerprint) {
      fingerprint->target = UploadTarget(job);
      record_matches = ReadUploadRecord(job.Options.data_folder) == fingerprint;
    }
    if (!record_matches) ForgetUploadRecord(job.Options.data_folder);
  }

  if (const auto failed = connection.Login(job, host, port)) return finish(*failed);
  if (!job.RemoteDirectory.empty()) {
    if (const auto failed = connection.ChangeDirectory(job.RemoteDirectory)) return finish(*failed);
  }
  // The record is trusted only as far as the server bears it out: a file
  // someone removed or replaced there is sent again.
  if (record_matches) {
    if (connection.RemoteSize(job.UploadFileName) == fingerprint->size)
      return finish({TransferOutcome::kUnchanged});
    log.LogTransferEntry(kRemoteFileDiffersMessage);
    ForgetUploadRecord(job.Options.data_folder);
  }
  if (!store) return finish({TransferOutcome::kFailed});
  if (settings.EffectivePublish() == PublishMode::kRename) {
    const std::u16string temporary = Utf8ToUtf16(TemporaryRemoteName(Utf16ToUtf8(job.UploadFileName)));
    if (!connection.Put(snapshot.path(), temporary, snapshot.size()))
      return finish({TransferOutcome::kFailed});
    if (!connection.Rename(temporary, job.UploadFileName)) return finish({TransferOutcome::kRenameFailed});
  } else if (!connection.Put(snapshot.path(), job.UploadFileName, snapshot.size())) {
    return finish({TransferOutcome::kFailed});
  }
  if (keep_record && fingerprint) WriteUploadRecord(job.Options.data_folder, *fingerprint, log);
  return finish({TransferOutcome::kComplete});
}

ConnectionCheck WinInetConnectionTest(TransferJob job, const TransferTimeouts& timeouts,
                                      TransferAbort* abort) {
  ConnectionCheck check;
  const auto fail = [&](const Verdict& verdict) {
    check.text = ConnectionCheckFailure(verdict, job.RemoteDirectory);
    return check;
  };
  Connection connection(timeouts, abort);
  if (const auto failed = connection.Open()) return fail(*failed);
  std::wstring host;
  INTERNET_PORT port = INTERNET_DEFAULT_FTP_PORT;
  if (const auto refusal = Connection::Check(job, host, port)) return fail(*refusal);
  if (const auto failed = connection.Login(job, host, port)) return fail(*failed);
  if (!job.RemoteDirectory.empty()) {
    if (const auto failed = connection.ChangeDirectory(job.RemoteDirectory)) return fail(*failed);
  }
  check.ok = true;
  check.text = ConnectionCheckSuccess(job.RemoteDirectory);
  return check;
}

}  // namespace ravelin

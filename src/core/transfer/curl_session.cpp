#include "core/transfer/curl_session.h"

#include <algorithm>
#include <chrono>
#include <mutex>
#include <string_view>

#include "core/common/sha256.h"
#include "core/transfer/http_request.h"
#include "core/transfer/server_address.h"
#include "core/transfer/transfer.h"

// The exchange, in protocol terms: one control connection to the server (port
// 21 unless FtpServer says "host:port"), USER/PASS with the stored texts,
// "CWD <RemoteDirectory>" exactly as typed when one is set, TYPE I, a PORT
// command for an active-mode data connection on IPv4, and STOR of the upload
// file name, which replaces a remote file of that name.
//
// The connection settings change it: FTPS sends AUTH TLS first and protects
// the data connection (PROT P), or speaks TLS from the first byte (implicit,
// port 990); passive mode asks for the data connection with EPSV, then PASV;
// publishing by rename stores under a temporary name and renames it with
// RNFR/RNTO. SFTP logs in over SSH (port 22) and opens the file by its path:
// the directory relative to the login folder unless it starts with "/".

namespace ravelin {

namespace {

void EnsureCurlReady() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

const char* Scheme(Protocol protocol) {
  switch (protocol) {
    case Protocol::kFtpsImplicit:
      return "ftps";
    case Protocol::kSftp:
      return "sftp";
    case Protocol::kHttps:
    case Protocol::kS3:
      return "https";
    case Protocol::kFtp:
    case Protocol::kFtps:  // AUTH TLS on an ftp:// connection
      break;
  }
  return "ftp";
}

// `text` escaped whole for a URL path: "/", "..", "?" or "#" in it never
// change the path.
bool AppendEscaped(CURL* easy, const std::string& text, std::string& path) {
  char* escaped = curl_easy_escape(easy, text.data(), static_cast<int>(text.size()));
  if (escaped == nullptr) return false;
  path += escaped;
  curl_free(escaped);
  return true;
}

// The SFTP folder as a URL path: "/~/" (the login folder) and the directory
// relative to it, or the directory itself when it starts with "/". Each of its
// parts is escaped on its own, so only its own slashes separate folders.
bool SftpFolderPath(CURL* easy, std::string directory, std::string& path) {
  while (directory.size() > 1 && directory.back() == '/') directory.pop_back();
  const bool absolute = !directory.empty() && directory.front() == '/';
  path = absolute ? "/" : "/~/";
  std::size_t at = absolute ? 1 : 0;
  while (at < directory.size()) {
    const auto slash = directory.find('/', at);
    const std::string part = directory.substr(at, slash == std::string::npos ? slash : slash - at);
    if (!AppendEscaped(easy, part, path)) return false;
    if (slash == std::string::npos) break;
    path += '/';
    at = slash + 1;
  }
  if (path.back() != '/') path += '/';
  return true;
}

// Builds <scheme>://host[:port]/<path> and allows libcurl that one protocol.
// For FTP the path is the escaped file name (the directory is changed with
// CWD); for SFTP it is the folder and the file name. Without a name the path
// is the folder. A host text that is no host name is refused.
bool SetUrl(CURL* easy, CURLU* url, const TransferRequest& request, const std::string* file_name) {
  const Protocol protocol = request.options.connection.protocol;
  const char* scheme = Scheme(protocol);
  const std::string& server = request.server;
  std::string host, port;
  if (!SplitServer(server, host, port)) return false;
  std::string path = "/";
  if (protocol == Protocol::kSftp && !SftpFolderPath(easy, request.directory, path)) return false;
  if (file_name != nullptr && !AppendEscaped(easy, *file_name, path)) return false;
  return curl_url_set(url, CURLUPART_SCHEME, scheme, 0) == CURLUE_OK &&
         curl_url_set(url, CURLUPART_HOST, host.c_str(), 0) == CURLUE_OK &&
         (port.empty() || curl_url_set(url, CURLUPART_PORT, port.c_str(), 0) == CURLUE_OK) &&
         curl_url_set(url, CURLUPART_PATH, path.c_str(), 0) == CURLUE_OK &&
         curl_easy_setopt(easy, CURLOPT_CURLU, url) == CURLE_OK &&
         curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, scheme) == CURLE_OK;
}

// A path in an SFTP quote command: in double quotes, so blanks stay in it.
std::string QuotedSftpPath(const std::string& directory, const std::string& name) {
  std::string path = directory;
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  if (!path.empty() && path.back() != '/') path += '/';
  path += name;
  if (path.empty()) path.push_back('.');  // (an assignment here trips a false -Wrestrict of GCC 12 at -O3)
  std::string quoted = "\"";
  for (const char c : path) {
    if (c == '"' || c == '\\') quoted += '\\';
    quoted += c;
  }
  quoted += '"';
  return quoted;
}

bool Append(curl_slist*& list, const std::string& line) {
  curl_slist* longer = curl_slist_append(list, line.c_str());
  if (longer == nullptr) return false;
  list = longer;
  return true;
}

void SetLogin(CURL* easy, const TransferRequest& request) {
  // Set explicitly, even when empty, so libcurl sends the stored texts and
  // never falls back to an anonymous login.
  curl_easy_setopt(easy, CURLOPT_USERNAME, request.user.c_str());
  curl_easy_setopt(easy, CURLOPT_PASSWORD, request.password.c_str());
}

// The directory is changed with the text exactly as typed (one CWD command),
// never split at its slashes, and the file is stored by its bare name.
bool SetDirectory(CURL* easy, const std::string& directory, curl_slist*& quote) {
  curl_easy_setopt(easy, CURLOPT_FTP_FILEMETHOD, static_cast<long>(CURLFTPMETHOD_NOCWD));
  if (directory.empty()) return true;
  quote = curl_slist_append(nullptr, ("CWD " + directory).c_str());
  return quote != nullptr && curl_easy_setopt(easy, CURLOPT_QUOTE, quote) == CURLE_OK;
}

// The file goes as it is (TYPE I). Active mode: the server connects back to
// the address of the control connection's local end, announced with PORT;
// OnSocketOptions takes that connection only from the server's address.
// Passive mode: we connect to the server, at the address of the control
// connection (the one in its reply is not used), after EPSV or, where the
// server does not know it, PASV.
void SetDataConnection(CURL* easy, const ConnectionSettings& connection) {
  curl_easy_setopt(easy, CURLOPT_TRANSFERTEXT, 0L);
  switch (connection.EffectiveDataConnection()) {
    case DataConnection::kActive:
      curl_easy_setopt(easy, CURLOPT_FTPPORT, "-");
      curl_easy_setopt(easy, CURLOPT_FTP_USE_EPRT, 0L);
      break;
    case DataConnection::kPassive:
      curl_easy_setopt(easy, CURLOPT_FTPPORT, nullptr);
      curl_easy_setopt(easy, CURLOPT_FTP_USE_EPSV, 1L);
      curl_easy_setopt(easy, CURLOPT_FTP_SKIP_PASV_IP, 1L);
      break;
  }
}

// True when libcurl's TLS is Schannel, the TLS of Windows.
bool TlsIsSchannel() {
  const char* tls = curl_version_info(CURLVERSION_NOW)->ssl_version;
  return tls != nullptr && std::string_view(tls).starts_with("Schannel");
}

// Which servers a TLS connection trusts. A pinned key is trust enough: the
// server whose key matches is accepted without a CA or a host-name match, as
// the desktop clients treat a stored certificate fingerprint, and any other
// key is refused whatever tls_verify says. Without a pin, tls_verify asks for
// a certificate valid for the server's name from a CA the system trusts (or
// from the CA file of `options`).
//
// Schannel also asks whether the certificate was revoked. Where the CA
// publishes no revocation list, or the list cannot be reached from the shop's
// network, that question has no answer, and Schannel's default would then
// refuse every upload; best effort refuses a certificate that is listed as
// revoked and lets an unanswered question pass. (The other TLS libraries
// ignore the option.)
void SetTlsTrust(CURL* easy, const TransferOptions& options) {
  const ConnectionSettings& c = options.connection;
  const bool verify = c.tls_verify && c.tls_pinned_key.empty();
  curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, verify ? 1L : 0L);
  curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, verify ? 2L : 0L);
  if (!options.tls_ca_file.empty()) curl_easy_setopt(easy, CURLOPT_CAINFO, options.tls_ca_file.c_str());
  curl_easy_setopt(easy, CURLOPT_SSL_OPTIONS, static_cast<long>(CURLSSLOPT_REVOKE_BEST_EFFORT));
  if (!c.tls_pinned_key.empty()) curl_easy_setopt(easy, CURLOPT_PINNEDPUBLICKEY, c.tls_pinned_key.c_str());
}

long Seconds(std::chrono::milliseconds ms) {
  const long s = static_cast<long>((ms.count() + 999) / 1000);
  return s < 1 ? 1 : s;
}

// libcurl keeps the waits for a connection, for the server's data connection
// and for each reply; the time of the whole exchange, the stall of the data
// connection and the wait for the reply to QUIT are watched here.
void SetTimeouts(CURL* easy, const TransferTimeouts& timeouts) {
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(timeouts.connect.count()));
  curl_easy_setopt(easy, CURLOPT_ACCEPTTIMEOUT_MS, static_cast<long>(timeouts.accept.count()));
  curl_easy_setopt(easy, CURLOPT_SERVER_RESPONSE_TIMEOUT, Seconds(timeouts.reply));
  // One connection per transfer, closed (with QUIT) before the run ends, so
  // that nothing waits on the server after the outcome is known.
  curl_easy_setopt(easy, CURLOPT_FORBID_REUSE, 1L);
}

// How long the reply to QUIT is waited for once the outcome is known.
constexpr auto kQuitWait = std::chrono::seconds(2);
// How often the data connection is looked at while it is open.
constexpr auto kDataWatchPeriod = std::chrono::milliseconds(50);
// The longest a server is given, beyond the reply time, to read what is still
// on the way to it at the end of the file.
constexpr auto kLongestCatchUp = std::chrono::minutes(10);

CURLcode StopCode(StopReason reason) {
  return reason == StopReason::kAborted ? CURLE_ABORTED_BY_CALLBACK : CURLE_OPERATION_TIMEDOUT;
}

}  // namespace

bool ActiveTlsUnsupported(const ConnectionSettings& connection) {
  const bool tls = connection.protocol == Protocol::kFtps || connection.protocol == Protocol::kFtpsImplicit;
  return tls && connection.EffectiveDataConnection() == DataConnection::kActive &&
         curl_version_info(CURLVERSION_NOW)->version_num < 0x075900;
}

CurlSession::CurlSession(const TransferTimeouts& timeouts, TransferAbort* abort)
    : timeouts_(timeouts), abort_(abort) {
  EnsureCurlReady();
  easy_ = curl_easy_init();
  url_ = curl_url();
}

CurlSession::~CurlSession() {
  if (easy_ != nullptr) curl_easy_cleanup(easy_);
  if (url_ != nullptr) curl_url_cleanup(url_);
  curl_slist_free_all(quote_);
  curl_slist_free_all(postquote_);
  curl_slist_free_all(headers_);
}

Preparation CurlSession::Prepare(const TransferRequest& request) {
  if (!ready()) return Preparation::kNoSession;
  const ConnectionSettings& connection = request.options.connection;
  protocol_ = connection.protocol;
  has_directory_ = !request.directory.empty();
  if (IsHttp(protocol_)) return PrepareHttp(request);
  const bool store = request.local_file != nullptr;
  const bool ask_size = !store && request.ask_size;
  const bool rename = store && connection.EffectivePublish() == PublishMode::kRename;
  const std::string stored_name = rename ? TemporaryRemoteName(request.remote_name) : request.remote_name;
  const std::string* file_name = store ? &stored_name : ask_size ? &request.remote_name : nullptr;
  if (!SetUrl(easy_, url_, request, file_name)) return Preparation::kBadServer;
  SetLogin(easy_, request);
  if (protocol_ == Protocol::kSftp) {
    if (!SetSftpPaths(request, file_name != nullptr)) return Preparation::kNoSession;
  } else {
    if (!SetDirectory(easy_, request.directory, quote_)) return Preparation::kNoSession;
    SetDataConnection(easy_, connection);
  }
  if (rename && !SetRename(request)) return Preparation::kNoSession;
  SetSecurity(request);
  SetTimeouts(easy_, timeouts_);
  SetCallbacks();
  follower_ = ExchangeFollower(has_directory_);
  if (store) {
    local_file_ = request.local_file;
    curl_easy_setopt(easy_, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(easy_, CURLOPT_READFUNCTION, OnRead);
    curl_easy_setopt(easy_, CURLOPT_READDATA, this);
    // The size is not announced: libcurl then asks for more until the file
    // ends, which lets OnRead hold the end back until the server has taken
    // the data.
    curl_easy_setopt(easy_, CURLOPT_UPLOAD_BUFFERSIZE, 512L * 1024L);
  } else {
    // Nothing moves: for a file, its size is asked (FTP SIZE, SFTP stat).
    curl_easy_setopt(easy_, CURLOPT_NOBODY, 1L);
  }
  return Preparation::kReady;
}

Preparation CurlSession::PrepareHttp(const TransferRequest& request) {
  const ConnectionSettings& c = request.options.connection;
  const bool s3 = protocol_ == Protocol::kS3;
  const bool store = request.local_file != nullptr;
  const bool move = !store && !request.move_from.empty();
  const bool ask_size = !store && !move && request.ask_size;
  // The name the request is about: the file (under its temporary name when
  // published by rename), the file to move, or none (the folder or bucket, for
  // a test of the login).
  std::string name;
  if (store) {
    name = c.EffectivePublish() == PublishMode::kRename ? TemporaryRemoteName(request.remote_name)
                                                        : request.remote_name;
  } else if (move) {
    name = request.move_from;
  } else if (ask_size) {
    name = request.remote_name;
  }
  const auto target = MakeHttpTarget(c, request.server, request.directory, name);
  if (!target)
    return s3 && MakeHttpTarget(ConnectionSettings{}, request.server, "", "") ? Preparation::kNoBucket
                                                                              : Preparation::kBadServer;
  // Set whole: a path set on its own would have its percent-encodings turned
  // to lower case, and S3 signs the upper-case ones.
  if (curl_url_set(url_, CURLUPART_URL, HttpUrl(*target).c_str(), 0) != CURLUE_OK ||
      curl_easy_setopt(easy_, CURLOPT_CURLU, url_) != CURLE_OK ||
      curl_easy_setopt(easy_, CURLOPT_PROTOCOLS_STR, "https") != CURLE_OK)
    return Preparation::kBadServer;
  curl_easy_setopt(easy_, CURLOPT_FOLLOWLOCATION, 0L);
  SetLogin(easy_, request);
  if (s3) {
    // The whole provider string: libcurl would otherwise take the region and
    // the service from the host name's labels, which other stores name
    // differently.
    const std::string provider = "aws:amz:" + c.s3_region + ":s3";
    curl_easy_setopt(easy_, CURLOPT_AWS_SIGV4, provider.c_str());
  } else {
    curl_easy_setopt(easy_, CURLOPT_HTTPAUTH, static_cast<long>(CURLAUTH_BASIC));
  }
  SetTlsTrust(easy_, request.options);

  bool ok = true;
  // libcurl signs the body of no upload itself: the hash of the file (or of
  // no body) goes with the request, and into the signature.
  if (s3)
    ok = ok && Append(headers_, "x-amz-content-sha256: " +
                                    (store ? request.payload_sha256 : std::string(kEmptyPayloadSha256)));
  if (store) {
    if (!request.options.content_type.empty())
      ok = ok && Append(headers_, "Content-Type: " + request.options.content_type);
    // Visitors and caches fetch the list afresh rather than keep an old one.
    if (s3) ok = ok && Append(headers_, "Cache-Control: no-cache");
    platform::FileStamp stamp;
    if (!platform::GetFileStamp(*request.local_file, stamp)) return Preparation::kNoSession;
    upload_size_ = stamp.size;
    local_file_ = request.local_file;
    curl_easy_setopt(easy_, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(easy_, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(upload_size_));
    curl_easy_setopt(easy_, CURLOPT_READFUNCTION, OnRead);
    curl_easy_setopt(easy_, CURLOPT_READDATA, this);
    curl_easy_setopt(easy_, CURLOPT_UPLOAD_BUFFERSIZE, 512L * 1024L);
  } else if (move) {
    const auto destination = MakeHttpTarget(c, request.server, request.directory, request.remote_name);
    ok = ok && destination && Append(headers_, "Destination: " + HttpUrl(*destination)) &&
         Append(headers_, "Overwrite: T");
    curl_easy_setopt(easy_, CURLOPT_CUSTOMREQUEST, "MOVE");
    curl_easy_setopt(easy_, CURLOPT_NOBODY, 1L);
  } else if (ask_size || s3) {
    // HEAD: the file's size, or (s3, for a test) whether the bucket answers.
    curl_easy_setopt(easy_, CURLOPT_NOBODY, 1L);
  } else {
    // A test of the login and the folder: WebDAV's PROPFIND of the folder
    // itself, which lists nothing.
    ok = ok && Append(headers_, "Depth: 0");
    curl_easy_setopt(easy_, CURLOPT_CUSTOMREQUEST, "PROPFIND");
    curl_easy_setopt(easy_, CURLOPT_NOBODY, 1L);
  }
  if (!ok || (headers_ != nullptr && curl_easy_setopt(easy_, CURLOPT_HTTPHEADER, headers_) != CURLE_OK))
    return Preparation::kNoSession;
  SetTimeouts(easy_, timeouts_);
  SetCallbacks();
  return Preparation::kReady;
}

std::optional<std::uint64_t> CurlSession::remote_size() const {
  curl_off_t size = -1;
  if (easy_ == nullptr || curl_easy_getinfo(easy_, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &size) != CURLE_OK ||
      size < 0)
    return std::nullopt;
  // An HTTP server tells the size of the file it has only with a 200.
  if (IsHttp(protocol_) && http_status() != 200) return std::nullopt;
  return static_cast<std::uint64_t>(size);
}

long CurlSession::http_status() const {
  long status = 0;
  if (easy_ == nullptr || curl_easy_getinfo(easy_, CURLINFO_RESPONSE_CODE, &status) != CURLE_OK) return 0;
  return status;
}

std::string CurlSession::s3_error() const { return S3ErrorCode(response_body_); }

bool CurlSession::SetSftpPaths(const TransferRequest& request, bool names_file) {
  // The folder is part of the file's path. Without a file, the folder's
  // existence is asked (statvfs): nothing is listed or written.
  if (names_file || request.directory.empty()) return true;
  return Append(quote_, "statvfs " + QuotedSftpPath(request.directory, "")) &&
         curl_easy_setopt(easy_, CURLOPT_QUOTE, quote_) == CURLE_OK;
}

bool CurlSession::SetRename(const TransferRequest& request) {
  const std::string temporary = TemporaryRemoteName(request.remote_name);
  if (protocol_ == Protocol::kSftp) {
    // An SFTP rename never replaces a file (OpenSSH refuses), so the old file
    // is removed just before; a missing one is no failure ("*").
    if (!Append(postquote_, "*rm " + QuotedSftpPath(request.directory, request.remote_name)) ||
        !Append(postquote_, "rename " + QuotedSftpPath(request.directory, temporary) + " " +
                                QuotedSftpPath(request.directory, request.remote_name)))
      return false;
  } else if (!Append(postquote_, "RNFR " + temporary) || !Append(postquote_, "RNTO " + request.remote_name)) {
    return false;
  }
  return curl_easy_setopt(easy_, CURLOPT_POSTQUOTE, postquote_) == CURLE_OK;
}

void CurlSession::SetSecurity(const TransferRequest& request) {
  const ConnectionSettings& c = request.options.connection;
  switch (c.protocol) {
    case Protocol::kFtp:
    case Protocol::kHttps:  // (PrepareHttp)
    case Protocol::kS3:
      break;
    case Protocol::kFtps:
    case Protocol::kFtpsImplicit:
      // Control and data connections in TLS, or no exchange at all.
      curl_easy_setopt(easy_, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_ALL));
      curl_easy_setopt(easy_, CURLOPT_FTPSSLAUTH, static_cast<long>(CURLFTPAUTH_TLS));
      SetTlsTrust(easy_, request.options);
      // Schannel (Windows) resumes the control connection's TLS session on
      // the data connection only up to TLS 1.2; with TLS 1.3 (Windows 11 and
      // later) a server that requires the resumption (vsftpd's default, and
      // most FTPS servers now) refuses every data connection. TLS 1.2 with
      // its current ciphers is sound, and it is also the least this build
      // accepts, as OpenSSL's defaults do elsewhere.
      if (TlsIsSchannel())
        curl_easy_setopt(
            easy_, CURLOPT_SSLVERSION,
            static_cast<long>(CURL_SSLVERSION_TLSv1_2) | static_cast<long>(CURL_SSLVERSION_MAX_TLSv1_2));
      break;
    case Protocol::kSftp:
      curl_easy_setopt(easy_, CURLOPT_SSH_AUTH_TYPES,
                       static_cast<long>(CURLSSH_AUTH_PASSWORD | CURLSSH_AUTH_KEYBOARD));
      // The host key is checked before the password is sent: against the
      // recorded fingerprint, or, on first use, taken and recorded afterwards.
      if (!c.ssh_host_key_sha256.empty()) {
        curl_easy_setopt(easy_, CURLOPT_SSH_HOST_PUBLIC_KEY_SHA256, c.ssh_host_key_sha256.c_str());
      } else {
        trust_first_use_ = request.trust_first_use;
        curl_easy_setopt(easy_, CURLOPT_SSH_HOSTKEYFUNCTION, OnHostKey);
        curl_easy_setopt(easy_, CURLOPT_SSH_HOSTKEYDATA, this);
      }
      break;
  }
}

int CurlSession::OnHostKey(void* context, int, const char* key, std::size_t length) {
  auto& self = *static_cast<CurlSession*>(context);
  const Sha256::Digest digest = Sha256::Of(std::string_view(key, length));
  self.first_use_host_key_ = Base64(digest.data(), digest.size(), /*pad=*/false);
  if (self.trust_first_use_ && !self.trust_first_use_(self.first_use_host_key_)) return CURLKHMATCH_MISMATCH;
  return CURLKHMATCH_OK;
}

Step CurlSession::SftpStep() const {
  if (!logged_in_) return Step::kConnect;
  if (!file_opened_ && has_directory_) return Step::kDirectory;
  return Step::kStore;
}

// What the server sends that is not a file we asked for (the header lines
// libcurl makes of an FTP SIZE reply, an HTTP answer's body) is not written
// anywhere (libcurl would write it to standard output); the start of an HTTP
// answer's body is kept for the error it may name.
std::size_t CurlSession::OnWrite(char* data, std::size_t size, std::size_t count, void* context) {
  auto* self = static_cast<CurlSession*>(context);
  constexpr std::size_t kKeptBody = 8192;
  if (self != nullptr && self->response_body_.size() < kKeptBody)
    self->response_body_.append(data, std::min(size * count, kKeptBody - self->response_body_.size()));
  return size * count;
}

std::size_t CurlSession::OnHeader(char*, std::size_t size, std::size_t count, void*) { return size * count; }

void CurlSession::SetCallbacks() {
  curl_easy_setopt(easy_, CURLOPT_WRITEFUNCTION, OnWrite);
  curl_easy_setopt(easy_, CURLOPT_WRITEDATA, IsHttp(protocol_) ? this : nullptr);
  curl_easy_setopt(easy_, CURLOPT_HEADERFUNCTION, OnHeader);
  curl_easy_setopt(easy_, CURLOPT_VERBOSE, 1L);  // feeds OnDebug; nothing is printed
  curl_easy_setopt(easy_, CURLOPT_DEBUGFUNCTION, OnDebug);
  curl_easy_setopt(easy_, CURLOPT_DEBUGDATA, this);
  curl_easy_setopt(easy_, CURLOPT_OPENSOCKETFUNCTION, OnOpenSocket);
  curl_easy_setopt(easy_, CURLOPT_OPENSOCKETDATA, this);
  curl_easy_setopt(easy_, CURLOPT_CLOSESOCKETFUNCTION, OnCloseSocket);
  curl_easy_setopt(easy_, CURLOPT_CLOSESOCKETDATA, this);
  curl_easy_setopt(easy_, CURLOPT_SOCKOPTFUNCTION, OnSocketOptions);
  curl_easy_setopt(easy_, CURLOPT_SOCKOPTDATA, this);
  // libcurl calls this at least once a second, also while it waits inside a
  // call (for the final reply, for the reply to QUIT).
  curl_easy_setopt(easy_, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(easy_, CURLOPT_XFERINFOFUNCTION, OnProgress);
  curl_easy_setopt(easy_, CURLOPT_XFERINFODATA, this);
}

int CurlSession::OnDebug(CURL*, curl_infotype type, char* data, std::size_t size, void* context) {
  auto& self = *static_cast<CurlSession*>(context);
  const std::string_view text(data, size);
  if (IsHttp(self.protocol_)) {
    // HTTP has no steps to follow: the connection (TLS included), then the
    // request and its answer.
    if (type == CURLINFO_HEADER_OUT) self.request_sent_ = true;
    return 0;
  }
  if (type == CURLINFO_HEADER_OUT) {
    const bool quit_was_sent = self.follower_.quit_sent();
    self.follower_.OnCommand(text);
    if (!quit_was_sent && self.follower_.quit_sent())
      self.quit_end_ = Clock::now() + std::min<Clock::duration>(kQuitWait, self.timeouts_.reply);
  }
  if (type == CURLINFO_HEADER_IN) {
    self.follower_.OnReplyLine(text);
    // The final reply to the store came: the commands after it get the
    // reply time as before.
    if (self.reply_wait_stretched_ && self.follower_.stored()) {
      curl_easy_setopt(self.easy_, CURLOPT_SERVER_RESPONSE_TIMEOUT, Seconds(self.timeouts_.reply));
      self.reply_wait_stretched_ = false;
      self.final_end_ = Clock::time_point();
      self.EndDataWatch();
    }
  }
  // SFTP has no control connection to follow; libcurl says when the login
  // went through.
  if (type == CURLINFO_TEXT && self.protocol_ == Protocol::kSftp &&
      text.starts_with("Authentication complete"))
    self.logged_in_ = true;
  return 0;
}

std::size_t CurlSession::OnRead(char* buffer, std::size_t size, std::size_t count, void* context) {
  auto& self = *static_cast<CurlSession*>(context);
  if ((self.protocol_ == Protocol::kSftp || IsHttp(self.protocol_)) && !self.file_opened_) {
    // The remote file is open (HTTP: the request went out and the body is
    // asked for): from here the data moves on the one connection, which the
    // stall rule watches.
    self.file_opened_ = true;
    self.OpenData(self.control_fd_);
  }
  bool failed = false;
  const std::size_t n = platform::ReadFully(*self.local_file_, buffer, size * count, &failed);
  if (failed) return CURL_READFUNC_ABORT;
  if (IsHttp(self.protocol_)) {
    // libcurl asks for the announced size and no more: the answer is waited
    // for from the last byte on. A file that shrank meanwhile cannot fill it.
    self.read_ += n;
    if (n == 0 && self.read_ < self.upload_size_) return CURL_READFUNC_ABORT;
    if (self.read_ >= self.upload_size_) self.final_end_ = Clock::now() + self.timeouts_.reply;
    return n;
  }
  if (n > 0) return n;
  // The end of the file goes to libcurl at once, so the server learns it
  // with the last data. A slow server sends its final reply only after it has
  // read everything still on the way: the wait for that reply is stretched by
  // the time it needs for that, at the pace it has kept so far.
  if (self.protocol_ == Protocol::kSftp) {
    // The data moved on the one SSH connection, which stays watched: the
    // wait for the answers to close and rename starts again while the server
    // still takes data (WatchData).
    self.final_end_ = Clock::now() + self.timeouts_.reply;
    return 0;
  }
  if (self.data_fd_ != CURL_SOCKET_BAD) self.EndOfData();
  return 0;
}

// FTP: libcurl has written every byte (it asks for more only with an empty
// buffer) and closes the data connection next, then waits for the final
// reply with its reply timeout. What the server has not acknowledged yet is
// still on its way.
void CurlSession::EndOfData() {
  const auto now = Clock::now();
  WatchData(now);
  // The connection stays open after libcurl is done with it, ended (the
  // server finds the end right after the data) but not closed: a close with
  // something unread (a TLS session ticket the server sent) would reset the
  // connection under data the server has not read yet. The wait for the
  // reply starts again with each step the server takes (WatchData), however
  // slowly it reads; libcurl's own wait is made long enough for that, and the
  // final reply ends it (OnDebug).
  if (sockets_.Owns(data_fd_)) {
    ending_data_ = data_fd_;  // (OnCloseSocket)
  } else if (const curl_socket_t kept = UsesTls(protocol_) ? CURL_SOCKET_BAD : sockets_.EndAndKeep(data_fd_);
             kept != CURL_SOCKET_BAD) {
    // An accepted connection (active mode) is closed by libcurl itself: a
    // second handle of it stays.
    lingering_data_ = data_fd_ = kept;
  } else {
    // Nothing to watch: the time the server needs for the rest at the pace
    // it has kept.
    const std::int64_t queued = Unacknowledged(data_fd_);
    data_fd_ = CURL_SOCKET_BAD;
    if (queued > 0) {
      curl_easy_setopt(easy_, CURLOPT_SERVER_RESPONSE_TIMEOUT,
                       Seconds(timeouts_.reply + TimeToTake(queued, now)));
      reply_wait_stretched_ = true;
    }
    return;
  }
  final_end_ = now + timeouts_.reply;
  curl_easy_setopt(easy_, CURLOPT_SERVER_RESPONSE_TIMEOUT, Seconds(timeouts_.reply + kLongestCatchUp));
  reply_wait_stretched_ = true;
}

std::chrono::milliseconds CurlSession::TimeToTake(std::int64_t queued, Clock::time_point now) const {
  const std::chrono::duration<double> elapsed = now - data_started_;
  // Before a pace is known, as long as a stall would be allowed.
  if (taken_ <= 0 || elapsed < std::chrono::seconds(1)) return timeouts_.stall;
  const std::chrono::duration<double> needed(elapsed.count() * static_cast<double>(queued) /
                                             static_cast<double>(taken_));
  return std::min<std::chrono::milliseconds>(std::chrono::ceil<std::chrono::milliseconds>(needed),
                                             kLongestCatchUp);
}

void CurlSession::OpenData(curl_socket_t socket) {
  data_fd_ = socket;
  data_opened_ = true;
  last_progress_ = data_started_ = Clock::now();
}

void CurlSession::EndDataWatch() {
  data_fd_ = CURL_SOCKET_BAD;
  if (lingering_data_ != CURL_SOCKET_BAD) sockets_.Close(lingering_data_);
  lingering_data_ = CURL_SOCKET_BAD;
}

curl_socket_t CurlSession::OnOpenSocket(void* context, curlsocktype, curl_sockaddr* address) {
  return static_cast<CurlSession*>(context)->sockets_.Open(address->family, address->socktype,
                                                           address->protocol);
}

int CurlSession::OnCloseSocket(void* context, curl_socket_t socket) {
  auto& self = *static_cast<CurlSession*>(context);
  if (socket != CURL_SOCKET_BAD && socket == self.ending_data_) {
    // The data connection at the end of the file (EndOfData): ended, and
    // closed once the server has answered or the exchange is over.
    self.ending_data_ = CURL_SOCKET_BAD;
    self.lingering_data_ = socket;
    self.sockets_.EndSending(socket);
    return 0;
  }
  return self.sockets_.Close(socket);
}

// Called for each socket libcurl connects (CURLSOCKTYPE_IPCXN: the control
// connection; in passive mode also the data connection, which then needs the
// same watch as an accepted one) and for the accepted active-mode data
// connection (CURLSOCKTYPE_ACCEPT).
int CurlSession::OnSocketOptions(void* context, curl_socket_t socket, curlsocktype purpose) {
  auto& self = *static_cast<CurlSession*>(context);
  if (purpose == CURLSOCKTYPE_IPCXN) {
    if (self.control_fd_ == CURL_SOCKET_BAD) {
      self.control_fd_ = socket;
    } else if (self.protocol_ != Protocol::kSftp) {
      // Passive mode: the connection we open for the data.
      self.OpenData(socket);
    }
  }
  if (purpose == CURLSOCKTYPE_ACCEPT) {
    // Whoever reaches the announced port first is accepted; only the server
    // itself may have the file. A refusal fails the store.
    const char* server = nullptr;
    if (curl_easy_getinfo(self.easy_, CURLINFO_PRIMARY_IP, &server) != CURLE_OK || server == nullptr ||
        !PeerAddressIs(socket, server))
      return CURL_SOCKOPT_ERROR;
    self.OpenData(socket);
  }
  return CURL_SOCKOPT_OK;
}

int CurlSession::OnProgress(void* context, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  auto& self = *static_cast<CurlSession*>(context);
  const auto now = Clock::now();
  // libcurl waits for the final reply of an FTP store inside one call, and
  // calls this about once a second meanwhile: what the server still takes
  // is followed here too.
  self.WatchData(now);
  self.CheckDeadlines(now);
  if (self.stop() != StopReason::kNone) return 1;
  // The outcome is known once QUIT is sent; a silent server does not hold
  // it back for long.
  return self.follower_.quit_sent() && now >= self.quit_end_ ? 1 : 0;
}

void CurlSession::OnAbort(void* context) {
  auto& self = *static_cast<CurlSession*>(context);
  self.StopFor(StopReason::kAborted);
  self.sockets_.ShutDownAll();  // ends a wait inside libcurl at once
  curl_multi_wakeup(self.multi_);
}

void CurlSession::StopFor(StopReason reason) {
  StopReason none = StopReason::kNone;
  stop_.compare_exchange_strong(none, reason, std::memory_order_acq_rel);
}

void CurlSession::CheckDeadlines(Clock::time_point now) {
  if (abort_ != nullptr && abort_->requested()) StopFor(StopReason::kAborted);
  if (!data_opened_ && now >= exchange_end_) StopFor(StopReason::kTimedOut);
  if (final_end_ != Clock::time_point() && now >= final_end_) StopFor(StopReason::kTimedOut);
}

void CurlSession::WatchData(Clock::time_point now) {
  if (data_fd_ == CURL_SOCKET_BAD) return;
  curl_off_t sent = 0;
  curl_easy_getinfo(easy_, CURLINFO_SIZE_UPLOAD_T, &sent);
  const std::int64_t queued = Unacknowledged(data_fd_);
  if (const std::int64_t taken = sent - queued; taken > taken_) {
    taken_ = taken;
    last_progress_ = now;
    // The answer comes after the server has read the last byte: while it
    // still takes data, the time for the answer has not begun.
    if (final_end_ != Clock::time_point()) final_end_ = now + timeouts_.reply;
  } else if (now - last_progress_ >= timeouts_.stall && !(final_end_ != Clock::time_point() && queued == 0)) {
    // (Once the server has every byte, only the time for its answer counts.)
    StopFor(StopReason::kStalled);
    return;
  }
}

int CurlSession::NextWaitMs(Clock::time_point now) const {
  if (data_fd_ != CURL_SOCKET_BAD) return static_cast<int>(kDataWatchPeriod.count());
  auto wait = std::chrono::milliseconds(1000);
  if (!data_opened_) wait = std::min(wait, std::chrono::ceil<std::chrono::milliseconds>(exchange_end_ - now));
  return static_cast<int>(std::max<std::int64_t>(wait.count(), 1));
}

ExchangeResult CurlSession::Run() {
  exchange_end_ = Clock::now() + timeouts_.exchange;
  multi_ = curl_multi_init();
  if (multi_ == nullptr || curl_multi_add_handle(multi_, easy_) != CURLM_OK) {
    if (multi_ != nullptr) curl_multi_cleanup(multi_);
    multi_ = nullptr;
    return {CURLE_OUT_OF_MEMORY, StopReason::kNone, follower_.step(), follower_.directory_reply()};
  }
  if (abort_ != nullptr) abort_->Attach(OnAbort, this);
  CURLcode result = CURLE_OK;
  bool finished = false;  // by libcurl, with `result`
  for (;;) {
    CheckDeadlines(Clock::now());
    if (stop() != StopReason::kNone) break;
    int running = 0;
    if (curl_multi_perform(multi_, &running) != CURLM_OK) {
      result = CURLE_OUT_OF_MEMORY;
      finished = true;
      break;
    }
    if (running == 0) {
      int queued = 0;
      result = CURLE_RECV_ERROR;
      while (CURLMsg* msg = curl_multi_info_read(multi_, &queued))
        if (msg->msg == CURLMSG_DONE) result = msg->data.result;
      finished = true;
      break;
    }
    WatchData(Clock::now());
    if (stop() != StopReason::kNone) break;
    if (curl_multi_poll(multi_, nullptr, 0, NextWaitMs(Clock::now()), nullptr) != CURLM_OK) {
      result = CURLE_OUT_OF_MEMORY;
      finished = true;
      break;
    }
  }
  if (abort_ != nullptr) abort_->Detach();
  EndDataWatch();
  // A handle taken out before its end closes its connection without waiting
  // on the server.
  curl_multi_remove_handle(multi_, easy_);
  curl_multi_cleanup(multi_);
  multi_ = nullptr;

  const StopReason stop_reason = stop();
  if (result != CURLE_OK || !finished) {
    if (stop_reason != StopReason::kNone) result = StopCode(stop_reason);
  }
  Step step = follower_.step();
  if (protocol_ == Protocol::kSftp) step = SftpStep();
  if (IsHttp(protocol_)) step = request_sent_ ? Step::kStore : Step::kConnect;
  return {result,
          stop_reason,
          step,
          follower_.directory_reply(),
          follower_.service_closed(),
          follower_.nonsense_pending(),
          follower_.stored()};
}

}  // namespace ravelin

#pragma once
// The connection settings: how the export file travels to the server (plain
// FTP, FTP over TLS or SFTP; active or passive data connection; stored under
// its name or under a temporary name and renamed; skipped when unchanged).
//
// They live in the text file "ravelin.conf" in the data folder, beside rv.cfg,
// whose bytes never change. Lines are "key = value"; a line whose first
// non-blank character is "#" is a comment; blank lines are ignored; keys are
// lower case. A missing file or key means the default, so without the file
// every upload is plain FTP in active mode, stored under its own name.
//
// The file is read strictly, since a line that is skipped could turn a secure
// protocol back into plain FTP: a key the program does not know, a key given
// twice, a control character (NUL included) or a byte that is not UTF-8
// fails the pass before anything is sent; a UTF-8 byte-order mark at the
// start is skipped. The file must be a regular file: a link is never
// followed. A rewrite keeps comments, blank lines and the other keys where
// they stood, and replaces the file atomically with mode 0600.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ravelin {

inline constexpr std::string_view kConnectionFileName = "ravelin.conf";

enum class Protocol {
  kFtp,           // "ftp": plain FTP, password in clear text
  kFtps,          // "ftps": AUTH TLS on the control connection, PROT P
  kFtpsImplicit,  // "ftps-implicit": TLS from the first byte, port 990
  kSftp,          // "sftp": SSH file transfer, port 22
  kHttps,         // "https": HTTP PUT over TLS (WebDAV MOVE for the rename), port 443
  kS3,            // "s3": PUT Object to an S3 bucket, signed (AWS Signature V4), port 443
};

// True for the protocols that speak TLS: their certificate is checked
// (tls_verify) or pinned (tls_pinned_key).
bool UsesTls(Protocol protocol);

enum class DataConnection {
  kActive,   // "active": PORT, the server connects back
  kPassive,  // "passive": EPSV, then PASV
};

enum class PublishMode {
  kDirect,  // "direct": stored under the upload file name
  kRename,  // "rename": stored under a temporary name, then renamed over it
};

// How an S3 bucket is named in the address.
enum class S3Addressing {
  kPath,     // "path": https://endpoint/bucket/key, which every compatible store takes
  kVirtual,  // "virtual": https://bucket.endpoint/key
};

inline constexpr int kDefaultMaxDrop = 50;
inline constexpr std::string_view kDefaultS3Region = "us-east-1";

struct ConnectionSettings {
  Protocol protocol = Protocol::kFtp;
  // Unset: active for plain FTP, passive for FTPS (either kind).
  std::optional<DataConnection> data_connection;
  // Unset: direct for plain FTP (as it always was), rename for every other
  // protocol, whose failed store would otherwise leave a cut file under the
  // live name. An S3 object is replaced whole: the setting does not apply.
  std::optional<PublishMode> publish;
  bool skip_unchanged = false;
  bool tls_verify = true;
  // Empty, or one or more "sha256//<base64>" pins joined by ";".
  std::string tls_pinned_key;
  // Empty, or the 43 base64 characters OpenSSH prints after "SHA256:".
  std::string ssh_host_key_sha256;
  // A timed pass whose export has at least this many per cent fewer items
  // than the last upload to the same place does not upload; 0: never held.
  int max_drop = kDefaultMaxDrop;
  // s3: the bucket's region, as the store names it ("us-east-1", "auto"),
  // and how the bucket is addressed.
  std::string s3_region = std::string(kDefaultS3Region);
  S3Addressing s3_addressing = S3Addressing::kPath;

  DataConnection EffectiveDataConnection() const;
  PublishMode EffectivePublish() const;
  bool operator==(const ConnectionSettings&) const = default;
};

// The server port used when the server setting names none: 21, 21, 990, 22,
// 443, 443.
int DefaultPort(Protocol protocol);

// The value texts of the keys, as written in the file.
std::string_view ProtocolValue(Protocol protocol);
std::string_view DataConnectionValue(DataConnection mode);
std::string_view PublishValue(PublishMode mode);
std::string_view S3AddressingValue(S3Addressing addressing);

// The keys this program reads, in the order a new file lists them.
inline constexpr std::string_view kConnectionKeys[] = {
    "protocol",       "data_connection",     "publish",  "skip_unchanged", "tls_verify",
    "tls_pinned_key", "ssh_host_key_sha256", "max_drop", "s3_region",      "s3_addressing"};

// What reading the file gave.
struct ConnectionLoad {
  enum class Status {
    kOk,            // `settings` holds the file's values (the defaults without a file)
    kUnreadable,    // the file exists but cannot be read
    kNotRegular,    // the name is a link, a folder, a FIFO or a device
    kBadLine,       // line `line` is neither blank, a comment nor "key = value"
    kBadValue,      // `key` has the value `value`, which is not allowed
    kUnknownKey,    // line `line` gives `key`, which this program does not know
    kRepeatedKey,   // line `line` gives `key` a second time
    kBadCharacter,  // line `line`, column `column` holds a control character or a byte that is not UTF-8
  };
  Status status = Status::kOk;
  ConnectionSettings settings;
  int line = 0;    // 1-based
  int column = 0;  // 1-based, in characters
  std::string key;
  std::string value;
  unsigned byte = 0;  // kBadCharacter: the offending byte (or the control character)
  bool not_utf8 = false;

  bool ok() const { return status == Status::kOk; }
};

// The session-log message for a load that failed, naming the line or the key
// and the value (cut so that the message stays one log line).
std::u16string ConnectionLoadMessage(const ConnectionLoad& load);

// The file's lines as read, so that a rewrite changes only the values it sets.
class ConnectionFile {
 public:
  explicit ConnectionFile(std::string_view text = {});

  // The value of `key` (its last line counts), or nothing.
  std::optional<std::string> Get(std::string_view key) const;
  // Replaces the value on the first line of `key` and drops any later lines
  // of it, or appends "key = value" at the end.
  void Set(std::string_view key, std::string_view value);
  // Sets every key of kConnectionKeys from `settings` (the s3 ones for the
  // s3 protocol, or where the file has them already).
  void Put(const ConnectionSettings& settings);

  // Reads and checks the whole file (see the top of this header).
  ConnectionLoad Parse() const;
  // The file's text: every line as read except those Set() changed, each
  // ended by "\n".
  std::string Text() const;

 private:
  struct Line {
    std::string text;  // as read or as set
    std::string key;   // empty for comments, blank and malformed lines
    std::string value;
    bool malformed = false;
  };
  std::vector<Line> lines_;
  bool byte_order_mark_ = false;
};

// Reads and checks the file at `path`; a missing file gives the defaults.
ConnectionLoad LoadConnectionSettings(const std::string& path);

// Reads the file at `path` (a missing one starts with a comment line), sets
// every key from `settings` and writes it back atomically with mode 0600.
// False when it could not be written, or exists and could not be read, or is
// a link or not a regular file.
bool SaveConnectionSettings(const std::string& path, const ConnectionSettings& settings);

// Trust on first use of an SFTP server's host key: records `fingerprint` in
// the file at `path` unless one is recorded there already. The caller keeps
// other writers out (the data folder's lock) around the call.
enum class HostKeyRecord {
  kRecorded,     // none was recorded; `fingerprint` is now
  kSame,         // the same fingerprint was recorded meanwhile
  kOther,        // another fingerprint was recorded meanwhile: the server is not the one trusted
  kNotRecorded,  // the file could not be read or written
};
HostKeyRecord RecordSshHostKey(const std::string& path, std::string_view fingerprint);

// Takes back a fingerprint that RecordSshHostKey() recorded for a server that
// then refused the login: the key stays only when it is still `fingerprint`.
void ForgetSshHostKey(const std::string& path, std::string_view fingerprint);

// Checks a value of ssh_host_key_sha256 and returns its 43 characters (a
// leading "SHA256:" and trailing "=" dropped); nothing when it is malformed.
std::optional<std::string> NormalizedHostKeyFingerprint(std::string_view value);

}  // namespace ravelin

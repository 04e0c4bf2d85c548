#include "core/settings/connection_settings.h"

#include <algorithm>
#include <initializer_list>
#include <mutex>
#include <system_error>

#include "core/common/atomic_file.h"
#include "core/common/utf.h"
#include "core/platform/file.h"

namespace ravelin {

namespace {

// A settings file is a few hundred bytes; anything far larger is not one.
constexpr std::size_t kLargestFile = 64 * 1024;
// How much of a key and a value a log message shows, so that the message
// stays below the log's line limit.
constexpr std::size_t kShownKeyBytes = 40;
constexpr std::size_t kShownValueBytes = 100;

// One writer at a time within the program: the dialog on the window thread
// and the transfer recording a host key on the worker thread both read, change
// and rewrite the file.
std::mutex g_write_mutex;

constexpr std::string_view kBlanks = " \t\r";

std::string_view Trim(std::string_view s) {
  const auto first = s.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) return {};
  const auto last = s.find_last_not_of(kBlanks);
  return s.substr(first, last - first + 1);
}

bool IsBase64Char(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/';
}

bool AllBase64(std::string_view s) {
  for (const char c : s)
    if (!IsBase64Char(c)) return false;
  return true;
}

// "sha256//" and the 44 base64 characters of a 32-byte digest, one or more
// joined by ";".
bool ValidPinList(std::string_view value) {
  constexpr std::string_view kPrefix = "sha256//";
  while (true) {
    const auto end = value.find(';');
    const std::string_view pin = Trim(value.substr(0, end));
    if (!pin.starts_with(kPrefix)) return false;
    const std::string_view b64 = pin.substr(kPrefix.size());
    if (b64.size() != 44 || b64.back() != '=' || !AllBase64(b64.substr(0, 43))) return false;
    if (end == std::string_view::npos) return true;
    value.remove_prefix(end + 1);
  }
}

// Sets `out` to the one of `values` whose word in the file is `value`. The
// words are spelled once, in the functions that write them (ProtocolValue,
// ...), so that what is written always reads back.
template <typename E, typename Out>
bool ParseWord(std::string_view value, std::initializer_list<E> values, std::string_view (*word)(E),
               Out& out) {
  for (const E e : values) {
    if (word(e) == value) {
      out = e;
      return true;
    }
  }
  return false;
}

bool ParseSwitch(std::string_view value, bool& out) {
  if (value == "yes") {
    out = true;
    return true;
  }
  if (value == "no") {
    out = false;
    return true;
  }
  return false;
}

// `s` as a message shows it: cut to `bytes` (at the start of a UTF-8
// sequence, so that no character is split) and a tab shown as a blank, so
// that the message stays one plain log line.
std::string Cut(std::string_view s, std::size_t bytes) {
  std::string out;
  if (s.size() <= bytes) {
    out = s;
  } else {
    std::size_t n = bytes;
    while (n > 0 && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80) --n;
    out = std::string(s.substr(0, n)) + "...";
  }
  for (char& c : out)
    if (c == '\t') c = ' ';
  return out;
}

bool WriteWhole(const std::string& path, const std::string& text) {
  AtomicFile file;
  if (!file.Open(path, FileAccess::kOwnerOnly, TargetLinks::kRefuse)) return false;
  file.Append(text.data(), text.size());
  return file.Commit(/*sync_to_disk=*/true);
}

enum class ReadResult { kRead, kMissing, kUnreadable, kNotRegular };

ReadResult ReadWhole(const std::string& path, std::string& text) {
  text.clear();
  const platform::File file = platform::OpenOwnFileForReading(path);
  if (!file.is_open()) {
    // Nothing there means the defaults; something there that cannot be read
    // must never pass for the defaults, or a chosen protocol would silently
    // fall back to plain FTP.
    switch (platform::KindAt(path)) {
      case platform::PathKind::kMissing:
        return ReadResult::kMissing;
      case platform::PathKind::kLink:
      case platform::PathKind::kOther:
        return ReadResult::kNotRegular;
      case platform::PathKind::kRegular:
      case platform::PathKind::kUnknown:
        break;
    }
    return ReadResult::kUnreadable;
  }
  text.resize(kLargestFile + 1);
  bool failed = false;
  const std::size_t got = platform::ReadFully(file, text.data(), text.size(), &failed);
  if (failed || got > kLargestFile) return ReadResult::kUnreadable;
  text.resize(got);
  return ReadResult::kRead;
}

// Reads the file for a rewrite. A missing file starts as a short comment; a
// file that exists but cannot be read is never replaced, since its other
// lines would be lost.
std::optional<ConnectionFile> ReadForRewrite(const std::string& path) {
  std::string text;
  switch (ReadWhole(path, text)) {
    case ReadResult::kRead:
      return ConnectionFile(text);
    case ReadResult::kMissing:
      return ConnectionFile("# Ravelin connection settings: see \"Secure publishing\" in the help.\n");
    case ReadResult::kUnreadable:
    case ReadResult::kNotRegular:
      break;
  }
  return std::nullopt;
}

// Where the first character that a settings file may not hold is, if any: a
// control character other than a tab (NUL included), or a byte that is not
// part of UTF-8 text.
struct BadCharacter {
  int column = 0;  // 1-based, in characters
  unsigned byte = 0;
  bool not_utf8 = false;
};

std::optional<BadCharacter> FindBadCharacter(std::string_view line) {
  int column = 0;
  for (std::size_t at = 0; at < line.size();) {
    ++column;
    const auto lead = static_cast<unsigned char>(line[at]);
    if (lead < 0x80) {
      if ((lead < 0x20 && lead != '\t') || lead == 0x7F) return BadCharacter{column, lead, false};
      ++at;
      continue;
    }
    // The length of the sequence, and the smallest code point it may carry
    // (longer forms of smaller ones are not UTF-8).
    std::size_t length = 0;
    char32_t code = 0, least = 0;
    if ((lead & 0xE0) == 0xC0) {
      length = 2, code = lead & 0x1F, least = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
      length = 3, code = lead & 0x0F, least = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
      length = 4, code = lead & 0x07, least = 0x10000;
    } else {
      return BadCharacter{column, lead, true};
    }
    if (at + length > line.size()) return BadCharacter{column, lead, true};
    for (std::size_t k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(line[at + k]);
      if ((next & 0xC0) != 0x80) return BadCharacter{column, lead, true};
      code = (code << 6) | (next & 0x3F);
    }
    if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
      return BadCharacter{column, lead, true};
    if (code >= 0x80 && code < 0xA0) return BadCharacter{column, static_cast<unsigned>(code), false};
    at += length;
  }
  return std::nullopt;
}

std::string Hex(unsigned value) {
  constexpr char kDigits[] = "0123456789ABCDEF";
  std::string out = "0x";
  if (value > 0xFF) {
    out += kDigits[(value >> 12) & 0xF];
    out += kDigits[(value >> 8) & 0xF];
  }
  out += kDigits[(value >> 4) & 0xF];
  out += kDigits[value & 0xF];
  return out;
}

bool IsKnownKey(std::string_view key) {
  for (const std::string_view known : kConnectionKeys)
    if (key == known) return true;
  return false;
}

// A region as the stores name them: lower-case letters, digits and dashes
// ("eu-central-1", "auto"); it goes into the signature's scope and, for
// AWS, the host name.
bool ValidRegion(std::string_view value) {
  if (value.empty() || value.size() > 32 || value.front() == '-' || value.back() == '-') return false;
  for (const char c : value)
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-')) return false;
  return true;
}

// A whole number from 0 to 100, written in at most three digits.
bool ParsePercent(std::string_view value, int& out) {
  if (value.empty() || value.size() > 3 || value.find_first_not_of("0123456789") != std::string_view::npos)
    return false;
  int number = 0;
  for (const char c : value) number = number * 10 + (c - '0');
  if (number > 100) return false;
  out = number;
  return true;
}

}  // namespace

bool UsesTls(Protocol protocol) {
  return protocol == Protocol::kFtps || protocol == Protocol::kFtpsImplicit || protocol == Protocol::kHttps ||
         protocol == Protocol::kS3;
}

PublishMode ConnectionSettings::EffectivePublish() const {
  if (protocol == Protocol::kS3) return PublishMode::kDirect;
  if (publish) return *publish;
  return protocol == Protocol::kFtp ? PublishMode::kDirect : PublishMode::kRename;
}

DataConnection ConnectionSettings::EffectiveDataConnection() const {
  if (data_connection) return *data_connection;
  return protocol == Protocol::kFtps || protocol == Protocol::kFtpsImplicit ? DataConnection::kPassive
                                                                            : DataConnection::kActive;
}

int DefaultPort(Protocol protocol) {
  switch (protocol) {
    case Protocol::kFtpsImplicit:
      return 990;
    case Protocol::kSftp:
      return 22;
    case Protocol::kHttps:
    case Protocol::kS3:
      return 443;
    case Protocol::kFtp:
    case Protocol::kFtps:
      break;
  }
  return 21;
}

std::string_view ProtocolValue(Protocol protocol) {
  switch (protocol) {
    case Protocol::kFtps:
      return "ftps";
    case Protocol::kFtpsImplicit:
      return "ftps-implicit";
    case Protocol::kSftp:
      return "sftp";
    case Protocol::kHttps:
      return "https";
    case Protocol::kS3:
      return "s3";
    case Protocol::kFtp:
      break;
  }
  return "ftp";
}

std::string_view S3AddressingValue(S3Addressing addressing) {
  return addressing == S3Addressing::kVirtual ? "virtual" : "path";
}

std::string_view DataConnectionValue(DataConnection mode) {
  return mode == DataConnection::kPassive ? "passive" : "active";
}

std::string_view PublishValue(PublishMode mode) { return mode == PublishMode::kRename ? "rename" : "direct"; }

std::optional<std::string> NormalizedHostKeyFingerprint(std::string_view value) {
  if (value.starts_with("SHA256:")) value.remove_prefix(7);
  if (value.size() == 44 && value.back() == '=') value.remove_suffix(1);
  if (value.size() != 43 || !AllBase64(value)) return std::nullopt;
  return std::string(value);
}

std::u16string ConnectionLoadMessage(const ConnectionLoad& load) {
  const std::string where = "line " + std::to_string(load.line);
  std::string text;
  switch (load.status) {
    case ConnectionLoad::Status::kOk:
      return {};
    case ConnectionLoad::Status::kUnreadable:
      text = "Unable to read ravelin.conf";
      break;
    case ConnectionLoad::Status::kNotRegular:
      text = "Unable to use ravelin.conf: it is a link or not a regular file";
      break;
    case ConnectionLoad::Status::kBadLine:
      text = "Unable to use ravelin.conf: " + where + " is not key = value";
      break;
    case ConnectionLoad::Status::kBadValue:
      text = "Unable to use ravelin.conf: " + Cut(load.key, kShownKeyBytes) + " = " +
             Cut(load.value, kShownValueBytes) + " is not allowed";
      break;
    case ConnectionLoad::Status::kUnknownKey:
      text =
          "Unable to use ravelin.conf: " + where + " gives the unknown key " + Cut(load.key, kShownKeyBytes);
      break;
    case ConnectionLoad::Status::kRepeatedKey:
      text = "Unable to use ravelin.conf: " + where + " gives " + Cut(load.key, kShownKeyBytes) +
             " a second time";
      break;
    case ConnectionLoad::Status::kBadCharacter:
      text = "Unable to use ravelin.conf: " + where + ", column " + std::to_string(load.column) +
             (load.not_utf8 ? " holds the byte " + Hex(load.byte) + ", which is not UTF-8 text"
                            : " holds the control character " + Hex(load.byte));
      break;
  }
  return Utf8ToUtf16(text);
}

ConnectionFile::ConnectionFile(std::string_view text) {
  // A byte-order mark, which some editors put at the start of a UTF-8 file,
  // is no part of the first key.
  constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
  if (text.starts_with(kByteOrderMark)) {
    byte_order_mark_ = true;
    text.remove_prefix(kByteOrderMark.size());
  }
  while (!text.empty()) {
    const auto end = text.find('\n');
    std::string_view raw = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    if (raw.ends_with('\r')) raw.remove_suffix(1);
    Line line;
    line.text = std::string(raw);
    const std::string_view body = Trim(raw);
    if (!body.empty() && body.front() != '#') {
      const auto eq = body.find('=');
      const std::string_view key =
          eq == std::string_view::npos ? std::string_view() : Trim(body.substr(0, eq));
      if (key.empty()) {
        line.malformed = true;
      } else {
        line.key = std::string(key);
        line.value = std::string(Trim(body.substr(eq + 1)));
      }
    }
    lines_.push_back(std::move(line));
  }
}

std::optional<std::string> ConnectionFile::Get(std::string_view key) const {
  std::optional<std::string> value;
  for (const Line& line : lines_)
    if (line.key == key) value = line.value;
  return value;
}

void ConnectionFile::Set(std::string_view key, std::string_view value) {
  bool found = false;
  for (auto it = lines_.begin(); it != lines_.end();) {
    if (it->key != key) {
      ++it;
    } else if (found) {
      it = lines_.erase(it);
    } else {
      found = true;
      it->value = std::string(value);
      it->text = it->key + " = " + it->value;
      ++it;
    }
  }
  if (!found) {
    Line line;
    line.key = std::string(key);
    line.value = std::string(value);
    line.text = line.key + " = " + line.value;
    lines_.push_back(std::move(line));
  }
}

void ConnectionFile::Put(const ConnectionSettings& s) {
  Set("protocol", ProtocolValue(s.protocol));
  Set("data_connection", DataConnectionValue(s.EffectiveDataConnection()));
  // An S3 object is replaced whole: its publish line is left as it is (none
  // added), so a protocol changed by hand later keeps its own choice.
  if (s.protocol != Protocol::kS3) Set("publish", PublishValue(s.EffectivePublish()));
  Set("skip_unchanged", s.skip_unchanged ? "yes" : "no");
  Set("tls_verify", s.tls_verify ? "yes" : "no");
  Set("tls_pinned_key", s.tls_pinned_key);
  Set("ssh_host_key_sha256", s.ssh_host_key_sha256);
  Set("max_drop", std::to_string(s.max_drop));
  // The bucket's keys only where they mean something.
  if (s.protocol == Protocol::kS3 || Get("s3_region")) Set("s3_region", s.s3_region);
  if (s.protocol == Protocol::kS3 || Get("s3_addressing"))
    Set("s3_addressing", S3AddressingValue(s.s3_addressing));
}

ConnectionLoad ConnectionFile::Parse() const {
  ConnectionLoad load;
  ConnectionSettings& s = load.settings;
  std::vector<std::string_view> seen;
  const auto fail = [&load](ConnectionLoad::Status status, int line) {
    load.status = status;
    load.line = line;
    return load;
  };
  int number = 0;
  for (const Line& line : lines_) {
    ++number;
    if (const auto bad = FindBadCharacter(line.text)) {
      load.column = bad->column;
      load.byte = bad->byte;
      load.not_utf8 = bad->not_utf8;
      return fail(ConnectionLoad::Status::kBadCharacter, number);
    }
    if (line.malformed) return fail(ConnectionLoad::Status::kBadLine, number);
    if (line.key.empty()) continue;
    const std::string_view key = line.key;
    const std::string_view v = line.value;
    load.key = line.key;
    load.value = line.value;
    // A key this program does not know may be a misspelt one ("protocl =
    // sftp"): skipped, it would leave the default, plain FTP, in force.
    if (!IsKnownKey(key)) return fail(ConnectionLoad::Status::kUnknownKey, number);
    // Given twice, one of the two lines would be dropped without a word.
    if (std::find(seen.begin(), seen.end(), key) != seen.end())
      return fail(ConnectionLoad::Status::kRepeatedKey, number);
    seen.push_back(key);
    bool ok = true;
    if (key == "protocol") {
      ok = ParseWord(v,
                     {Protocol::kFtp, Protocol::kFtps, Protocol::kFtpsImplicit, Protocol::kSftp,
                      Protocol::kHttps, Protocol::kS3},
                     ProtocolValue, s.protocol);
    } else if (key == "data_connection") {
      ok = ParseWord(v, {DataConnection::kActive, DataConnection::kPassive}, DataConnectionValue,
                     s.data_connection);
    } else if (key == "publish") {
      ok = ParseWord(v, {PublishMode::kDirect, PublishMode::kRename}, PublishValue, s.publish);
    } else if (key == "skip_unchanged") {
      ok = ParseSwitch(v, s.skip_unchanged);
    } else if (key == "tls_verify") {
      ok = ParseSwitch(v, s.tls_verify);
    } else if (key == "tls_pinned_key") {
      ok = v.empty() || ValidPinList(v);
      if (ok) s.tls_pinned_key = std::string(v);
    } else if (key == "ssh_host_key_sha256") {
      if (v.empty()) {
        s.ssh_host_key_sha256.clear();
      } else if (auto fingerprint = NormalizedHostKeyFingerprint(v)) {
        s.ssh_host_key_sha256 = *fingerprint;
      } else {
        ok = false;
      }
    } else if (key == "max_drop") {
      ok = ParsePercent(v, s.max_drop);
    } else if (key == "s3_region") {
      ok = ValidRegion(v);
      if (ok) s.s3_region = std::string(v);
    } else if (key == "s3_addressing") {
      ok = ParseWord(v, {S3Addressing::kPath, S3Addressing::kVirtual}, S3AddressingValue, s.s3_addressing);
    }
    if (!ok) return fail(ConnectionLoad::Status::kBadValue, number);
  }
  load.key.clear();
  load.value.clear();
  return load;
}

std::string ConnectionFile::Text() const {
  std::string text = byte_order_mark_ ? "\xEF\xBB\xBF" : "";
  for (const Line& line : lines_) {
    text += line.text;
    text += '\n';
  }
  return text;
}

ConnectionLoad LoadConnectionSettings(const std::string& path) {
  std::string text;
  switch (ReadWhole(path, text)) {
    case ReadResult::kMissing:
      return {};
    case ReadResult::kUnreadable: {
      ConnectionLoad load;
      load.status = ConnectionLoad::Status::kUnreadable;
      return load;
    }
    case ReadResult::kNotRegular: {
      ConnectionLoad load;
      load.status = ConnectionLoad::Status::kNotRegular;
      return load;
    }
    case ReadResult::kRead:
      break;
  }
  return ConnectionFile(text).Parse();
}

bool SaveConnectionSettings(const std::string& path, const ConnectionSettings& settings) {
  std::lock_guard lock(g_write_mutex);
  std::optional<ConnectionFile> file = ReadForRewrite(path);
  if (!file) return false;
  file->Put(settings);
  return WriteWhole(path, file->Text());
}

HostKeyRecord RecordSshHostKey(const std::string& path, std::string_view fingerprint) {
  std::lock_guard lock(g_write_mutex);
  std::optional<ConnectionFile> file = ReadForRewrite(path);
  if (!file) return HostKeyRecord::kNotRecorded;
  // Another transfer may have met a server first since this one read the
  // file: its record stands, and a different key is not the trusted server.
  if (const auto recorded = file->Get("ssh_host_key_sha256"); recorded && !recorded->empty()) {
    const auto normalized = NormalizedHostKeyFingerprint(*recorded);
    return normalized && *normalized == fingerprint ? HostKeyRecord::kSame : HostKeyRecord::kOther;
  }
  file->Set("ssh_host_key_sha256", fingerprint);
  return WriteWhole(path, file->Text()) ? HostKeyRecord::kRecorded : HostKeyRecord::kNotRecorded;
}

void ForgetSshHostKey(const std::string& path, std::string_view fingerprint) {
  std::lock_guard lock(g_write_mutex);
  std::optional<ConnectionFile> file = ReadForRewrite(path);
  if (!file) return;
  const auto recorded = file->Get("ssh_host_key_sha256");
  if (!recorded || NormalizedHostKeyFingerprint(*recorded) != std::string(fingerprint)) return;
  file->Set("ssh_host_key_sha256", "");
  WriteWhole(path, file->Text());
}

}  // namespace ravelin

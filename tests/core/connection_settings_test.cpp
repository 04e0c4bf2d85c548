// The connection settings file "ravelin.conf", and the SHA-256 digests and
// base64 texts that its host-key fingerprints and the upload record use.
#include "core/settings/connection_settings.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>

#include "core/common/sha256.h"
#include "core/common/utf.h"
#include "support/temp_dir.h"

namespace ravelin {
namespace {

using testing::ReadFile;
using testing::TempDir;
using testing::WriteFile;
using Status = ConnectionLoad::Status;
using namespace std::string_view_literals;

constexpr char kPin[] = "sha256//YhKJKSzoTt2b5FP18fvpHo7fJYqQCjAa3HWY3tvRMwE=";
constexpr char kFingerprint[] = "nThbg6kXUpJWGl7E1IGOCspRomTxdCARLviKw6E5SY8";

// Parses text in memory through the same ConnectionFile used for the real file, so these cases
// test the parser without touching the disk.
ConnectionLoad ParseText(std::string_view text) { return ConnectionFile(text).Parse(); }

// With no ravelin.conf the load still succeeds and gives exactly the default-constructed settings:
// plain FTP, active data connection, store under the name, no skipping, TLS verified.
TEST(ConnectionSettings, MissingFileGivesTodaysBehaviour) {
  TempDir dir;
  const ConnectionLoad load = LoadConnectionSettings(dir / kConnectionFileName);
  ASSERT_TRUE(load.ok());
  EXPECT_EQ(load.settings, ConnectionSettings{});
  EXPECT_EQ(load.settings.protocol, Protocol::kFtp);
  EXPECT_EQ(load.settings.EffectiveDataConnection(), DataConnection::kActive);
  EXPECT_EQ(load.settings.EffectivePublish(), PublishMode::kDirect);
  EXPECT_FALSE(load.settings.skip_unchanged);
  EXPECT_TRUE(load.settings.tls_verify);
}

// Each row gives only a protocol line, so the data connection and publish mode come from the
// Effective* getters, which derive them from the protocol.
TEST(ConnectionSettings, DefaultsFollowTheProtocol) {
  struct Case {
    const char* value;
    Protocol protocol;
    DataConnection data;
    int port;
    PublishMode publish;
  } cases[] = {
      // Plain FTP stores under the name, as it always did; every other
      // protocol publishes by rename unless told otherwise; an S3 object is
      // replaced whole.
      {"ftp", Protocol::kFtp, DataConnection::kActive, 21, PublishMode::kDirect},
      {"ftps", Protocol::kFtps, DataConnection::kPassive, 21, PublishMode::kRename},
      {"ftps-implicit", Protocol::kFtpsImplicit, DataConnection::kPassive, 990, PublishMode::kRename},
      {"sftp", Protocol::kSftp, DataConnection::kActive, 22, PublishMode::kRename},
      {"https", Protocol::kHttps, DataConnection::kActive, 443, PublishMode::kRename},
      {"s3", Protocol::kS3, DataConnection::kActive, 443, PublishMode::kDirect},
  };
  // SCOPED_TRACE tags any failure inside the loop with the protocol text of the row being checked.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    const ConnectionLoad load = ParseText(std::string("protocol = ") + c.value + "\n");
    ASSERT_TRUE(load.ok());
    EXPECT_EQ(load.settings.protocol, c.protocol);
    // ProtocolValue must give back the exact lower-case text the parser accepts, because the
    // dialog writes settings through it.
    EXPECT_EQ(ProtocolValue(c.protocol), c.value);
    EXPECT_EQ(load.settings.EffectiveDataConnection(), c.data);
    EXPECT_EQ(DefaultPort(c.protocol), c.port);
    EXPECT_EQ(load.settings.EffectivePublish(), c.publish);
  }
  // An explicit choice wins over the protocol's default.
  EXPECT_EQ(ParseText("protocol=ftps\ndata_connection=active").settings.EffectiveDataConnection(),
            DataConnection::kActive);
  // An explicit publish = direct overrides sftp's rename default.
  EXPECT_EQ(ParseText("protocol=sftp\npublish=direct").settings.EffectivePublish(), PublishMode::kDirect);
  // For s3 the chosen publish mode is ignored: EffectivePublish stays direct even when the file
  // says rename.
  EXPECT_EQ(ParseText("protocol=s3\npublish=rename").settings.EffectivePublish(), PublishMode::kDirect);
  const ConnectionSettings s3 =
      ParseText("protocol = s3\ns3_region = eu-central-1\ns3_addressing = virtual\n").settings;
  EXPECT_EQ(s3.s3_region, "eu-central-1");
  EXPECT_EQ(s3.s3_addressing, S3Addressing::kVirtual);
  // An s3 protocol with no s3_region line reads as us-east-1.
  EXPECT_EQ(ParseText("protocol = s3").settings.s3_region, "us-east-1");
}

// One file mixes a leading byte-order mark, CRLF and LF endings, blank and indented comment lines,
// spaces and tabs around "=", and a last line without a line break; every key must still be read.
TEST(ConnectionSettings, ReadsEveryKeyAroundCommentsAndBlanks) {
  // Non-ASCII UTF-8 text in a comment is accepted; only control characters and bytes that are not
  // UTF-8 are refused (see the refusal cases).
  const std::string text = std::string("\xEF\xBB\xBF# shop settings \xC3\xA9t\xC3\xA9\r\n") +  // a BOM first
                           "\n"
                           "   # indented comment = not a key\n"
                           "  data_connection=passive  \n"
                           "publish\t=\trename\n"
                           "skip_unchanged = yes\r\n"
                           "tls_verify = no\n"
                           "tls_pinned_key = " +
                           kPin + ";" + kPin +
                           "\n"
                           "ssh_host_key_sha256 = SHA256:" +
                           kFingerprint +
                           "\n"
                           "max_drop = 20\n"
                           "protocol = ftps-implicit";  // no final line break
  // On failure the assertion prints the same message a user would see, naming the line that broke
  // the parse.
  const ConnectionLoad load = ParseText(text);
  ASSERT_TRUE(load.ok()) << Utf16ToUtf8(ConnectionLoadMessage(load));
  const ConnectionSettings& s = load.settings;
  EXPECT_EQ(s.max_drop, 20);
  // An empty text leaves max_drop at its default of 50.
  EXPECT_EQ(ParseText("").settings.max_drop, 50);
  // A byte-order mark directly before the first key on the only line is skipped too.
  EXPECT_EQ(ParseText("\xEF\xBB\xBFprotocol = ftps").settings.protocol, Protocol::kFtps);
  EXPECT_EQ(s.protocol, Protocol::kFtpsImplicit);
  EXPECT_EQ(s.data_connection, DataConnection::kPassive);
  EXPECT_EQ(s.publish, PublishMode::kRename);
  EXPECT_TRUE(s.skip_unchanged);
  EXPECT_FALSE(s.tls_verify);
  // Several pins joined by ";" are kept as one string, unchanged.
  EXPECT_EQ(s.tls_pinned_key, std::string(kPin) + ";" + kPin);
  // The "SHA256:" prefix is accepted on input but dropped before storing.
  EXPECT_EQ(s.ssh_host_key_sha256, kFingerprint);  // stored without "SHA256:"
  // An empty pin or host-key value is accepted and equals the default, meaning none.
  EXPECT_EQ(ParseText("tls_pinned_key =\nssh_host_key_sha256=").settings, ConnectionSettings{});
}

// Each case gives the status, the 1-based line and the exact message; values are case-sensitive,
// so "FTPS" and "Protocol" are refused.
TEST(ConnectionSettings, RefusesEveryLineItCannotUseSayingWhere) {
  struct Case {
    std::string_view text;
    Status status;
    int line;
    const char* message;
  } cases[] = {
      {"protocol = FTPS", Status::kBadValue, 1, "Unable to use ravelin.conf: protocol = FTPS is not allowed"},
      {"# c\nprotocol = ftps\ndata_connection = pasv", Status::kBadValue, 3,
       "Unable to use ravelin.conf: data_connection = pasv is not allowed"},
      {"publish = atomic", Status::kBadValue, 1,
       "Unable to use ravelin.conf: publish = atomic is not allowed"},
      {"skip_unchanged = true", Status::kBadValue, 1,
       "Unable to use ravelin.conf: skip_unchanged = true is not allowed"},
      {"tls_verify =", Status::kBadValue, 1, "Unable to use ravelin.conf: tls_verify =  is not allowed"},
      {"tls_pinned_key = sha256//abc=", Status::kBadValue, 1,
       "Unable to use ravelin.conf: tls_pinned_key = sha256//abc= is not allowed"},
      {"ssh_host_key_sha256 = MD5:aa:bb", Status::kBadValue, 1,
       "Unable to use ravelin.conf: ssh_host_key_sha256 = MD5:aa:bb is not allowed"},
      {"max_drop = 101", Status::kBadValue, 1, "Unable to use ravelin.conf: max_drop = 101 is not allowed"},
      {"max_drop = -5", Status::kBadValue, 1, "Unable to use ravelin.conf: max_drop = -5 is not allowed"},
      {"max_drop = 5%", Status::kBadValue, 1, "Unable to use ravelin.conf: max_drop = 5% is not allowed"},
      {"s3_region = EU-West-1", Status::kBadValue, 1,
       "Unable to use ravelin.conf: s3_region = EU-West-1 is not allowed"},
      {"s3_region = eu west", Status::kBadValue, 1,
       "Unable to use ravelin.conf: s3_region = eu west is not allowed"},
      {"s3_addressing = host", Status::kBadValue, 1,
       "Unable to use ravelin.conf: s3_addressing = host is not allowed"},
      // Every line that is not understood fails: skipped, it would leave the
      // default (plain FTP) in force without a word.
      {"Protocol = sftp", Status::kUnknownKey, 1,
       "Unable to use ravelin.conf: line 1 gives the unknown key Protocol"},
      {"# c\nprotocl = sftp", Status::kUnknownKey, 2,
       "Unable to use ravelin.conf: line 2 gives the unknown key protocl"},
      // A byte-order mark anywhere but at the start is no blank.
      {"\n\xEF\xBB\xBFprotocol = ftps", Status::kUnknownKey, 2,
       "Unable to use ravelin.conf: line 2 gives the unknown key \xEF\xBB\xBFprotocol"},
      {"protocol = sftp\nprotocol = ftp", Status::kRepeatedKey, 2,
       "Unable to use ravelin.conf: line 2 gives protocol a second time"},
      {"\nprotocol sftp", Status::kBadLine, 2, "Unable to use ravelin.conf: line 2 is not key = value"},
      {"= sftp", Status::kBadLine, 1, "Unable to use ravelin.conf: line 1 is not key = value"},
      {"protocol = ftps\nskip_unchanged = y\0"
       "es"sv,
       Status::kBadCharacter, 2,
       "Unable to use ravelin.conf: line 2, column 19 holds the control character 0x00"},
      {"# comment \x1b[31m\nprotocol = ftps", Status::kBadCharacter, 1,
       "Unable to use ravelin.conf: line 1, column 11 holds the control character 0x1B"},
      {"protocol = ftps\rprotocol = ftp", Status::kBadCharacter, 1,
       "Unable to use ravelin.conf: line 1, column 16 holds the control character 0x0D"},
      {"# \xC3\xA9\xC2\x85", Status::kBadCharacter, 1,
       "Unable to use ravelin.conf: line 1, column 4 holds the control character 0x85"},
      {"# caf\xE9", Status::kBadCharacter, 1,
       "Unable to use ravelin.conf: line 1, column 6 holds the byte 0xE9, which is not UTF-8 text"},
      {"# \xC0\xAF overlong", Status::kBadCharacter, 1,
       "Unable to use ravelin.conf: line 1, column 3 holds the byte 0xC0, which is not UTF-8 text"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // A lone CR inside a line is a control character (column 16 after the 15 characters of
    // "protocol = ftps"); only a CR directly before LF ends a line.
    const ConnectionLoad load = ParseText(c.text);
    EXPECT_EQ(load.status, c.status);
    EXPECT_EQ(load.line, c.line);
    EXPECT_EQ(Utf16ToUtf8(ConnectionLoadMessage(load)), c.message);
  }
  // The first bad line is the one reported.
  EXPECT_EQ(ParseText("protocol = x\npublish = y").key, "protocol");
}

// A 5000-character bad value is cut so the message stays under 200 units and ends in "..."; the
// leading é shows the value is decoded from UTF-8, not copied byte by byte.
TEST(ConnectionSettings, MessageForAHugeValueStaysOneLogLine) {
  const std::string value(5000, 'v');
  const ConnectionLoad load = ParseText("protocol = " + std::string("\xc3\xa9") + value);
  ASSERT_EQ(load.status, Status::kBadValue);
  const std::u16string message = ConnectionLoadMessage(load);
  EXPECT_LT(message.size(), 200u);
  EXPECT_TRUE(message.starts_with(u"Unable to use ravelin.conf: protocol = \u00e9vvv"));
  EXPECT_TRUE(message.ends_with(u"... is not allowed"));
}

// Saving replaces each known key on its first line, drops later repeats of it (the second publish
// line), keeps comments, blank lines, unknown keys and non-setting lines, and appends missing keys
// at the end.
TEST(ConnectionSettings, RewriteKeepsEveryOtherLineAndReplacesValuesInPlace) {
  TempDir dir;
  const std::string path = dir / kConnectionFileName;
  WriteFile(path,
            "# my settings\n"
            "protocol = ftp\n"
            "\n"
            "later_version_key = 7\n"
            "publish = direct\n"
            "  # about the pin\n"
            "publish = rename\r\n"
            "not a setting line\n");
  ::chmod(path.c_str(), 0644);

  // data_connection is left at its default here, yet the saved file holds "passive", the effective
  // value for ftps.
  ConnectionSettings s;
  s.protocol = Protocol::kFtps;
  s.publish = PublishMode::kRename;
  s.skip_unchanged = true;
  s.tls_verify = false;
  s.tls_pinned_key = kPin;
  // The file was made 0644 just before; the check below expects 0600 after the save, so saving
  // never keeps a wider mode.
  ASSERT_TRUE(SaveConnectionSettings(path, s));

  EXPECT_EQ(ReadFile(path),
            "# my settings\n"
            "protocol = ftps\n"
            "\n"
            "later_version_key = 7\n"
            "publish = rename\n"
            "  # about the pin\n"
            "not a setting line\n"
            "data_connection = passive\n"
            "skip_unchanged = yes\n"
            "tls_verify = no\n"
            "tls_pinned_key = " +
                std::string(kPin) +
                "\n"
                "ssh_host_key_sha256 = \n"
                "max_drop = 50\n");
#if !defined(_WIN32)  // POSIX file modes
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
#endif

  // The kept lines that are not understood still fail a pass; without them
  // the values read back.
  ConnectionFile file(ReadFile(path));
  // The kept unknown key still fails a pass, exactly as it did before the save.
  EXPECT_EQ(file.Parse().status, Status::kUnknownKey);
  // Set replaces the value of an existing line, Get reads it back, and Get gives nullopt for a key
  // with no line.
  file.Set("later_version_key", "8");
  EXPECT_EQ(file.Get("later_version_key"), "8");
  EXPECT_EQ(file.Get("no_such_key"), std::nullopt);
  std::string text = ReadFile(path);
  // 22 is the length of "later_version_key = 7\n": 21 characters plus the line break.
  text.erase(text.find("later_version_key = 7\n"), 22);
  WriteFile(path, text);
  // With the unknown key gone, the next fault is the line that is no key = value.
  EXPECT_EQ(LoadConnectionSettings(path).status, Status::kBadLine);
  // 19 is the length of "not a setting line\n".
  text.erase(text.find("not a setting line\n"), 19);
  WriteFile(path, text);
  const ConnectionLoad back = LoadConnectionSettings(path);
  ASSERT_TRUE(back.ok());
  // The saved file now names passive outright, so the read-back settings differ from s only in
  // that field.
  s.data_connection = DataConnection::kPassive;  // written out explicitly
  EXPECT_EQ(back.settings, s);
}

// A new file starts with a "# " comment header and writes protocol as a key line of its own.
TEST(ConnectionSettings, NewFileAndHostKeyRecord) {
  TempDir dir;
  const std::string path = dir / kConnectionFileName;
  ConnectionSettings s;
  s.protocol = Protocol::kSftp;
  ASSERT_TRUE(SaveConnectionSettings(path, s));
  const std::string first = ReadFile(path);
  EXPECT_TRUE(first.starts_with("# ")) << first;
  EXPECT_NE(first.find("\nprotocol = sftp\n"), std::string::npos);

  // Recording fills the empty ssh_host_key_sha256 line in place; 23 is the length of
  // "ssh_host_key_sha256 = \n", which the expected text swaps for the filled line.
  ASSERT_EQ(RecordSshHostKey(path, kFingerprint), HostKeyRecord::kRecorded);
  std::string expected = first;
  expected.replace(expected.find("ssh_host_key_sha256 = \n"), 23,
                   std::string("ssh_host_key_sha256 = ") + kFingerprint + "\n");
  EXPECT_EQ(ReadFile(path), expected);
  EXPECT_EQ(LoadConnectionSettings(path).settings.ssh_host_key_sha256, kFingerprint);

  // Trust on first use: a key recorded meanwhile stands; another one is
  // refused and leaves the file as it is.
  const std::string other = "AAAAg6kXUpJWGl7E1IGOCspRomTxdCARLviKw6E5SY8";
  // Recording the same key again reports kSame; a different key reports kOther and does not
  // overwrite the first.
  EXPECT_EQ(RecordSshHostKey(path, kFingerprint), HostKeyRecord::kSame);
  EXPECT_EQ(RecordSshHostKey(path, other), HostKeyRecord::kOther);
  // Forgetting takes a key and empties the line only when it matches the recorded one; after the
  // matching call the file is byte-for-byte what the first save wrote.
  ForgetSshHostKey(path, other);  // not the recorded one: nothing happens
  EXPECT_EQ(ReadFile(path), expected);
  ForgetSshHostKey(path, kFingerprint);
  EXPECT_EQ(ReadFile(path), first);
}

// A directory at the settings path is refused as not a regular file, and neither saving nor
// recording replaces it.
TEST(ConnectionSettings, AFileThatCannotBeReadFailsAndIsNeverReplaced) {
  TempDir dir;
  const std::string path = dir / kConnectionFileName;
  std::filesystem::create_directory(path);  // unreadable as a file, even for root
  const ConnectionLoad load = LoadConnectionSettings(path);
  EXPECT_EQ(load.status, Status::kNotRegular);
  EXPECT_EQ(Utf16ToUtf8(ConnectionLoadMessage(load)),
            "Unable to use ravelin.conf: it is a link or not a regular file");
  EXPECT_FALSE(SaveConnectionSettings(path, ConnectionSettings{}));
  EXPECT_EQ(RecordSshHostKey(path, kFingerprint), HostKeyRecord::kNotRecorded);
  EXPECT_TRUE(std::filesystem::is_directory(path));

  std::filesystem::remove(path);
  // A 100 KiB file is refused as unreadable before any parsing, rather than being parsed line by
  // line.
  WriteFile(path, std::string(100 * 1024, '#'));  // far larger than any settings file
  EXPECT_EQ(LoadConnectionSettings(path).status, Status::kUnreadable);
}

#if !defined(_WIN32)  // symbolic links and FIFOs, made by the test
// A link is never followed, to read the settings or to write them: written
// through, it would replace what it points to; read through, it could be
// anything.
TEST(ConnectionSettings, ALinkOrAFifoIsRefusedAndLeftAsItIs) {
  // The symlink points at a valid file, yet the load is refused and the target's text is left as
  // it was.
  TempDir dir;
  const std::string path = dir / kConnectionFileName;
  const std::string target = dir / "elsewhere.conf";
  WriteFile(target, "protocol = sftp\n");
  std::filesystem::create_symlink(target, path);
  EXPECT_EQ(LoadConnectionSettings(path).status, Status::kNotRegular);
  EXPECT_FALSE(SaveConnectionSettings(path, ConnectionSettings{}));
  EXPECT_EQ(RecordSshHostKey(path, kFingerprint), HostKeyRecord::kNotRecorded);
  EXPECT_TRUE(std::filesystem::is_symlink(path));
  EXPECT_EQ(ReadFile(target), "protocol = sftp\n");

  std::filesystem::remove(path);
  // Opening a FIFO for reading would normally wait for a writer; the load must return kNotRegular
  // without waiting.
  ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
  EXPECT_EQ(LoadConnectionSettings(path).status, Status::kNotRegular);  // returns at once, no writer needed
  EXPECT_FALSE(SaveConnectionSettings(path, ConnectionSettings{}));
  EXPECT_EQ(std::filesystem::status(path).type(), std::filesystem::file_type::fifo);
}
#endif

// Known digests for the empty input, "abc" and a 56-byte text whose padding needs a second 64-byte
// block.
TEST(Sha256, KnownDigestsWholeAndInPieces) {
  EXPECT_EQ(Hex(Sha256::Of("")), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(Hex(Sha256::Of("abc")), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  const std::string two_blocks = "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq";
  EXPECT_EQ(Hex(Sha256::Of(two_blocks)), "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
  // A million "a" fed in uneven pieces.
  Sha256 h;
  // Piece sizes follow n = n % 997 + 13: 1, 14, 27, … growing by 13, capped by the 997-byte piece
  // and by what is left, so pieces cross block boundaries at many offsets.
  const std::string piece(997, 'a');
  std::size_t left = 1000000;
  for (std::size_t n = 1; left > 0; n = n % 997 + 13) {
    const std::size_t take = std::min({n, left, piece.size()});
    h.Update(piece.data(), take);
    left -= take;
  }
  EXPECT_EQ(Hex(h.Finish()), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
}

// The processor's SHA instructions (where it has them) and the portable
// code give the same digest, whole or fed in pieces that cut blocks anywhere.
TEST(Sha256, BothEnginesAgree) {
  // Fills 70000 bytes from a linear congruential generator seeded with 12345, keeping bits 16 and
  // up of each state as the byte.
  std::string data(70000, '\0');
  std::uint32_t x = 12345;
  for (char& c : data) c = static_cast<char>((x = x * 1103515245 + 12345) >> 16);
  // The sizes sit on the padding edges: 55 and 56 bytes decide whether the length fits in the last
  // block, and 63, 64, 65, 127 and 128 surround block ends.
  for (const std::size_t size : {0u, 1u, 55u, 56u, 63u, 64u, 65u, 127u, 128u, 1000u, 70000u}) {
    Sha256 fast, portable(Sha256::Engine::kPortable);
    // Each piece is 1 + at % 131 bytes: 1, 2, 4, 8, … so cuts fall at uneven places within blocks.
    for (std::size_t at = 0; at < size;) {
      const std::size_t take = std::min<std::size_t>(size - at, 1 + at % 131);
      fast.Update(data.data() + at, take);
      portable.Update(data.data() + at, take);
      at += take;
    }
    EXPECT_EQ(Hex(fast.Finish()), Hex(portable.Finish())) << size;
  }
}

// One input byte gives two characters plus "==", two give three plus "=", three give four; bare
// output drops only the "=".
TEST(Sha256, Base64WithAndWithoutPadding) {
  struct Case {
    const char* in;
    const char* padded;
    const char* bare;
  } cases[] = {{"", "", ""},
               {"f", "Zg==", "Zg"},
               {"fo", "Zm8=", "Zm8"},
               {"foo", "Zm9v", "Zm9v"},
               {"\xfb\xff\xbf", "+/+/", "+/+/"}};
  for (const Case& c : cases) {
    const std::string_view in(c.in);
    EXPECT_EQ(Base64(in.data(), in.size()), c.padded);
    EXPECT_EQ(Base64(in.data(), in.size(), false), c.bare);
  }
  // NormalizedHostKeyFingerprint strips a trailing "=" and refuses a value too short to be a
  // SHA-256 fingerprint.
  EXPECT_EQ(NormalizedHostKeyFingerprint(std::string(kFingerprint) + "="), kFingerprint);
  EXPECT_EQ(NormalizedHostKeyFingerprint("SHA256:short"), std::nullopt);
}

}  // namespace
}  // namespace ravelin

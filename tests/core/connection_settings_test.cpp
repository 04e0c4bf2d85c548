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

constexpr char kPin[] = "sha256//YhKJKSzoTt2b5FP18fvpHo7fJYqQCjAa3HWY3tvRMwE=";
constexpr char kFingerprint[] = "nThbg6kXUpJWGl7E1IGOCspRomTxdCARLviKw6E5SY8";

ConnectionLoad ParseText(std::string_view text) { return ConnectionFile(text).Parse(); }

TEST(ConnectionSettings, MissingFileGivesTodaysBehaviour) {
  TempDir dir;
  const ConnectionLoad load = LoadConnectionSettings(dir / kConnectionFileName);
  ASSERT_TRUE(load.ok());
  EXPECT_EQ(load.settings, ConnectionSettings{});
  EXPECT_EQ(load.settings.protocol, Protocol::kFtp);
  EXPECT_EQ(load.settings.EffectiveDataConnection(), DataConnection::kActive);
  EXPECT_EQ(load.settings.publish, PublishMode::kDirect);
  EXPECT_FALSE(load.settings.skip_unchanged);
  EXPECT_TRUE(load.settings.tls_verify);
}

TEST(ConnectionSettings, DefaultsFollowTheProtocol) {
  struct Case {
    const char* value;
    Protocol protocol;
    DataConnection data;
    int port;
  } cases[] = {
      {"ftp", Protocol::kFtp, DataConnection::kActive, 21},
      {"ftps", Protocol::kFtps, DataConnection::kPassive, 21},
      {"ftps-implicit", Protocol::kFtpsImplicit, DataConnection::kPassive, 990},
      {"sftp", Protocol::kSftp, DataConnection::kActive, 22},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    const ConnectionLoad load = ParseText(std::string("protocol = ") + c.value + "\n");
    ASSERT_TRUE(load.ok());
    EXPECT_EQ(load.settings.protocol, c.protocol);
    EXPECT_EQ(ProtocolValue(c.protocol), c.value);
    EXPECT_EQ(load.settings.EffectiveDataConnection(), c.data);
    EXPECT_EQ(DefaultPort(c.protocol), c.port);
  }
  // An explicit choice wins over the protocol's default.
  EXPECT_EQ(ParseText("protocol=ftps\ndata_connection=active").settings.EffectiveDataConnection(),
            DataConnection::kActive);
}

TEST(ConnectionSettings, ReadsEveryKeyAroundCommentsBlanksAndUnknownKeys) {
  const std::string text = std::string("# shop settings\r\n") +
                           "\n"
                           "   # indented comment = not a key\n"
                           "protocol = sftp\n"
                           "  data_connection=passive  \n"
                           "publish\t=\trename\n"
                           "future_key = whatever: it is kept\n"
                           "skip_unchanged = yes\r\n"
                           "tls_verify = no\n"
                           "tls_pinned_key = " +
                           kPin + ";" + kPin +
                           "\n"
                           "ssh_host_key_sha256 = SHA256:" +
                           kFingerprint +
                           "\n"
                           "protocol = ftps-implicit";  // the last line of a key counts; no final line break
  const ConnectionLoad load = ParseText(text);
  ASSERT_TRUE(load.ok()) << load.line;
  const ConnectionSettings& s = load.settings;
  EXPECT_EQ(s.protocol, Protocol::kFtpsImplicit);
  EXPECT_EQ(s.data_connection, DataConnection::kPassive);
  EXPECT_EQ(s.publish, PublishMode::kRename);
  EXPECT_TRUE(s.skip_unchanged);
  EXPECT_FALSE(s.tls_verify);
  EXPECT_EQ(s.tls_pinned_key, std::string(kPin) + ";" + kPin);
  EXPECT_EQ(s.ssh_host_key_sha256, kFingerprint);  // stored without "SHA256:"
  EXPECT_EQ(ParseText("tls_pinned_key =\nssh_host_key_sha256=").settings, ConnectionSettings{});
}

TEST(ConnectionSettings, RefusesValuesThatAreNotAllowedNamingKeyAndValue) {
  struct Case {
    const char* text;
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
      // A key with capitals is a mistyped key, never an unknown one.
      {"Protocol = sftp", Status::kBadValue, 1, "Unable to use ravelin.conf: Protocol = sftp is not allowed"},
      {"\nprotocol sftp", Status::kBadLine, 2, "Unable to use ravelin.conf: line 2 is not key = value"},
      {"= sftp", Status::kBadLine, 1, "Unable to use ravelin.conf: line 1 is not key = value"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const ConnectionLoad load = ParseText(c.text);
    EXPECT_EQ(load.status, c.status);
    EXPECT_EQ(load.line, c.line);
    EXPECT_EQ(Utf16ToUtf8(ConnectionLoadMessage(load)), c.message);
  }
  // The first bad line is the one reported.
  EXPECT_EQ(ParseText("protocol = x\npublish = y").key, "protocol");
}

TEST(ConnectionSettings, MessageForAHugeValueStaysOneLogLine) {
  const std::string value(5000, 'v');
  const ConnectionLoad load = ParseText("protocol = " + std::string("\xc3\xa9") + value);
  ASSERT_EQ(load.status, Status::kBadValue);
  const std::u16string message = ConnectionLoadMessage(load);
  EXPECT_LT(message.size(), 200u);
  EXPECT_TRUE(message.starts_with(u"Unable to use ravelin.conf: protocol = \u00e9vvv"));
  EXPECT_TRUE(message.ends_with(u"... is not allowed"));
}

TEST(ConnectionSettings, RewriteKeepsCommentsAndUnknownKeysAndReplacesValuesInPlace) {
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

  ConnectionSettings s;
  s.protocol = Protocol::kFtps;
  s.publish = PublishMode::kRename;
  s.skip_unchanged = true;
  s.tls_verify = false;
  s.tls_pinned_key = kPin;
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
                "ssh_host_key_sha256 = \n");
#if !defined(_WIN32)  // POSIX file modes
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
#endif

  // The kept malformed line still fails a pass; without it the values read back.
  ConnectionFile file(ReadFile(path));
  EXPECT_EQ(file.Parse().status, Status::kBadLine);
  file.Set("later_version_key", "8");
  EXPECT_EQ(file.Get("later_version_key"), "8");
  EXPECT_EQ(file.Get("no_such_key"), std::nullopt);
  std::string text = ReadFile(path);
  text.erase(text.find("not a setting line\n"), 19);
  WriteFile(path, text);
  const ConnectionLoad back = LoadConnectionSettings(path);
  ASSERT_TRUE(back.ok());
  s.data_connection = DataConnection::kPassive;  // written out explicitly
  EXPECT_EQ(back.settings, s);
}

TEST(ConnectionSettings, NewFileAndHostKeyRecord) {
  TempDir dir;
  const std::string path = dir / kConnectionFileName;
  ConnectionSettings s;
  s.protocol = Protocol::kSftp;
  ASSERT_TRUE(SaveConnectionSettings(path, s));
  const std::string first = ReadFile(path);
  EXPECT_TRUE(first.starts_with("# ")) << first;
  EXPECT_NE(first.find("\nprotocol = sftp\n"), std::string::npos);

  ASSERT_TRUE(RecordSshHostKey(path, kFingerprint));
  std::string expected = first;
  expected.replace(expected.find("ssh_host_key_sha256 = \n"), 23,
                   std::string("ssh_host_key_sha256 = ") + kFingerprint + "\n");
  EXPECT_EQ(ReadFile(path), expected);
  EXPECT_EQ(LoadConnectionSettings(path).settings.ssh_host_key_sha256, kFingerprint);
}

TEST(ConnectionSettings, AFileThatCannotBeReadFailsAndIsNeverReplaced) {
  TempDir dir;
  const std::string path = dir / kConnectionFileName;
  std::filesystem::create_directory(path);  // unreadable as a file, even for root
  const ConnectionLoad load = LoadConnectionSettings(path);
  EXPECT_EQ(load.status, Status::kUnreadable);
  EXPECT_EQ(Utf16ToUtf8(ConnectionLoadMessage(load)), "Unable to read ravelin.conf");
  EXPECT_FALSE(SaveConnectionSettings(path, ConnectionSettings{}));
  EXPECT_FALSE(RecordSshHostKey(path, kFingerprint));
  EXPECT_TRUE(std::filesystem::is_directory(path));

  std::filesystem::remove(path);
  WriteFile(path, std::string(100 * 1024, '#'));  // far larger than any settings file
  EXPECT_EQ(LoadConnectionSettings(path).status, Status::kUnreadable);
}

TEST(Sha256, KnownDigestsWholeAndInPieces) {
  EXPECT_EQ(Hex(Sha256::Of("")), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(Hex(Sha256::Of("abc")), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  const std::string two_blocks = "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq";
  EXPECT_EQ(Hex(Sha256::Of(two_blocks)), "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
  // A million "a" fed in uneven pieces.
  Sha256 h;
  const std::string piece(997, 'a');
  std::size_t left = 1000000;
  for (std::size_t n = 1; left > 0; n = n % 997 + 13) {
    const std::size_t take = std::min({n, left, piece.size()});
    h.Update(piece.data(), take);
    left -= take;
  }
  EXPECT_EQ(Hex(h.Finish()), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
}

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
  EXPECT_EQ(NormalizedHostKeyFingerprint(std::string(kFingerprint) + "="), kFingerprint);
  EXPECT_EQ(NormalizedHostKeyFingerprint("SHA256:short"), std::nullopt);
}

}  // namespace
}  // namespace ravelin

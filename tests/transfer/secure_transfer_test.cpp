// The transfer with the settings of ravelin.conf, against real servers on
// 127.0.0.1: vsftpd with TLS (explicit and implicit, a certificate of the test
// CA, which the system does not trust) and OpenSSH's sshd for SFTP. Both run as
// root, as the tests do.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>

#include <curl/curl.h>

#include "core/settings/connection_settings.h"
#include "core/transfer/connection_test.h"
#include "core/transfer/transfer.h"
#include "core/transfer/upload_record.h"
#include "core/upload/upload_run.h"
#include "support/data_folder.h"
#include "support/loopback_address.h"
#include "support/record_builder.h"
#include "support/server_process.h"
#include "support/sftp_server.h"
#include "support/tls_ftp_server.h"
#include "transfer/transfer_fixture.h"

namespace ravelin {
namespace {

using testing::BinaryContent;
using testing::LogLines;
using testing::ReadFile;
using testing::SftpServer;
using testing::TlsFtpServer;
using testing::TransferRecord;
using testing::WriteFile;
using Lines = std::vector<std::string>;
using Tls = TlsFtpServer::Tls;

constexpr char kWrongPin[] = "sha256//YhKJKSzoTt2b5FP18fvpHo7fJYqQCjAa3HWY3tvRMwE=";

// A transfer of inventor.xml to the upload folder of a vsftpd server.
struct FtpsFixture : testing::TransferFixture {
  explicit FtpsFixture(const TlsFtpServer& server, Protocol protocol) : TransferFixture(nullptr) {
    job.FtpServer = server.address();
    job.FtpUserName = Utf8ToUtf16(TlsFtpServer::kUser);
    job.FtpPassword = Utf8ToUtf16(TlsFtpServer::kPassword);
    job.RemoteDirectory = Utf8ToUtf16(TlsFtpServer::kUploadFolder);
    job.Options.connection.protocol = protocol;
    job.Options.connection.tls_verify = false;
    job.Options.connection.tls_pinned_key = server.pinned_key();
    WriteFile(ExportFile(), content);
  }
  std::string content = BinaryContent(700 * 1024 + 3);
};

std::size_t Count(const Lines& commands, std::string_view prefix) {
  return static_cast<std::size_t>(std::count_if(commands.begin(), commands.end(),
                                                [&](const std::string& c) { return c.starts_with(prefix); }));
}

// The servers run as root (vsftpd's anonymous upload account, a throw-away
// account for sshd); elsewhere the tests say so and are skipped.
class SecureTransfer : public ::testing::Test {
 protected:
  void SetUp() override {
    if (::geteuid() != 0) GTEST_SKIP() << "vsftpd and sshd test servers need root";
  }
};

bool CurlDoesActiveTls() { return curl_version_info(CURLVERSION_NOW)->version_num >= 0x075900; }

TEST_F(SecureTransfer, FtpsExplicitAndImplicitStoreOverProtectedPassiveConnections) {
  for (const auto& [tls, protocol] :
       {std::pair{Tls::kExplicit, Protocol::kFtps}, std::pair{Tls::kImplicit, Protocol::kFtpsImplicit}}) {
    SCOPED_TRACE(std::string(ProtocolValue(protocol)));
    TlsFtpServer server(tls);
    FtpsFixture f(server, protocol);
    EXPECT_EQ(f.Run(), TransferOutcome::kComplete);
    EXPECT_EQ(LogLines(f.log), TransferRecord("Transfer complete."));
    EXPECT_TRUE(ReadFile(server.upload_folder() + "/inventor.xml") == f.content);
    const Lines commands = server.Commands();
    if (tls == Tls::kExplicit) {
      EXPECT_EQ(commands.front(), "AUTH TLS");
    }
    EXPECT_EQ(Count(commands, "PROT P"), 1u);
    EXPECT_EQ(Count(commands, "EPSV"), 1u);  // passive unless told otherwise
    EXPECT_EQ(Count(commands, "PORT"), 0u);
    // Published by rename unless told otherwise: a store cut short never
    // leaves a part of a list under the live name.
    EXPECT_EQ(Count(commands, "STOR .inventor.xml.part"), 1u);
    EXPECT_EQ(Count(commands, "RNTO inventor.xml"), 1u);
  }
}

TEST_F(SecureTransfer, FtpsRefusalsSendNothing) {
  struct Case {
    const char* name;
    Tls tls;
    std::function<void(ConnectionSettings&)> edit;
    TransferOutcome outcome;
    const char* line;
  } cases[] = {
      {"wrong pin, explicit", Tls::kExplicit, [](ConnectionSettings& c) { c.tls_pinned_key = kWrongPin; },
       TransferOutcome::kPinMismatch, "The server's TLS key does not match tls_pinned_key: nothing sent"},
      {"wrong pin, implicit", Tls::kImplicit,
       [](ConnectionSettings& c) { c.tls_pinned_key = std::string(kWrongPin) + ";" + kWrongPin; },
       TransferOutcome::kPinMismatch, "The server's TLS key does not match tls_pinned_key: nothing sent"},
      // tls_verify = yes without a pin: the certificate of an untrusted CA is
      // refused.
      {"untrusted CA, verified", Tls::kExplicit,
       [](ConnectionSettings& c) {
         c.tls_verify = true;
         c.tls_pinned_key.clear();
       },
       TransferOutcome::kCertificateRefused, "The server's TLS certificate was refused: nothing sent"},
      {"untrusted CA, verified, implicit", Tls::kImplicit,
       [](ConnectionSettings& c) {
         c.tls_verify = true;
         c.tls_pinned_key.clear();
       },
       TransferOutcome::kCertificateRefused, "The server's TLS certificate was refused: nothing sent"},
      {"server without TLS", Tls::kNone, [](ConnectionSettings&) {}, TransferOutcome::kTlsRefused,
       "The server refused TLS (AUTH TLS): nothing sent"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TlsFtpServer server(c.tls);
    FtpsFixture f(server, c.tls == Tls::kImplicit ? Protocol::kFtpsImplicit : Protocol::kFtps);
    c.edit(f.job.Options.connection);
    EXPECT_EQ(f.Run(), c.outcome);
    EXPECT_EQ(LogLines(f.log), TransferRecord(c.line));
    EXPECT_FALSE(std::filesystem::exists(server.upload_folder() + "/inventor.xml"));
    const Lines commands = server.Commands();
    EXPECT_EQ(Count(commands, "USER"), 0u) << "the login was sent";
    EXPECT_EQ(Count(commands, "PASS"), 0u);
  }
}

// A pinned key is trust enough: with tls_verify = yes, the server whose key
// is the pinned one is taken although no trusted CA signed its certificate.
TEST_F(SecureTransfer, APinIsTrustEnoughWithVerification) {
  TlsFtpServer server;
  FtpsFixture f(server, Protocol::kFtps);
  f.job.Options.connection.tls_verify = true;
  ASSERT_EQ(f.job.Options.connection.tls_pinned_key, server.pinned_key());
  EXPECT_EQ(f.Run(), TransferOutcome::kComplete);
  EXPECT_TRUE(ReadFile(server.upload_folder() + "/inventor.xml") == f.content);
}

TEST_F(SecureTransfer, ActiveFtpsFailsAtOnceWhereLibcurlCannotDoIt) {
  TlsFtpServer server;
  FtpsFixture f(server, Protocol::kFtps);
  f.job.Options.connection.data_connection = DataConnection::kActive;
  if (CurlDoesActiveTls()) {
    EXPECT_EQ(f.Run(), TransferOutcome::kComplete);
    EXPECT_EQ(Count(server.Commands(), "PORT"), 1u);
    return;
  }
  EXPECT_EQ(f.Run(), TransferOutcome::kActiveTlsUnavailable);
  EXPECT_EQ(LogLines(f.log),
            TransferRecord("Active mode FTPS needs libcurl 7.89 or later: set data_connection = passive"));
  EXPECT_TRUE(server.Commands().empty());  // not even a connection
}

TEST_F(SecureTransfer, PlainFtpIsActiveWithoutSettingsAndPassiveWhenAsked) {
  TlsFtpServer server(Tls::kNone);
  FtpsFixture f(server, Protocol::kFtp);
  f.job.Options.connection = ConnectionSettings{};  // as without ravelin.conf
  EXPECT_EQ(f.Run(), TransferOutcome::kComplete);
  Lines commands = server.Commands();
  EXPECT_EQ(Count(commands, "PORT"), 1u);
  EXPECT_EQ(Count(commands, "EPSV") + Count(commands, "PASV") + Count(commands, "AUTH"), 0u);

  f.job.Options.connection.data_connection = DataConnection::kPassive;
  EXPECT_EQ(f.Run(), TransferOutcome::kComplete);
  commands = server.Commands();
  EXPECT_EQ(Count(commands, "PORT"), 1u);  // still only the first transfer's
  EXPECT_EQ(Count(commands, "EPSV"), 1u);
  EXPECT_EQ(Count(commands, "PASV"), 0u);
  EXPECT_TRUE(ReadFile(server.upload_folder() + "/inventor.xml") == f.content);

  // A server that does not know EPSV is asked with PASV.
  TlsFtpServer old_server(Tls::kNone, "EPSV");
  f.job.FtpServer = old_server.address();
  EXPECT_EQ(f.Run(), TransferOutcome::kComplete);
  commands = old_server.Commands();
  EXPECT_EQ(Count(commands, "EPSV"), 1u);
  EXPECT_EQ(Count(commands, "PASV"), 1u);
  EXPECT_EQ(Count(commands, "PORT"), 0u);
  EXPECT_TRUE(ReadFile(old_server.upload_folder() + "/inventor.xml") == f.content);
}

TEST_F(SecureTransfer, PublishByRenameStoresTheTemporaryNameThenRenamesIt) {
  TlsFtpServer server;
  const std::string target = server.upload_folder() + "/inventor.xml";
  FtpsFixture f(server, Protocol::kFtps);
  f.job.Options.connection.publish = PublishMode::kRename;
  WriteFile(target, "the previous export");
  EXPECT_EQ(f.Run(), TransferOutcome::kComplete);
  EXPECT_EQ(LogLines(f.log), TransferRecord("Transfer complete."));
  EXPECT_TRUE(ReadFile(target) == f.content);
  EXPECT_FALSE(std::filesystem::exists(server.upload_folder() + "/.inventor.xml.part"));

  Lines commands = server.Commands();
  const auto stor = std::find(commands.begin(), commands.end(), "STOR .inventor.xml.part");
  ASSERT_NE(stor, commands.end());
  ASSERT_GE(commands.end() - stor, 3);
  EXPECT_EQ(stor[1], "RNFR .inventor.xml.part");
  EXPECT_EQ(stor[2], "RNTO inventor.xml");
  EXPECT_EQ(Count(commands, "STOR inventor.xml"), 0u);
}

TEST_F(SecureTransfer, RefusedRenameFailsThePassAndKeepsThePreviousFile) {
  TlsFtpServer server(Tls::kNone, "RNTO");
  const std::string target = server.upload_folder() + "/inventor.xml";
  WriteFile(target, "the previous export");
  FtpsFixture f(server, Protocol::kFtp);
  f.job.Options.connection.publish = PublishMode::kRename;
  EXPECT_EQ(f.Run(), TransferOutcome::kRenameFailed);
  EXPECT_EQ(
      LogLines(f.log),
      TransferRecord("The uploaded file was not renamed into place: the file on the server is unchanged"));
  EXPECT_EQ(ReadFile(target), "the previous export");
  EXPECT_EQ(Count(server.Commands(), "RNTO"), 1u);
}

TEST_F(SecureTransfer, SkipUnchangedSendsNothingUntilTheExportChanges) {
  TlsFtpServer server(Tls::kNone);
  FtpsFixture f(server, Protocol::kFtp);
  f.job.Options.connection.skip_unchanged = true;
  f.job.Options.data_folder = f.data.str();
  const auto stores = [&] { return Count(server.Commands(), "STOR"); };

  EXPECT_EQ(f.Run(), TransferOutcome::kComplete);
  EXPECT_EQ(stores(), 1u);
  const std::size_t connections = Count(server.Commands(), "USER");

  EXPECT_EQ(f.Run(), TransferOutcome::kUnchanged);
  EXPECT_TRUE(Succeeded(TransferOutcome::kUnchanged));
  EXPECT_EQ(LogLines(f.log), testing::Concat(TransferRecord("Transfer complete."),
                                             TransferRecord("Export file unchanged since the last upload: "
                                                            "nothing sent.")));
  // The server is asked whether it still has the file: one login and SIZE,
  // no data connection.
  EXPECT_EQ(Count(server.Commands(), "USER"), connections + 1);
  EXPECT_EQ(Count(server.Commands(), "SIZE inventor.xml"), 1u);
  EXPECT_EQ(stores(), 1u);

  // The record is not believed over the server: a file someone removed or
  // replaced there is sent again.
  const std::string remote = server.upload_folder() + "/inventor.xml";
  for (const auto& change : std::vector<std::function<void()>>{[&] { std::filesystem::remove(remote); },
                                                               [&] { WriteFile(remote, "an older list"); }}) {
    change();
    const std::size_t before = LogLines(f.log).size();
    EXPECT_EQ(f.Run(), TransferOutcome::kComplete);
    const Lines all = LogLines(f.log);
    EXPECT_EQ(
        Lines(all.begin() + static_cast<std::ptrdiff_t>(before), all.end()),
        testing::Concat(TransferRecord("The file on the server is missing or not the one last uploaded: "
                                       "it is sent again."),
                        TransferRecord("Transfer complete.")));
    EXPECT_TRUE(ReadFile(remote) == f.content);
  }
  EXPECT_EQ(stores(), 3u);

  // Another place is another upload.
  f.job.RemoteDirectory = u"/pub";
  EXPECT_EQ(f.Run(), TransferOutcome::kComplete);
  EXPECT_EQ(stores(), 4u);

  // A changed export goes; a failed upload leaves no record behind, so the
  // same bytes go again once the server is back.
  WriteFile(f.ExportFile(), f.content + "one more item");
  f.job.FtpServer = testing::LoopbackAddress(testing::FreeLoopbackPort());
  EXPECT_EQ(f.Run(), TransferOutcome::kConnectFailed);
  EXPECT_FALSE(ReadUploadRecord(f.data.str()));
  f.job.FtpServer = server.address();
  EXPECT_EQ(f.Run(), TransferOutcome::kComplete);
  EXPECT_EQ(stores(), 5u);
  EXPECT_EQ(ReadFile(server.upload_folder() + "/inventor.xml"), f.content + "one more item");
  EXPECT_EQ(f.Run(), TransferOutcome::kUnchanged);
}

// A transfer of inventor.xml to an sshd server, the data folder's
// ravelin.conf saying sftp.
struct SftpFixture : testing::TransferFixture {
  explicit SftpFixture(const SftpServer& server) : TransferFixture(nullptr) {
    job.FtpServer = server.address();
    job.FtpUserName = Utf8ToUtf16(server.user());
    job.FtpPassword = Utf8ToUtf16(server.password());
    job.Options.data_folder = data.str();
    conf = data / kConnectionFileName;
    WriteFile(conf, "# the shop's server\nprotocol = sftp\n");
    WriteFile(ExportFile(), content);
  }
  // Reads ravelin.conf as a pass does, then transfers.
  TransferOutcome RunPass() {
    const ConnectionLoad load = LoadConnectionSettings(conf);
    EXPECT_TRUE(load.ok());
    job.Options.connection = load.settings;
    return Run();
  }
  std::string conf;
  std::string content = BinaryContent(900 * 1024 + 1);
};

std::size_t Logins(const SftpServer& server) {
  const std::string log = server.Log();
  std::size_t n = 0;
  for (auto at = log.find("Accepted password"); at != std::string::npos;
       at = log.find("Accepted password", at + 1))
    ++n;
  return n;
}

TEST_F(SecureTransfer, SftpTrustsTheFirstHostKeyAndRefusesAnotherOne) {
  SftpServer server;
  SftpFixture f(server);
  f.job.RemoteDirectory = u"sub";  // relative to the login folder
  EXPECT_EQ(f.RunPass(), TransferOutcome::kComplete);
  const std::string fingerprint = server.HostKeyFingerprint();
  EXPECT_EQ(LogLines(f.log), testing::Concat(TransferRecord("SFTP host key recorded: SHA256:" + fingerprint),
                                             TransferRecord("Transfer complete.")));
  EXPECT_TRUE(ReadFile(server.home() + "/sub/inventor.xml") == f.content);
  EXPECT_EQ(ReadFile(f.conf),
            "# the shop's server\nprotocol = sftp\nssh_host_key_sha256 = " + fingerprint + "\n");

  // The recorded key lets the next pass through without a new record.
  WriteFile(f.ExportFile(), "second");
  EXPECT_EQ(f.RunPass(), TransferOutcome::kComplete);
  EXPECT_EQ(ReadFile(server.home() + "/sub/inventor.xml"), "second");
  EXPECT_EQ(LogLines(f.log).size(), 9u);
  const std::size_t logins = Logins(server);
  EXPECT_EQ(logins, 2u);

  // Another key on that server: refused before the password goes.
  server.ReplaceHostKey();
  f.job.FtpServer = server.address();
  WriteFile(f.ExportFile(), "third");
  EXPECT_EQ(f.RunPass(), TransferOutcome::kHostKeyChanged);
  const Lines lines = LogLines(f.log);
  EXPECT_EQ(Lines(lines.end() - 3, lines.end()),
            TransferRecord("The SFTP server's host key has changed: connection refused, nothing sent"));
  EXPECT_EQ(ReadFile(server.home() + "/sub/inventor.xml"), "second");
  EXPECT_EQ(Logins(server), logins);
  EXPECT_EQ(LoadConnectionSettings(f.conf).settings.ssh_host_key_sha256, fingerprint);  // kept
}

// Trust on first use, raced: two transfers that read ravelin.conf before
// either recorded a key reach two different servers. The first records its
// server's key; the second finds it recorded and is refused before its
// password goes, and nothing is stored there. A server that refuses the login
// is not left trusted.
TEST_F(SecureTransfer, SftpFirstUseRaceRecordsOneKeyAndRefusesTheOtherServer) {
  SftpServer a, b;
  SftpFixture to_a(a), to_b(b);
  to_b.job.Options.data_folder = to_a.job.Options.data_folder;
  to_b.conf = to_a.conf;
  const ConnectionLoad before = LoadConnectionSettings(to_a.conf);  // read by both, no key yet
  ASSERT_TRUE(before.ok());
  to_a.job.Options.connection = before.settings;
  to_b.job.Options.connection = before.settings;

  EXPECT_EQ(to_a.Run(), TransferOutcome::kComplete);
  EXPECT_EQ(to_b.Run(), TransferOutcome::kHostKeyChanged);
  EXPECT_EQ(LoadConnectionSettings(to_a.conf).settings.ssh_host_key_sha256, a.HostKeyFingerprint());
  EXPECT_EQ(Logins(b), 0u);
  EXPECT_FALSE(std::filesystem::exists(b.home() + "/inventor.xml"));

  // First use with a password the server refuses: its key is taken back.
  WriteFile(to_b.conf, "protocol = sftp\n");
  to_b.job.FtpPassword = u"wrong";
  EXPECT_EQ(to_b.RunPass(), TransferOutcome::kConnectFailed);
  EXPECT_EQ(ReadFile(to_b.conf), "protocol = sftp\nssh_host_key_sha256 = \n");
}

TEST_F(SecureTransfer, SftpFoldersAccountsAndRename) {
  SftpServer server;
  SftpFixture f(server);
  WriteFile(f.conf, "protocol = sftp\nssh_host_key_sha256 = SHA256:" + server.HostKeyFingerprint() + "\n");

  // An absolute folder, and a name that needs escaping in a URL.
  f.job.RemoteDirectory = Utf8ToUtf16(server.home() + "/sub/");
  f.job.UploadFileName = u"stock #1?.xml";
  WriteFile(f.ExportFile(), f.content);
  EXPECT_EQ(f.RunPass(), TransferOutcome::kComplete);
  EXPECT_TRUE(ReadFile(server.home() + "/sub/stock #1?.xml") == f.content);

  // Publish by rename, twice: the second replaces the file the first left.
  std::filesystem::create_directories(server.home() + "/web site");
  std::filesystem::permissions(server.home() + "/web site", std::filesystem::perms::all);
  WriteFile(f.conf, ReadFile(f.conf) + "publish = rename\n");
  f.job.RemoteDirectory = u"web site";
  for (const char* text : {"first", "second"}) {
    WriteFile(f.ExportFile(), text);
    EXPECT_EQ(f.RunPass(), TransferOutcome::kComplete);
    EXPECT_EQ(ReadFile(server.home() + "/web site/stock #1?.xml"), text);
  }
  EXPECT_FALSE(std::filesystem::exists(server.home() + "/web site/.stock #1?.xml.part"));

  const std::size_t lines = LogLines(f.log).size();
  f.job.RemoteDirectory = u"no such folder";
  EXPECT_EQ(f.RunPass(), TransferOutcome::kDirectoryFailed);
  const Lines log = LogLines(f.log);
  EXPECT_EQ(Lines(log.begin() + static_cast<std::ptrdiff_t>(lines), log.end()),
            (Lines{"Unable to set directory to no such folder", "Reported error 78", "  "}));

  f.job.FtpPassword = u"wrong";
  EXPECT_EQ(f.RunPass(), TransferOutcome::kConnectFailed);
  EXPECT_EQ(LogLines(f.log).back(), "  ");
  EXPECT_EQ(LogLines(f.log).end()[-2], "Internet ftp connect error 67");
}

TEST_F(SecureTransfer, TestConnectionLogsInAndChangesDirectoryOnly) {
  TlsFtpServer ftps;
  FtpsFixture f(ftps, Protocol::kFtps);
  ConnectionCheck check = TestConnection(f.job, testing::kShortTimeouts, nullptr);
  EXPECT_TRUE(check.ok);
  EXPECT_EQ(check.text, "Connected and logged in; the remote directory is there.");
  EXPECT_EQ(Count(ftps.Commands(), "CWD pub"), 1u);
  EXPECT_EQ(Count(ftps.Commands(), "STOR") + Count(ftps.Commands(), "LIST") + Count(ftps.Commands(), "NLST"),
            0u);

  f.job.Options.connection.tls_pinned_key = kWrongPin;
  check = TestConnection(f.job, testing::kShortTimeouts, nullptr);
  EXPECT_FALSE(check.ok);
  EXPECT_EQ(check.text,
            "The server's TLS key does not match tls_pinned_key: nothing sent. The server's key is not the "
            "one pinned in ravelin.conf.");

  SftpServer sftp;
  SftpFixture s(sftp);
  s.job.RemoteDirectory = u"sub";
  s.job.Options.connection.protocol = Protocol::kSftp;
  check = TestConnection(s.job, testing::kShortTimeouts, nullptr);
  EXPECT_TRUE(check.ok) << check.text;
  EXPECT_EQ(check.host_key, sftp.HostKeyFingerprint());
  EXPECT_EQ(ReadFile(s.conf), "# the shop's server\nprotocol = sftp\n");  // recorded only by the dialog's OK
  EXPECT_FALSE(std::filesystem::exists(sftp.home() + "/sub/inventor.xml"));

  s.job.RemoteDirectory = u"nowhere";
  check = TestConnection(s.job, testing::kShortTimeouts, nullptr);
  EXPECT_EQ(check.text,
            "Logged in, but the remote directory nowhere could not be set (error 21). The remote folder "
            "does not exist.");
}

// A shop's data folder with one item and a settings block pointing at
// `server`'s account.
struct Shop : testing::TempDataFolder {
  Shop() {
    WriteInventory(testing::RecordBuilder().Number(4).Text("description", "Lamp").bytes());
    testing::UseFixedTime(log);
  }
  std::string conf() const { return Path(kConnectionFileName); }
  SessionLog log;
};

TEST_F(SecureTransfer, EveryUploadPassReadsRavelinConfBeforeAnythingIsWritten) {
  TlsFtpServer server;
  Shop shop;
  Uploader uploader(shop.log, testing::kShortTimeouts);
  shop.SetFtpAccount(server.address(), u"ftp", u"x");
  SetSlotText(shop.settings->RemoteDirectory, u"pub");
  WriteFile(shop.conf(), "# mine\npublish = atomic\n");
  EXPECT_FALSE(UploadRun(*shop.settings, shop.paths, shop.log, uploader));
  EXPECT_EQ(
      LogLines(shop.log),
      testing::Entries({"Upload initiated.", "Unable to use ravelin.conf: publish = atomic is not allowed"}));
  EXPECT_FALSE(std::filesystem::exists(shop.paths.WorkingCopyPath));
  EXPECT_FALSE(std::filesystem::exists(shop.Path("inventor.xml")));
  EXPECT_EQ(uploader.FinishedTransfers(), 0u);

  // A local file needs no connection settings.
  shop.settings->LocalOnly = kSwitchOn;
  EXPECT_TRUE(UploadRun(*shop.settings, shop.paths, shop.log, uploader));
  EXPECT_EQ(LogLines(shop.log).end()[-2], "Local file produced.");

  shop.settings->LocalOnly = kSwitchOff;
  WriteFile(shop.conf(), "protocol = ftps\ntls_verify = no\ntls_pinned_key = " + server.pinned_key() + "\n");
  EXPECT_TRUE(UploadRun(*shop.settings, shop.paths, shop.log, uploader));
  ASSERT_TRUE(uploader.WaitIdle(std::chrono::seconds(60)));
  EXPECT_TRUE(uploader.LastTransferSucceeded());
  EXPECT_EQ(ReadFile(server.upload_folder() + "/inventor.xml"), shop.ExportFile());
  EXPECT_EQ(Count(server.Commands(), "PROT P"), 1u);
}

TEST_F(SecureTransfer, RavelinPassUploadsBySftpAndRecordsTheHostKey) {
  SftpServer server;
  Shop shop;
  shop.SetFtpAccount(server.address(), Utf8ToUtf16(server.user()), Utf8ToUtf16(server.password()));
  SetSlotText(shop.settings->RemoteDirectory, u"sub");
  SetSlotText(shop.settings->UploadFileName, u"inventor.xml");
  shop.SaveSettings();
  WriteFile(shop.conf(), "protocol = sftp\nskip_unchanged = yes\n");
  for (const char* last :
       {"Transfer complete.", "Export file unchanged since the last upload: nothing sent."}) {
    const testing::CommandResult run =
        testing::RunCommand({RAVELIN_PASS_PROGRAM, "--data-folder", shop.paths.DataFolder});
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find(std::string("\n") + last + "\n  \n"), std::string::npos) << run.output;
  }
  EXPECT_EQ(ReadFile(server.home() + "/sub/inventor.xml"), shop.ExportFile());
  EXPECT_EQ(LoadConnectionSettings(shop.conf()).settings.ssh_host_key_sha256, server.HostKeyFingerprint());

  // The record is checked against the server (SFTP stat): a file someone
  // removed there is sent again.
  std::filesystem::remove(server.home() + "/sub/inventor.xml");
  const testing::CommandResult run =
      testing::RunCommand({RAVELIN_PASS_PROGRAM, "--data-folder", shop.paths.DataFolder});
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_NE(run.output.find(
                "\nThe file on the server is missing or not the one last uploaded: it is sent again.\n"),
            std::string::npos)
      << run.output;
  EXPECT_EQ(ReadFile(server.home() + "/sub/inventor.xml"), shop.ExportFile());
}

}  // namespace
}  // namespace ravelin

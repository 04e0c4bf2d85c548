// The FTP transfer through WinINet against a real FTP server on 127.0.0.1,
// run under Wine. The error numbers are WinINet's.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "core/settings/connection_settings.h"
#include "core/transfer/connection_test.h"
#include "core/transfer/transfer.h"
#include "support/binary_content.h"
#include "support/log_lines.h"
#include "support/temp_dir.h"
#include "windows/ftp_fixture.h"

namespace ravelin {
namespace {

using testing::BinaryContent;
using testing::FtpServer;
using testing::LogLines;
using testing::ReadFile;
using testing::Stamp;
using testing::TempDir;
using testing::TransferRecord;
using testing::WriteFile;
using Lines = std::vector<std::string>;

constexpr TransferTimeouts kShort{std::chrono::milliseconds(1000), std::chrono::milliseconds(1000),
                                  std::chrono::milliseconds(2000), std::chrono::milliseconds(1000),
                                  std::chrono::milliseconds(5000)};

struct Fixture {
  TempDir data;
  SessionLog log;
  TransferJob job;

  explicit Fixture(const FtpServer* server) {
    testing::UseFixedTime(log);
    SetFileName(u"inventor.xml");
    if (server != nullptr) {
      job.FtpServer = server->address();
      job.FtpUserName = u"shop";
      job.FtpPassword = u"s3cret pass";
    }
  }
  // The upload file name and the export file of that name in the data folder.
  void SetFileName(std::u16string_view name) {
    job.UploadFileName = name;
    job.ExportPath = (data.path() / std::filesystem::path(name)).string();
  }
  TransferOutcome Run(TransferAbort* abort = nullptr) { return FtpTransfer(job, log, kShort, abort); }
};

// Files of the data folder other than the export files the test wrote: the
// transfer leaves nothing behind.
std::vector<std::string> FolderNames(const TempDir& dir) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir.path()))
    names.push_back(e.path().filename().string());
  return names;
}

TEST(WinInetTransfer, StoresTheFileByteForByteUnderItsNameInTheDirectory) {
  FtpServer server;
  // Longer than the remote file it replaces, and several send buffers long.
  const std::string content = BinaryContent(3 * 1024 * 1024 + 17);
  WriteFile(server.home() + "\\sub\\stock 1.xml", std::string(5 * 1024 * 1024, 'x'));

  Fixture f(&server);
  f.job.RemoteDirectory = u"sub";
  f.SetFileName(u"stock 1.xml");
  WriteFile(f.data / "stock 1.xml", content);

  EXPECT_EQ(f.Run(), TransferOutcome::kComplete);
  EXPECT_EQ(LogLines(f.log), TransferRecord("Transfer complete."));
  EXPECT_TRUE(ReadFile(server.home() + "\\sub\\stock 1.xml") == content);
  EXPECT_EQ(FolderNames(f.data), (std::vector<std::string>{"stock 1.xml"}));
}

TEST(WinInetTransfer, WithoutDirectoryStoresInTheLoginFolder) {
  FtpServer server;
  Fixture f(&server);
  WriteFile(f.data / "inventor.xml", "<document/>\r\n");
  EXPECT_EQ(f.Run(), TransferOutcome::kComplete);
  EXPECT_EQ(ReadFile(server.home() + "\\inventor.xml"), "<document/>\r\n");
}

// Each failure ends in its own record, and the remote file stays as it was.
TEST(WinInetTransfer, FailureRecords) {
  FtpServer server;
  FtpServer read_only(FtpServer::Mode::kReadOnly);
  struct Case {
    const char* name;
    const FtpServer* server;
    void (*change)(TransferJob&);
    bool write_local;
    TransferOutcome outcome;
    Lines lines;
  };
  const std::string stamp = Stamp();
  const Case cases[] = {
      {"no server",
       nullptr,
       [](TransferJob&) {},
       true,
       TransferOutcome::kNoServer,
       {stamp, "Please specify the FTP server in the configuration.", "  "}},
      {"wrong password",
       &server,
       [](TransferJob& j) { j.FtpPassword = u"wrong"; },
       true,
       TransferOutcome::kConnectFailed,
       {stamp, "Internet ftp connect error 12015", "  "}},
      {"line break in password",
       &server,
       [](TransferJob& j) { j.FtpPassword = u"s3cret pass\r\nDELE x"; },
       true,
       TransferOutcome::kConnectFailed,
       {stamp, "Internet ftp connect error 87", "  "}},
      {"port out of range",
       &server,
       [](TransferJob& j) { j.FtpServer = u"127.0.0.1:99999"; },
       true,
       TransferOutcome::kConnectFailed,
       {stamp, "Internet ftp connect error 87", "  "}},
      {"missing directory",
       &server,
       [](TransferJob& j) { j.RemoteDirectory = u"nope"; },
       true,
       TransferOutcome::kDirectoryFailed,
       {"Unable to set directory to nope", "Reported error 12003", "  "}},
      {"line break in directory",
       &server,
       [](TransferJob& j) { j.RemoteDirectory = u"sub\r\nDELE x"; },
       true,
       TransferOutcome::kDirectoryFailed,
       {"Unable to set directory to sub  DELE x", "Reported error 87", "  "}},
      {"store refused",
       &read_only,
       [](TransferJob&) {},
       true,
       TransferOutcome::kFailed,
       {stamp, "Transfer failed.", "  "}},
      {"no local file",
       &server,
       [](TransferJob&) {},
       false,
       TransferOutcome::kFailed,
       {stamp, "Transfer failed.", "  "}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string remote = c.server != nullptr ? c.server->home() + "\\inventor.xml" : std::string();
    if (c.server != nullptr) WriteFile(remote, "old");
    Fixture f(c.server);
    c.change(f.job);
    if (c.write_local) WriteFile(f.data / "inventor.xml", "new");
    EXPECT_EQ(f.Run(), c.outcome);
    EXPECT_EQ(LogLines(f.log), c.lines);
    if (c.server != nullptr) {
      EXPECT_EQ(ReadFile(remote), "old");
    }
  }
}

TEST(WinInetTransfer, NothingListeningIsAConnectError) {
  // Port 1 of the loopback address: nothing listens there.
  Fixture f(nullptr);
  f.job.FtpServer = u"127.0.0.1:1";
  WriteFile(f.data / "inventor.xml", "x");
  EXPECT_EQ(f.Run(), TransferOutcome::kConnectFailed);
  EXPECT_EQ(LogLines(f.log), TransferRecord("Internet ftp connect error 12029"));
}

TEST(WinInetTransfer, SilentServerTimesOut) {
  FtpServer silent(FtpServer::Mode::kSilent);
  Fixture f(&silent);
  WriteFile(f.data / "inventor.xml", "x");
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(f.Run(), TransferOutcome::kConnectFailed);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));  // hang detection only
  EXPECT_EQ(LogLines(f.log), TransferRecord("Internet ftp connect error 12002"));
}

TEST(WinInetTransfer, AbortEndsAWaitingTransfer) {
  FtpServer silent(FtpServer::Mode::kSilent);
  Fixture f(&silent);
  WriteFile(f.data / "inventor.xml", "x");
  TransferAbort abort;
  const TransferTimeouts long_wait{std::chrono::seconds(60), std::chrono::seconds(60),
                                   std::chrono::seconds(60)};
  std::thread stopper([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    abort.Request();
  });
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(FtpTransfer(f.job, f.log, long_wait, &abort), TransferOutcome::kConnectFailed);
  stopper.join();
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));  // hang detection only
  EXPECT_EQ(LogLines(f.log), TransferRecord("Internet ftp connect error 12017"));
}

// While the server takes the file, the next pass may replace the export file:
// the replacement is not held up, and the server gets the complete file that
// was there when the transfer started.
TEST(WinInetTransfer, ReplacingTheExportFileDuringTheStore) {
  FtpServer server(FtpServer::Mode::kGate);
  Fixture f(&server);
  const std::string first = BinaryContent(256 * 1024);
  WriteFile(f.data / "inventor.xml", first);
  TransferOutcome outcome{};
  std::thread transfer([&] { outcome = f.Run(); });
  ASSERT_TRUE(server.WaitForStoreAtGate());
  WriteFile(f.data / "next.tmp", "second");
  const std::wstring from = (f.data.path() / "next.tmp").wstring();
  const std::wstring to = (f.data.path() / "inventor.xml").wstring();
  EXPECT_TRUE(MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING));
  server.OpenGate();
  transfer.join();
  EXPECT_EQ(outcome, TransferOutcome::kComplete);
  EXPECT_TRUE(ReadFile(server.home() + "\\inventor.xml") == first);
  EXPECT_EQ(ReadFile(f.data / "inventor.xml"), "second");
  EXPECT_EQ(FolderNames(f.data), (std::vector<std::string>{"inventor.xml"}));
}

// Without ravelin.conf the data connection is active (PORT); with
// data_connection = passive WinINet asks for it (PASV).
TEST(WinInetTransfer, ActiveWithoutSettingsAndPassiveWhenAsked) {
  FtpServer server;
  Fixture f(&server);
  WriteFile(f.data / "inventor.xml", "<document/>");
  EXPECT_EQ(f.Run(), TransferOutcome::kComplete);
  EXPECT_EQ(server.Count("PORT"), 1u);
  EXPECT_EQ(server.Count("PASV") + server.Count("EPSV"), 0u);

  f.job.Options.connection.data_connection = DataConnection::kPassive;
  EXPECT_EQ(f.Run(), TransferOutcome::kComplete);
  EXPECT_EQ(server.Count("PORT"), 1u);  // still only the first transfer's
  EXPECT_EQ(server.Count("PASV") + server.Count("EPSV"), 1u);
  EXPECT_EQ(ReadFile(server.home() + "\\inventor.xml"), "<document/>");
}

// publish = rename: the file goes under a temporary name in the same folder
// and is renamed over the upload file name; a refused rename fails the pass
// and leaves the previous file on the server.
TEST(WinInetTransfer, PublishByRename) {
  FtpServer server;
  const std::string target = server.home() + "\\sub\\inventor.xml";
  WriteFile(target, "the previous export");
  Fixture f(&server);
  f.job.RemoteDirectory = u"sub";
  f.job.Options.connection.publish = PublishMode::kRename;
  const std::string content = BinaryContent(100000);
  WriteFile(f.data / "inventor.xml", content);
  EXPECT_EQ(f.Run(), TransferOutcome::kComplete);
  EXPECT_EQ(LogLines(f.log), TransferRecord("Transfer complete."));
  EXPECT_TRUE(ReadFile(target) == content);
  EXPECT_FALSE(std::filesystem::exists(server.home() + "\\sub\\.inventor.xml.part"));
  const std::vector<std::string> commands = server.Commands();
  const auto stor = std::find(commands.begin(), commands.end(), "STOR .inventor.xml.part");
  ASSERT_NE(stor, commands.end());
  ASSERT_GE(commands.end() - stor, 3);
  EXPECT_EQ(stor[1], "RNFR .inventor.xml.part");
  EXPECT_EQ(stor[2], "RNTO inventor.xml");
  EXPECT_EQ(server.Count("STOR inventor.xml"), 0u);

  FtpServer refusing(FtpServer::Mode::kNormal, "RNTO");
  WriteFile(refusing.home() + "\\inventor.xml", "the previous export");
  Fixture g(&refusing);
  g.job.Options.connection.publish = PublishMode::kRename;
  WriteFile(g.data / "inventor.xml", content);
  EXPECT_EQ(g.Run(), TransferOutcome::kRenameFailed);
  EXPECT_EQ(
      LogLines(g.log),
      TransferRecord("The uploaded file was not renamed into place: the file on the server is unchanged"));
  EXPECT_EQ(ReadFile(refusing.home() + "\\inventor.xml"), "the previous export");
}

// skip_unchanged: the same bytes to the same place are not sent again; a
// changed export goes up again.
TEST(WinInetTransfer, SkipUnchangedSendsNothingUntilTheExportChanges) {
  FtpServer server;
  Fixture f(&server);
  f.job.Options.connection.skip_unchanged = true;
  f.job.Options.data_folder = f.data.str();
  WriteFile(f.data / "inventor.xml", "first");
  EXPECT_EQ(f.Run(), TransferOutcome::kComplete);
  EXPECT_EQ(f.Run(), TransferOutcome::kUnchanged);
  EXPECT_EQ(server.Count("STOR"), 1u);
  EXPECT_EQ(server.Count("SIZE inventor.xml"), 1u);  // the server is asked first, one command
  EXPECT_EQ(LogLines(f.log).back(), "  ");
  EXPECT_EQ(LogLines(f.log)[4], "Export file unchanged since the last upload: nothing sent.");

  WriteFile(f.data / "inventor.xml", "second");
  EXPECT_EQ(f.Run(), TransferOutcome::kComplete);
  EXPECT_EQ(server.Count("STOR"), 2u);
  EXPECT_EQ(ReadFile(server.home() + "\\inventor.xml"), "second");

  // A file someone replaced on the server is sent again.
  WriteFile(server.home() + "\\inventor.xml", "an older list");
  EXPECT_EQ(f.Run(), TransferOutcome::kComplete);
  EXPECT_EQ(LogLines(f.log).end()[-5],
            "The file on the server is missing or not the one last uploaded: it is sent again.");
  EXPECT_EQ(ReadFile(server.home() + "\\inventor.xml"), "second");
}

// Only plain FTP goes through WinINet: FTPS and SFTP go through libcurl, so a
// plain FTP server never gets the login in clear. This one knows no AUTH TLS
// (the FTPS refusal is libcurl's), and libssh2 waits in vain for its SSH
// greeting.
TEST(WinInetTransfer, FtpsAndSftpGoThroughLibcurl) {
  FtpServer server;
  struct Case {
    Protocol protocol;
    const char* line;
  } cases[] = {
      {Protocol::kFtps, "The server refused TLS (AUTH TLS): nothing sent"},
      {Protocol::kSftp, "Internet ftp connect error 28"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(ProtocolValue(c.protocol)));
    Fixture f(&server);
    f.job.Options.connection.protocol = c.protocol;
    WriteFile(f.data / "inventor.xml", "x");
    f.Run();
    EXPECT_EQ(LogLines(f.log), TransferRecord(c.line));
  }
  EXPECT_EQ(server.Count("AUTH TLS"), 1u);
  EXPECT_EQ(server.Count("USER"), 0u);
  EXPECT_EQ(server.received_count(), 0);
}

TEST(WinInetTransfer, TestConnectionLogsInAndChangesDirectoryOnly) {
  FtpServer server;
  Fixture f(&server);
  f.job.RemoteDirectory = u"sub";
  const TransferTimeouts timeouts = kShort;
  ConnectionCheck check = TestConnection(f.job, timeouts, nullptr);
  EXPECT_TRUE(check.ok);
  EXPECT_EQ(check.text, "Connected and logged in; the remote directory is there.");
  EXPECT_EQ(server.Count("STOR") + server.Count("LIST") + server.Count("NLST"), 0u);
  EXPECT_EQ(server.Count("CWD sub"), 1u);

  f.job.RemoteDirectory = u"nope";
  check = TestConnection(f.job, timeouts, nullptr);
  EXPECT_FALSE(check.ok);
  EXPECT_EQ(check.text,
            "Logged in, but the remote directory nope could not be set (error 12003). The remote folder "
            "does not exist.");

  f.job.FtpPassword = u"wrong";
  check = TestConnection(f.job, timeouts, nullptr);
  EXPECT_FALSE(check.ok);
  EXPECT_EQ(check.text,
            "Could not connect or log in (error 12015). The user name or password was not accepted.");
}

}  // namespace
}  // namespace ravelin

// The FTP transfer against a real FTP server on 127.0.0.1.
#include "core/transfer/transfer.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>

#include "transfer/transfer_fixture.h"

namespace ravelin {
namespace {

using testing::BinaryContent;
using testing::FtpServer;
using testing::Lines;
using testing::LogLines;
using testing::ReadFile;
using testing::Stamp;
using testing::TransferRecord;
using testing::WriteFile;

using Fixture = testing::TransferFixture;

TEST(FtpTransfer, StoresTheFileByteForByteUnderItsNameInTheDirectoryAsTyped) {
  FtpServer server;
  std::filesystem::create_directories(server.home() + "/my shop");
  // Longer than the remote file it replaces, and several upload buffers long.
  const std::string content = BinaryContent(3 * 1024 * 1024 + 17);
  WriteFile(server.home() + "/my shop/stock #1?.xml", std::string(5 * 1024 * 1024, 'x'));

  Fixture f(&server);
  // A space in the directory, and below a space, # and ? in the name. The stored path must keep
  // them as typed.
  f.job.RemoteDirectory = u"/my shop";
  f.job.UploadFileName = u"stock #1?.xml";
  WriteFile(f.data / "stock #1?.xml", content);

  // Run uses kShortTimeouts, so a stuck transfer fails the test within seconds.
  EXPECT_EQ(f.Run(), TransferOutcome::kComplete);
  EXPECT_EQ(LogLines(f.log), TransferRecord("Transfer complete."));
  EXPECT_TRUE(ReadFile(server.home() + "/my shop/stock #1?.xml") == content);
}

// No RemoteDirectory is set, so the file must land directly in the server's home.
TEST(FtpTransfer, WithoutDirectoryStoresInTheLoginFolder) {
  FtpServer server;
  Fixture f(&server);
  WriteFile(f.data / "inventor.xml", "<document/>\r\n");
  EXPECT_EQ(f.Run(), TransferOutcome::kComplete);
  EXPECT_EQ(ReadFile(server.home() + "/inventor.xml"), "<document/>\r\n");
}

// Opening a FIFO for reading would wait for a writer: it counts as no file,
// and nothing is stored.
TEST(FtpTransfer, AnExportFileThatIsAFifoIsNotWaitedFor) {
  FtpServer server;
  Fixture f(&server);
  // The FIFO takes the export file's own path. ASSERT, because without it the case would only test
  // a missing file.
  ASSERT_EQ(::mkfifo(f.ExportFile().c_str(), 0600), 0);
  WriteFile(server.home() + "/inventor.xml", "old");
  EXPECT_EQ(f.Run(), TransferOutcome::kFailed);
  EXPECT_EQ(LogLines(f.log), TransferRecord("Transfer failed."));
  EXPECT_EQ(ReadFile(server.home() + "/inventor.xml"), "old");
}

// The remote name is checked as the local one is: a job with a name that
// would land outside the remote folder sends nothing, not even a login.
TEST(FtpTransfer, ARemoteNameReachingOutOfItsFolderIsNeverSent) {
  FtpServer server;
  // Each of the three names must be refused, including one without any path part.
  for (const char16_t* name : {u"../x.xml", u"..", u"ravelin.conf"}) {
    // A new fixture for each name, so the log holds only this attempt's three lines.
    Fixture f(&server);
    WriteFile(f.data / "inventor.xml", "list");
    f.job.UploadFileName = name;
    // ExportPath is set here instead of through Run, so the local file exists and only the remote
    // name can cause the refusal.
    f.job.ExportPath = f.data / "inventor.xml";
    EXPECT_EQ(FtpTransfer(f.job, f.log, testing::kShortTimeouts), TransferOutcome::kFileNameRefused);
    // ASSERT first, so that the index [1] below is in range.
    ASSERT_EQ(LogLines(f.log).size(), 3u);
    EXPECT_TRUE(LogLines(f.log)[1].starts_with("Unable to use the upload file name ")) << LogLines(f.log)[1];
  }
  // Counted over all three names: not one request, not even a login, reached the server.
  EXPECT_EQ(server.received_count(), 0);
}

// Every failure ends in the record of the step that failed, and never hangs.
struct FailureCase {
  const char* name;
  std::optional<FtpServer::Mode> server;  // none: nothing listens
  // Given to the server's Options with the mode; "EmptyUserIsNotAnonymous" sets it so that
  // anonymous logins would succeed.
  bool anonymous_server = false;
  // Applied after the fixture has filled in the job and before Run. This lets it clear or replace
  // what the fixture set, as "EmptyServer" does with FtpServer.
  std::function<void(TransferJob&)> edit;
  TransferOutcome outcome;
  Lines lines;  // "@" stands for the time-stamp line
};

// Makes gtest print a case by its name instead of its bytes.
void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

class FtpTransferFailure : public ::testing::TestWithParam<FailureCase> {};

TEST_P(FtpTransferFailure, LogsTheRecordOfTheFailedStep) {
  const FailureCase& c = GetParam();
  std::optional<FtpServer> server;
  // A server is started only when the case names a mode. Otherwise the job is pointed at a
  // loopback port below.
  if (c.server) server.emplace(FtpServer::Options{*c.server, c.anonymous_server});
  Fixture f(server ? &*server : nullptr);
  // Replaces the empty address the fixture leaves when it gets null. The connection then goes to a
  // loopback port taken from FreeLoopbackPort.
  if (!server) f.job.FtpServer = testing::LoopbackAddress(testing::FreeLoopbackPort());
  WriteFile(f.data / "inventor.xml", "new");
  if (server) WriteFile(server->home() + "/inventor.xml", "old");
  // Runs last, so its changes to the job override everything set before.
  c.edit(f.job);

  EXPECT_EQ(f.Run(), c.outcome);
  // WithStamps turns each "@" into the expected time-stamp line. That works because the fixture's
  // log runs on the fixed clock.
  EXPECT_EQ(LogLines(f.log), testing::WithStamps(c.lines));
  // Nothing was stored: the remote file is the one that was there.
  if (server) {
    EXPECT_EQ(ReadFile(server->home() + "/inventor.xml"), "old");
  }
}

// Used by "LongDirectoryLineIsDropped". Its expected log lacks the "Unable to set directory to"
// line that "MissingDirectory" shows.
const std::u16string kLongDirectory(173, u'd');

// The last argument names each instance after its case, e.g.
// Outcomes/FtpTransferFailure.LogsTheRecordOfTheFailedStep/WrongPassword.
INSTANTIATE_TEST_SUITE_P(
    Outcomes, FtpTransferFailure,
    ::testing::Values(FailureCase{"EmptyServer",
                                  std::nullopt,
                                  false,
                                  [](TransferJob& j) { j.FtpServer.clear(); },
                                  TransferOutcome::kNoServer,
                                  {"@", "Please specify the FTP server in the configuration.", "  "}},
                      FailureCase{"NothingListens",
                                  std::nullopt,
                                  false,
                                  [](TransferJob&) {},
                                  TransferOutcome::kConnectFailed,
                                  {"@", "Internet ftp connect error 7", "  "}},
                      FailureCase{"ServerTextNoHostName",
                                  std::nullopt,
                                  false,
                                  [](TransferJob& j) { j.FtpServer = u"127.0.0.1/evil"; },
                                  TransferOutcome::kConnectFailed,
                                  {"@", "Internet ftp connect error 6", "  "}},
                      FailureCase{"WrongPassword",
                                  FtpServer::Mode::kNormal,
                                  false,
                                  [](TransferJob& j) { j.FtpPassword = u"wrong"; },
                                  TransferOutcome::kConnectFailed,
                                  {"@", "Internet ftp connect error 67", "  "}},
                      // An empty user name is sent as stored, not replaced by "anonymous",
                      // which this server would accept.
                      FailureCase{"EmptyUserIsNotAnonymous",
                                  FtpServer::Mode::kNormal,
                                  true,
                                  [](TransferJob& j) {
                                    // Both are cleared, and the server of this case accepts
                                    // anonymous logins. The expected error 67 therefore shows that
                                    // the empty name was sent and not replaced by "anonymous".
                                    j.FtpUserName.clear();
                                    j.FtpPassword.clear();
                                  },
                                  TransferOutcome::kConnectFailed,
                                  {"@", "Internet ftp connect error 67", "  "}},
                      FailureCase{"PasswordWithLineBreak",
                                  FtpServer::Mode::kNormal,
                                  false,
                                  [](TransferJob& j) { j.FtpPassword = u"s3cret pass\r\nDELE inventor.xml"; },
                                  TransferOutcome::kConnectFailed,
                                  {"@", "Internet ftp connect error 67", "  "}},
                      FailureCase{"SilentServer",
                                  FtpServer::Mode::kSilent,
                                  false,
                                  [](TransferJob&) {},
                                  TransferOutcome::kConnectFailed,
                                  {"@", "Internet ftp connect error 28", "  "}},
                      FailureCase{"MissingDirectory",
                                  FtpServer::Mode::kNormal,
                                  false,
                                  [](TransferJob& j) { j.RemoteDirectory = u"no such\\dir"; },
                                  TransferOutcome::kDirectoryFailed,
                                  {"Unable to set directory to no such\\dir", "Reported error 550", "  "}},
                      FailureCase{"LongDirectoryLineIsDropped",
                                  FtpServer::Mode::kNormal,
                                  false,
                                  [](TransferJob& j) { j.RemoteDirectory = kLongDirectory; },
                                  TransferOutcome::kDirectoryFailed,
                                  {"Reported error 550", "  "}},
                      FailureCase{
                          "DirectoryWithLineBreakIsNeverSent",
                          FtpServer::Mode::kNormal,
                          false,
                          [](TransferJob& j) { j.RemoteDirectory = u"sub\r\nDELE /inventor.xml"; },
                          TransferOutcome::kDirectoryFailed,
                          {"Unable to set directory to sub  DELE /inventor.xml", "Reported error 501", "  "}},
                      FailureCase{"StoreRefused",
                                  FtpServer::Mode::kReadOnly,
                                  false,
                                  [](TransferJob& j) { j.RemoteDirectory = u"sub"; },
                                  TransferOutcome::kFailed,
                                  {"@", "Transfer failed.", "  "}},
                      // A missing local file sends no STOR, so the remote file survives.
                      FailureCase{"LocalFileMissing",
                                  FtpServer::Mode::kNormal,
                                  false,
                                  [](TransferJob& j) { j.UploadFileName = u"missing.xml"; },
                                  TransferOutcome::kFailed,
                                  {"@", "Transfer failed.", "  "}},
                      FailureCase{"LocalFileIsAFolder",
                                  FtpServer::Mode::kNormal,
                                  false,
                                  [](TransferJob& j) { j.UploadFileName.clear(); },
                                  TransferOutcome::kFailed,
                                  {"@", "Transfer failed.", "  "}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace ravelin

// FTPS and SFTP on Windows: the libcurl engine of the Linux build, with
// Schannel for TLS and libssh2 for SSH, run under Wine against the vsftpd and
// sshd servers of the Linux tests and the FTP fixture service's silent server.
// Byte-exact uploads, pins and host keys through ravelin-pass.exe are in
// pass_runner_test.py.
#include <winsock2.h>
#include <ws2tcpip.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "core/settings/connection_settings.h"
#include "core/transfer/connection_test.h"
#include "core/transfer/transfer.h"
#include "core/transfer/transfer_sockets.h"
#include "support/binary_content.h"
#include "support/log_lines.h"
#include "support/temp_dir.h"
#include "windows/ftp_fixture.h"

namespace ravelin {
namespace {

using testing::BinaryContent;
using testing::FtpServer;
using testing::LaunchedServer;
using testing::LogLines;
using testing::ReadFile;
using testing::TempDir;
using testing::TransferRecord;
using testing::WriteFile;

constexpr TransferTimeouts kShort{std::chrono::milliseconds(1000), std::chrono::milliseconds(1000),
                                  std::chrono::milliseconds(2000), std::chrono::milliseconds(1000),
                                  std::chrono::milliseconds(5000)};
constexpr TransferTimeouts kLong{std::chrono::seconds(60), std::chrono::seconds(60), std::chrono::seconds(60),
                                 std::chrono::seconds(60), std::chrono::seconds(120)};

// vsftpd as the Windows tests run it: Schannel under Wine does not resume the
// control connection's TLS session on the data connection.
constexpr char kFtps[] = "ftps --no-ssl-reuse";

// inventor.xml in a data folder of its own, for the server `server` names.
struct Fixture {
  TempDir data;
  SessionLog log;
  TransferJob job;
  std::string content = BinaryContent(300 * 1024 + 7);

  explicit Fixture(Protocol protocol) {
    testing::UseFixedTime(log);
    job.UploadFileName = u"inventor.xml";
    job.ExportPath = data / "inventor.xml";
    job.Options.connection.protocol = protocol;
    WriteFile(job.ExportPath, content);
  }
  void For(const LaunchedServer& server) {
    job.FtpServer = server.address();
    job.FtpUserName = Utf8ToUtf16(server.Get("user"));
    job.FtpPassword = Utf8ToUtf16(server.Get("password"));
    job.RemoteDirectory = Utf8ToUtf16(server.Get("upload"));
  }
  TransferOutcome Run(const TransferTimeouts& timeouts = kShort, TransferAbort* abort = nullptr) {
    return FtpTransfer(job, log, timeouts, abort);
  }
};

// With tls_verify, the certificate must come from a CA the client trusts:
// the same server is accepted with the CA that signed its certificate and
// refused, before the login, with a CA that did not.
TEST(CurlTransfer, VerifiedTlsTrustsOnlyACaThatSignsTheServer) {
  LaunchedServer server(kFtps);
  Fixture f(Protocol::kFtps);
  f.For(server);
  f.job.Options.connection.tls_verify = true;
  const std::string stored = server.home() + "\\pub\\inventor.xml";

  f.job.Options.tls_ca_file = server.other_ca_file();
  EXPECT_EQ(f.Run(), TransferOutcome::kCertificateRefused);
  EXPECT_EQ(LogLines(f.log), TransferRecord("The server's TLS certificate was refused: nothing sent"));
  EXPECT_FALSE(std::filesystem::exists(stored));

  Fixture g(Protocol::kFtps);
  g.For(server);
  g.job.Options.connection.tls_verify = true;
  g.job.Options.tls_ca_file = server.ca_file();
  EXPECT_EQ(g.Run(), TransferOutcome::kComplete);
  EXPECT_EQ(LogLines(g.log), TransferRecord("Transfer complete."));
  EXPECT_TRUE(ReadFile(stored) == g.content);
}

// Every wait of the engine ends on Windows too: a server that accepts the
// connection and says nothing is given up after the connect time, and an
// abort from another thread ends the wait at once (the sockets are shut down
// under libcurl's feet).
TEST(CurlTransfer, SilentServerTimesOutAndAnAbortEndsTheWait) {
  FtpServer silent(FtpServer::Mode::kSilent);
  for (const Protocol protocol : {Protocol::kFtps, Protocol::kFtpsImplicit, Protocol::kSftp}) {
    SCOPED_TRACE(std::string(ProtocolValue(protocol)));
    Fixture timed(protocol);
    timed.job.FtpServer = silent.address();
    timed.job.FtpUserName = u"shop";
    EXPECT_EQ(timed.Run(), TransferOutcome::kConnectFailed);
    EXPECT_EQ(LogLines(timed.log), TransferRecord("Internet ftp connect error 28"));

    Fixture stopped(protocol);
    stopped.job.FtpServer = silent.address();
    stopped.job.FtpUserName = u"shop";
    TransferAbort abort;
    std::thread stopper([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      abort.Request();
    });
    EXPECT_EQ(stopped.Run(kLong, &abort), TransferOutcome::kConnectFailed);
    stopper.join();
    EXPECT_EQ(LogLines(stopped.log), TransferRecord("Internet ftp connect error 42"));
  }
  EXPECT_TRUE(silent.Commands().empty());
}

// libssh2 on mbedTLS knows no Ed25519 host key: a server that has no other
// key type is an SSH connection that failed, and nothing is sent.
TEST(CurlTransfer, SftpServerWithOnlyAnEd25519KeyIsAFailedSshConnection) {
  LaunchedServer server("sftp --host-key ed25519");
  Fixture f(Protocol::kSftp);
  f.For(server);
  EXPECT_EQ(f.Run(), TransferOutcome::kConnectFailed);
  EXPECT_EQ(LogLines(f.log), TransferRecord("Internet ftp connect error 79"));
  EXPECT_TRUE(std::filesystem::is_empty(server.home() + "\\sub"));
}

// Test connection by SFTP goes through the same engine: it logs in, finds
// the folder, stores nothing and tells the host key it saw.
TEST(CurlTransfer, TestConnectionBySftpTellsTheHostKey) {
  LaunchedServer server("sftp --host-key rsa");
  Fixture f(Protocol::kSftp);
  f.For(server);
  ConnectionCheck check = TestConnection(f.job, kShort, nullptr);
  EXPECT_TRUE(check.ok) << check.text;
  EXPECT_EQ(check.host_key, server.Get("host_key"));
  EXPECT_EQ(check.text,
            "Connected and logged in; the remote directory is there. The server's host key is SHA256:" +
                server.Get("host_key") + "; OK records it.");
  EXPECT_TRUE(std::filesystem::is_empty(server.home() + "\\sub"));

  f.job.RemoteDirectory = u"nope";
  check = TestConnection(f.job, kShort, nullptr);
  EXPECT_FALSE(check.ok);
}

// The active-mode check of the data connection's peer, on Winsock sockets.
TEST(TransferSockets, PeerAddressIsReadsTheWinsockPeer) {
  FtpServer server;  // anything that listens on 127.0.0.1
  SocketRegistry sockets;
  const curl_socket_t socket = sockets.Open(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  ASSERT_NE(socket, CURL_SOCKET_BAD);
  EXPECT_FALSE(PeerAddressIs(socket, "127.0.0.1"));  // not connected yet
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<u_short>(server.port()));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(connect(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  for (const auto& [text, same] :
       {std::pair{"127.0.0.1", true}, std::pair{"::ffff:127.0.0.1", true}, std::pair{"127.0.0.2", false},
        std::pair{"::1", false}, std::pair{"", false}}) {
    SCOPED_TRACE(text);
    EXPECT_EQ(PeerAddressIs(socket, text), same);
  }
  EXPECT_EQ(sockets.Close(socket), 0);
}

}  // namespace
}  // namespace ravelin

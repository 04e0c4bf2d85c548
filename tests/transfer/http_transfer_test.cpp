// The two HTTP destinations against real servers on 127.0.0.1: apache2 with
// WebDAV for https, and an S3 endpoint that checks every request's signature
// as AWS does. Each upload arrives byte for byte; each refusal has its own
// line and leaves the live file as it was.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/common/sha256.h"
#include "core/common/utf.h"
#include "core/transfer/connection_test.h"
#include "core/transfer/transfer.h"
#include "core/transfer/upload_record.h"
#include "core/upload/upload_run.h"
#include "core/upload/uploader.h"
#include "support/data_folder.h"
#include "support/record_builder.h"
#include "support/s3_server.h"
#include "support/webdav_server.h"
#include "transfer/transfer_fixture.h"

namespace ravelin {
namespace {

using testing::BinaryContent;
using testing::LoggedRequest;
using testing::LogLines;
using testing::ReadFile;
using testing::S3Server;
using testing::TransferRecord;
using testing::WebDavServer;
using testing::WriteFile;

// A transfer of inventor.xml to `server`'s upload folder, trusting its key by
// the pin.
struct DavFixture : testing::TransferFixture {
  explicit DavFixture(const WebDavServer& server) : TransferFixture(nullptr) {
    job.FtpServer = server.address();
    job.FtpUserName = Utf8ToUtf16(server.user());
    job.FtpPassword = Utf8ToUtf16(server.password());
    job.RemoteDirectory = Utf8ToUtf16(WebDavServer::kUploadFolder);
    job.Options.connection.protocol = Protocol::kHttps;
    job.Options.connection.tls_pinned_key = server.pinned_key();
    job.Options.content_type = "application/xml; charset=windows-1252";
    WriteFile(ExportFile(), content);
  }
  // 614405 bytes, not a multiple of 1024. The tests compare it with EXPECT_TRUE(... == ...) rather
  // than EXPECT_EQ, so a failure does not print 600 KiB twice.
  std::string content = BinaryContent(600 * 1024 + 5);
};

struct S3Fixture : testing::TransferFixture {
  explicit S3Fixture(const S3Server& server) : TransferFixture(nullptr) {
    job.FtpServer = server.address();
    job.FtpUserName = Utf8ToUtf16(server.access_key());
    job.FtpPassword = Utf8ToUtf16(server.secret());
    // Bucket "shop-bucket" with the key prefix "web shop". The space is sent as %20 in the request
    // path.
    job.RemoteDirectory = u"shop-bucket/web shop";
    job.Options.connection.protocol = Protocol::kS3;
    job.Options.connection.tls_pinned_key = server.pinned_key();
    job.Options.content_type = "text/csv; charset=windows-1252";
    WriteFile(ExportFile(), content);
  }
  std::string content = BinaryContent(600 * 1024 + 7);
};

// Joins each request into "METHOD path status", so one EXPECT_EQ checks the order, the targets and
// the server's answers together.
std::vector<std::string> Methods(const std::vector<LoggedRequest>& requests) {
  std::vector<std::string> methods;
  for (const LoggedRequest& r : requests)
    methods.push_back(r.method + " " + r.path + " " + std::to_string(r.status));
  return methods;
}

TEST(HttpsTransfer, PublishedByRenameThePutThenTheMove) {
  WebDavServer server;
  DavFixture f(server);
  const std::string live = server.upload_folder() + "/inventor.xml";
  EXPECT_EQ(f.Run(), TransferOutcome::kComplete);
  EXPECT_EQ(LogLines(f.log), TransferRecord("Transfer complete."));
  EXPECT_TRUE(ReadFile(live) == f.content);

  // Once more over the file there: the MOVE replaces it.
  WriteFile(f.ExportFile(), "second list");
  EXPECT_EQ(f.Run(), TransferOutcome::kComplete);
  EXPECT_EQ(ReadFile(live), "second list");
  // After the MOVE no temporary ".part" file is left next to the live one.
  EXPECT_FALSE(std::filesystem::exists(server.upload_folder() + "/.inventor.xml.part"));

  const std::vector<LoggedRequest> requests = server.Requests();
  // mod_dav answers the first MOVE 201 (new file) and the second 204 (replaced), which shows the
  // second run really overwrote the file.
  EXPECT_EQ(Methods(requests), (std::vector<std::string>{
                                   "PUT /www/.inventor.xml.part 201", "MOVE /www/.inventor.xml.part 201",
                                   "PUT /www/.inventor.xml.part 201", "MOVE /www/.inventor.xml.part 204"}));
  // ASSERT, so the indexing below never reads past a shorter log.
  ASSERT_EQ(requests.size(), 4u);
  EXPECT_EQ(requests[0].Header("content-type"), "application/xml; charset=windows-1252");
  // The log keeps only the authorization scheme, never the credentials.
  EXPECT_EQ(requests[0].Header("authorization"), "Basic");
  EXPECT_EQ(requests[0].user, WebDavServer::kUser);
  EXPECT_EQ(requests[1].Header("destination"),
            "https://" + Utf16ToUtf8(server.address()) + "/www/inventor.xml");
  // "T" lets the MOVE replace an existing file; with "F" mod_dav would answer 412.
  EXPECT_EQ(requests[1].Header("overwrite"), "T");
}

TEST(HttpsTransfer, DirectPutAndANameThatNeedsEscaping) {
  WebDavServer server;
  DavFixture f(server);
  // Direct publishing sends one PUT to the final name, with no ".part" file and no MOVE.
  f.job.Options.connection.publish = PublishMode::kDirect;
  f.job.UploadFileName = u"stock #1?\u00e9.xml";
  WriteFile(f.ExportFile(), f.content);
  EXPECT_EQ(f.Run(), TransferOutcome::kComplete);
  EXPECT_TRUE(ReadFile(server.upload_folder() + "/stock #1?\u00e9.xml") == f.content);
  // Percent-encoding of the name: space %20, '#' %23, '?' %3F, and 'é' as its UTF-8 bytes %C3%A9.
  EXPECT_EQ(Methods(server.Requests()), (std::vector<std::string>{"PUT /www/stock%20%231%3F%C3%A9.xml 201"}));
}

// Each refusal has its own line, and the file under the upload name stays as
// it was.
TEST(HttpsTransfer, RefusalsHaveTheirOwnLinesAndLeaveTheLiveFile) {
  // One server serves every case; each case builds a fresh fixture, so one case's edit never
  // carries over to the next.
  WebDavServer server;
  struct Case {
    const char* name;
    void (*edit)(testing::TransferFixture&, const WebDavServer&);
    TransferOutcome outcome;
    const char* line;
  } cases[] = {
      {"wrong password", [](auto& f, const auto&) { f.job.FtpPassword = u"wrong"; },
       TransferOutcome::kHttpRefused,
       "The server did not accept the user name or password (HTTP 401): nothing stored"},
      {"missing folder", [](auto& f, const auto&) { f.job.RemoteDirectory = u"www/nowhere"; },
       TransferOutcome::kHttpRefused, "The remote folder does not exist (HTTP 409): nothing stored"},
      {"read-only folder", [](auto& f, const auto&) { f.job.RemoteDirectory = u"readonly"; },
       TransferOutcome::kHttpRefused, "The server does not allow writing there (HTTP 403): nothing stored"},
      {"wrong pin",
       [](auto& f, const auto&) {
         // Any pin other than the server's key's stops the transfer before anything is sent.
         f.job.Options.connection.tls_pinned_key = "sha256//AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA=";
       },
       TransferOutcome::kPinMismatch, "The server's TLS key does not match tls_pinned_key: nothing sent"},
      {"a CA that did not sign the server",
       [](auto& f, const auto& s) {
         // Without a pin, trust must come from tls_ca_file. The other CA did not sign the server's
         // certificate, so it is refused.
         f.job.Options.connection.tls_pinned_key.clear();
         f.job.Options.tls_ca_file = s.other_ca_file();
       },
       TransferOutcome::kCertificateRefused, "The server's TLS certificate was refused: nothing sent"},
  };
  // Written once before the cases; each case checks that this file is unchanged.
  WriteFile(server.upload_folder() + "/inventor.xml", "the live list");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DavFixture f(server);
    c.edit(f, server);
    EXPECT_EQ(f.Run(), c.outcome);
    EXPECT_EQ(LogLines(f.log), TransferRecord(c.line));
    EXPECT_EQ(ReadFile(server.upload_folder() + "/inventor.xml"), "the live list");
  }
  // With the CA that signed it, the server is trusted without a pin.
  DavFixture f(server);
  f.job.Options.connection.tls_pinned_key.clear();
  f.job.Options.tls_ca_file = server.ca_file();
  // "localhost:PORT" is the name the certificate is checked against once the CA, not a pin,
  // decides trust.
  f.job.FtpServer = server.localhost_address();
  EXPECT_EQ(f.Run(), TransferOutcome::kComplete);
}

TEST(S3Transfer, PutObjectSignedWithThePayloadHash) {
  S3Server server;
  S3Fixture f(server);
  EXPECT_EQ(f.Run(), TransferOutcome::kComplete);
  EXPECT_EQ(LogLines(f.log), TransferRecord("Transfer complete."));
  EXPECT_TRUE(ReadFile(server.ObjectPath("shop-bucket", "web shop/inventor.xml")) == f.content);
  const std::vector<LoggedRequest> requests = server.Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].method, "PUT");
  EXPECT_EQ(requests[0].path, "/shop-bucket/web%20shop/inventor.xml");
  EXPECT_EQ(requests[0].status, 200);
  // The signed payload hash is the hex SHA-256 of the exact body, so this also proves the body
  // that was signed is the body that was sent.
  EXPECT_EQ(requests[0].Header("x-amz-content-sha256"), Hex(Sha256::Of(f.content)));
  EXPECT_EQ(requests[0].Header("content-type"), "text/csv; charset=windows-1252");
  EXPECT_EQ(requests[0].Header("cache-control"), "no-cache");
  // Path addressing: the bucket is the first segment of the path, as the request path above shows.
  EXPECT_EQ(requests[0].addressing, "path");

  // The bucket in the host name; a key with characters S3 encodes.
  f.job.FtpServer = server.localhost_address();
  f.job.Options.connection.s3_addressing = S3Addressing::kVirtual;
  f.job.UploadFileName = u"stock list+\u00e9.xml";
  WriteFile(f.ExportFile(), "second");
  // On failure this prints the log's second-to-last line.
  EXPECT_EQ(f.Run(), TransferOutcome::kComplete) << LogLines(f.log).end()[-2];
  EXPECT_EQ(ReadFile(server.ObjectPath("shop-bucket", "web shop/stock list+\u00e9.xml")), "second");
  EXPECT_EQ(server.Requests().back().addressing, "virtual");
}

TEST(S3Transfer, RefusalsNameWhatTheStoreSaid) {
  S3Server server;
  struct Case {
    const char* name;
    void (*edit)(testing::TransferFixture&);
    const char* line;
  } cases[] = {
      {"wrong secret", [](auto& f) { f.job.FtpPassword = u"not the secret"; },
       "S3 refused the upload: SignatureDoesNotMatch, the secret key (password) does not match (HTTP 403): "
       "nothing "
       "stored"},
      {"unknown access key", [](auto& f) { f.job.FtpUserName = u"AKIDNOBODY"; },
       "S3 refused the upload: InvalidAccessKeyId, the access key ID (user name) is not known (HTTP 403): "
       "nothing "
       "stored"},
      {"missing bucket", [](auto& f) { f.job.RemoteDirectory = u"no-such-bucket"; },
       "S3 refused the upload: NoSuchBucket, the bucket does not exist (HTTP 404): nothing stored"},
      {"wrong region", [](auto& f) { f.job.Options.connection.s3_region = "eu-central-1"; },
       "S3 refused the upload: AuthorizationHeaderMalformed, the region (s3_region in ravelin.conf) is not "
       "the "
       "bucket's (HTTP 400): nothing stored"},
  };
  // The parent of a dummy key "web shop/x" is the folder that holds objects under that prefix. It
  // is made so the live object can be written there first.
  std::filesystem::create_directories(
      std::filesystem::path(server.ObjectPath("shop-bucket", "web shop/x")).parent_path());
  WriteFile(server.ObjectPath("shop-bucket", "web shop/inventor.xml"), "the live list");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    S3Fixture f(server);
    c.edit(f);
    // Every case ends in kS3Refused; the cases differ only in the logged line, which names the S3
    // error code.
    EXPECT_EQ(f.Run(), TransferOutcome::kS3Refused);
    EXPECT_EQ(LogLines(f.log), TransferRecord(c.line));
    EXPECT_EQ(ReadFile(server.ObjectPath("shop-bucket", "web shop/inventor.xml")), "the live list");
  }
}

// skip_unchanged asks the server (HEAD) before it trusts its record: a file
// removed there is sent again.
TEST(HttpTransfers, SkipUnchangedAsksTheServerFirst) {
  WebDavServer dav;
  S3Server s3;
  DavFixture on_dav(dav);
  S3Fixture on_s3(s3);
  struct Place {
    testing::TransferFixture& f;
    std::string remote;
  } places[] = {{on_dav, dav.upload_folder() + "/inventor.xml"},
                {on_s3, s3.ObjectPath("shop-bucket", "web shop/inventor.xml")}};
  for (Place& p : places) {
    p.f.job.Options.connection.skip_unchanged = true;
    // Gives each fixture its own data folder, where skip_unchanged keeps its record of the last
    // upload.
    p.f.job.Options.data_folder = p.f.data.str();
    EXPECT_EQ(p.f.Run(), TransferOutcome::kComplete);
    // The second run finds the record and the server's file in agreement, so nothing is sent.
    EXPECT_EQ(p.f.Run(), TransferOutcome::kUnchanged);
    // Removing the remote copy leaves the record stale; the third run must find this out from the
    // server.
    std::filesystem::remove(p.remote);
    EXPECT_EQ(p.f.Run(), TransferOutcome::kComplete);
    EXPECT_TRUE(std::filesystem::exists(p.remote));
    const std::vector<std::string> lines = LogLines(p.f.log);
    // The fifth line from the end is the reason the third run gave for sending again.
    EXPECT_EQ(lines.end()[-5],
              "The file on the server is missing or not the one last uploaded: it is sent again.");
  }
  // Two HEAD requests on S3 across the three runs.
  std::size_t heads = 0;
  for (const LoggedRequest& r : s3.Requests()) heads += r.method == "HEAD";
  EXPECT_EQ(heads, 2u);
}

TEST(HttpTransfers, TestConnectionLogsInAndStoresNothing) {
  WebDavServer dav;
  S3Server s3;
  {
    DavFixture f(dav);
    ConnectionCheck check = TestConnection(f.job, testing::kShortTimeouts, nullptr);
    EXPECT_TRUE(check.ok) << check.text;
    f.job.RemoteDirectory = u"nowhere";
    check = TestConnection(f.job, testing::kShortTimeouts, nullptr);
    EXPECT_FALSE(check.ok);
    // The connection test reports the missing folder as 404, where an upload's PUT gets 409.
    EXPECT_EQ(check.text, "The remote folder does not exist (HTTP 404).");
  }
  {
    S3Fixture f(s3);
    ConnectionCheck check = TestConnection(f.job, testing::kShortTimeouts, nullptr);
    EXPECT_TRUE(check.ok) << check.text;
    f.job.RemoteDirectory = u"no-such-bucket";
    check = TestConnection(f.job, testing::kShortTimeouts, nullptr);
    EXPECT_FALSE(check.ok);
    EXPECT_EQ(check.text, "S3 has no such bucket (HTTP 404).");
    f.job.RemoteDirectory = u"shop-bucket";
    f.job.FtpPassword = u"not the secret";
    check = TestConnection(f.job, testing::kShortTimeouts, nullptr);
    EXPECT_EQ(
        check.text,
        "S3 refused the key: the access key ID, the secret key or the key's rights to the bucket are not "
        "right (HTTP 403).");
    // An empty remote directory names no bucket and is refused before any request.
    f.job.RemoteDirectory = u"";
    check = TestConnection(f.job, testing::kShortTimeouts, nullptr);
    EXPECT_EQ(check.text,
              "The remote directory must name the S3 bucket (bucket or bucket/prefix; for virtual addressing "
              "lower-case letters, digits, dots and dashes): nothing sent.");
  }
  // The WebDAV checks stored nothing, and the S3 log holds only HEAD requests.
  EXPECT_FALSE(std::filesystem::exists(dav.upload_folder() + "/inventor.xml"));
  for (const LoggedRequest& r : s3.Requests()) EXPECT_EQ(r.method, "HEAD");
}

// A whole pass to a bucket, as the shop runs it: ravelin.conf names the
// protocol and the region, the export's format its Content-Type.
TEST(S3Transfer, APassPublishesTheExportToTheBucket) {
  S3Server server;
  testing::TempDataFolder shop;
  SessionLog log;
  testing::UseFixedTime(log);
  Uploader uploader(log, testing::kShortTimeouts);
  shop.WriteInventory(testing::RecordBuilder().Number(7).Text("description", "Teapot").bytes());
  // A CSV export yields inventor.csv, and its Content-Type is the text/csv one checked at the end.
  shop.settings->OutputFormat = kOutputCsv;
  shop.SetFtpAccount(server.address(), Utf8ToUtf16(server.access_key()), Utf8ToUtf16(server.secret()));
  SetSlotText(shop.settings->RemoteDirectory, u"shop-bucket");
  // ravelin.conf alone switches the pass to S3. The pin lets the client trust the test server's
  // certificate.
  WriteFile(shop.Path("ravelin.conf"),
            "protocol = s3\ns3_region = us-east-1\ntls_pinned_key = " + server.pinned_key() + "\n");
  // UploadRun hands the transfer to the uploader. WaitIdle then waits up to 60 s for it to finish
  // before the results are read.
  ASSERT_TRUE(UploadRun(*shop.settings, shop.paths, log, uploader));
  ASSERT_TRUE(uploader.WaitIdle(std::chrono::seconds(60)));
  // The last line is not the transfer's own, so the second-to-last line carries the outcome.
  EXPECT_EQ(LogLines(log).end()[-2], "Transfer complete.");
  EXPECT_EQ(ReadFile(server.ObjectPath("shop-bucket", "inventor.csv")), shop.Read("inventor.csv"));
  EXPECT_EQ(server.Requests().back().Header("content-type"), "text/csv; charset=windows-1252");
}

}  // namespace
}  // namespace ravelin

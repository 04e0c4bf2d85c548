// The HTTPS test servers themselves, driven by Debian's curl program: the
// WebDAV server answers with mod_dav's codes and logs what it got, the S3
// stub takes a rightly signed upload and refuses the rest as S3 does, and both
// show the test CA's certificate and pin. A server that took everything would
// let the transfer's tests pass for nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "core/common/sha256.h"
#include "support/binary_content.h"
#include "support/s3_server.h"
#include "support/server_process.h"
#include "support/temp_dir.h"
#include "support/webdav_server.h"

namespace ravelin {
namespace {

using testing::BinaryContent;
using testing::LoggedRequest;
using testing::ReadFile;
using testing::S3Server;
using testing::TempDir;
using testing::WebDavServer;
using testing::WriteFile;

struct Answer {
  std::string status;  // "201", or "000" when no answer came (a refused certificate)
  std::string body;
};

// Runs curl with `args`; the status it received and the body.
Answer Curl(const TempDir& dir, std::vector<std::string> args) {
  // The options go in front so that curl saves the body in dir/body and prints only the status
  // code on stdout, with -s keeping progress output out of it. With -I, curl saves the answer's
  // headers in that file, which is why `shows` can match a HEAD answer's headers.
  args.insert(args.begin(), {"/usr/bin/curl", "-s", "-o", dir / "body", "-w", "%{http_code}"});
  // Removes the previous case's body first. Otherwise a run that writes no body file, such as a
  // refused certificate, would be checked against the last case's body.
  std::filesystem::remove(dir / "body");
  const testing::CommandResult r = testing::RunCommand(args);
  // r.output is what curl printed through -w, e.g. "201", or "000" when no answer came.
  return {r.output, ReadFile(dir / "body")};
}

// The payload hash of x-amz-content-sha256.
std::string PayloadHash(std::string_view bytes) { return Hex(Sha256::Of(bytes)); }

// The cases run in order and build on each other. Each PUT leaves .inventor.xml.part behind, and
// the MOVE cases after it find it there. "MOVE into a missing folder" moves the .part that the
// refused Overwrite: F move left in place.
TEST(TestServers, WebDavAnswersWithModDavCodesAndLogsTheHeaders) {
  WebDavServer server;
  TempDir dir;
  // 200 * 1024 + 5 = 204805 bytes. The HEAD case must report exactly this number as
  // Content-Length.
  const std::string content = BinaryContent(200 * 1024 + 5);  // larger than the full folder
  WriteFile(dir / "export", content);
  const std::string url = server.base_url();
  const std::string login = server.user() + ":" + server.password();
  // Every case built through `with` logs in and checks the server against the test CA. Cases about
  // the login or the CA spell out their arguments instead.
  const std::vector<std::string> tls = {"--cacert", server.ca_file(), "-u", login};
  auto with = [&](std::vector<std::string> args) {
    args.insert(args.begin(), tls.begin(), tls.end());
    return args;
  };
  // Every PUT sends the same export file, so each file the server keeps must equal `content`.
  auto put = [&](const std::string& path) { return with({"-T", dir / "export", url + path}); };
  // `overwrite` is "T" or "F", sent as it is in the Overwrite header.
  auto move = [&](const std::string& from, const std::string& to, const char* overwrite) {
    return with({"-X", "MOVE", "-H", "Destination: " + url + to, "-H", std::string("Overwrite: ") + overwrite,
                 url + from});
  };
  WriteFile(server.upload_folder() + "/old.xml", "old");  // written by the test, replaced by the server
  struct Case {
    const char* name;
    std::vector<std::string> args;
    // As curl prints it through %{http_code}, so "000" stands for no answer.
    const char* status;
    const char* method;      // as logged; nullptr: no request reaches the server
    std::string shows = {};  // in the answer's body, or its headers for HEAD
  } cases[] = {
      {"PUT new",
       with({"-T", dir / "export", "-H", "Content-Type: text/xml", "-H", "Cache-Control: no-cache",
             url + "/www/.inventor.xml.part"}),
       "201", "PUT"},
      {"PUT replacing", put("/www/.inventor.xml.part"), "204", "PUT"},
      {"PUT replacing a file of the test", put("/www/old.xml"), "204", "PUT"},
      {"MOVE to a new name", move("/www/.inventor.xml.part", "/www/inventor.xml", "T"), "201", "MOVE"},
      {"PUT again", put("/www/.inventor.xml.part"), "201", "PUT"},
      {"MOVE replacing", move("/www/.inventor.xml.part", "/www/inventor.xml", "T"), "204", "MOVE"},
      {"PUT once more", put("/www/.inventor.xml.part"), "201", "PUT"},
      {"MOVE onto a file with Overwrite: F", move("/www/.inventor.xml.part", "/www/inventor.xml", "F"), "412",
       "MOVE"},
      {"MOVE of a missing file", move("/www/missing.xml", "/www/x.xml", "T"), "404", "MOVE"},
      // The size the transfer's skip-unchanged check asks for.
      {"HEAD", with({"-I", url + "/www/inventor.xml"}), "200", "HEAD",
       "Content-Length: " + std::to_string(content.size()) + "\r\n"},
      {"HEAD of a missing file", with({"-I", url + "/www/missing.xml"}), "404", "HEAD"},
      {"wrong password",
       {"--cacert", server.ca_file(), "-u", "shop:wrong", "-T", dir / "export", url + "/www/a"},
       "401",
       "PUT"},
      {"no login", {"--cacert", server.ca_file(), "-T", dir / "export", url + "/www/a"}, "401", "PUT"},
      {"folder where writing is forbidden", put("/readonly/a.xml"), "403", "PUT"},
      {"missing parent folder", put("/no/such/folder/a.xml"), "409", "PUT"},
      {"MOVE into a missing folder", move("/www/.inventor.xml.part", "/no/folder/a.xml", "T"), "500", "MOVE"},
      {"folder without WebDAV", put("/static/a.xml"), "405", "PUT"},
      {"MOVE in a folder without WebDAV", move("/static/a.xml", "/www/b.xml", "T"), "405", "MOVE"},
      {"a CA that does not sign the server",
       {"--cacert", server.other_ca_file(), "-u", login, "-I", url + "/www/inventor.xml"},
       "000",
       nullptr},
      {"the pin on 127.0.0.1",
       {"-k", "--pinnedpubkey", server.pinned_key(), "-u", login, "-I",
        "https://127.0.0.1:" + std::to_string(server.port()) + "/www/inventor.xml"},
       "200",
       "HEAD"},
  };
  // Points to the cases the server should have logged, in the order they ran. The pointers stay
  // valid because `cases` lives until the test ends.
  std::vector<const Case*> logged;
  for (const Case& c : cases) {
    // Adds the case's name to every failure reported inside this iteration.
    SCOPED_TRACE(c.name);
    const Answer answer = Curl(dir, c.args);
    EXPECT_EQ(answer.status, c.status);
    // With the default empty `shows`, find returns 0, so this only constrains the cases that set
    // `shows`.
    EXPECT_NE(answer.body.find(c.shows), std::string::npos) << answer.body;
    // A nullptr method marks a case whose request is refused before it reaches the server, so it
    // is left out of the log comparison.
    if (c.method != nullptr) logged.push_back(&c);
  }
  if (server.has_full_folder()) {
    EXPECT_EQ(Curl(dir, put("/full/inventor.xml")).status, "507");
  }
  // inventor.xml comes from the MOVE cases, and the refused moves after them must not have changed
  // it.
  EXPECT_TRUE(ReadFile(server.upload_folder() + "/inventor.xml") == content);
  EXPECT_TRUE(ReadFile(server.upload_folder() + "/old.xml") == content);

  // The log has every request the server answered, in order, with its
  // status and the headers the transfer's tests look at.
  const std::vector<LoggedRequest> requests = server.Requests();
  // ASSERT rather than EXPECT, because the loop and the fixed indexes below read requests by
  // position.
  ASSERT_EQ(requests.size(), logged.size() + (server.has_full_folder() ? 1 : 0));
  for (std::size_t i = 0; i < logged.size(); ++i) {
    SCOPED_TRACE(logged[i]->name);
    EXPECT_EQ(requests[i].method, logged[i]->method);
    EXPECT_EQ(std::to_string(requests[i].status), logged[i]->status);
  }
  // requests[0] is "PUT new", the only case that sends Content-Type and Cache-Control.
  const LoggedRequest& first = requests[0];
  EXPECT_EQ(first.path, "/www/.inventor.xml.part");
  EXPECT_EQ(first.Header("content-type"), "text/xml");
  EXPECT_EQ(first.Header("cache-control"), "no-cache");
  // The log keeps only the scheme of Authorization, "Basic". The user it carried is compared on
  // its own below.
  EXPECT_EQ(first.Header("authorization"), "Basic");
  EXPECT_EQ(first.Header("content-length"), std::to_string(content.size()));
  EXPECT_EQ(first.user, "shop");
  // Index 3 is "MOVE to a new name": the three PUT cases before it are all logged.
  const LoggedRequest& move_request = requests[3];
  EXPECT_EQ(move_request.Header("destination"), url + "/www/inventor.xml");
  EXPECT_EQ(move_request.Header("overwrite"), "T");
  // Index 12 is "no login": cases 0 to 12 all reach the server, so the log positions match the
  // case order up to there.
  EXPECT_EQ(requests[12].Header("authorization"), "");  // no login
  EXPECT_EQ(requests[12].user, "");
}

TEST(TestServers, S3StubTakesOnlyRightlySignedUploads) {
  S3Server server;
  TempDir dir;
  // 70 * 1024 + 3 = 71683 bytes, the Content-Length the HEAD case must show.
  const std::string content = BinaryContent(70 * 1024 + 3);
  WriteFile(dir / "export", content);
  const std::string hash = PayloadHash(content);
  const std::string url = server.base_url();
  // curl's --aws-sigv4 takes provider1:provider2:region:service. This value signs for the server's
  // own region and the s3 service, while "wrong region" swaps in another region.
  const std::string provider = "aws:amz:" + server.region() + ":s3";
  // For --aws-sigv4, curl takes the access key and secret as the user and password of -u.
  const std::string login = server.access_key() + ":" + server.secret();
  // A PUT signed by curl with the given login, provider and payload hash.
  auto put = [&](const std::string& target, const std::string& user, const std::string& aws,
                 const std::string& payload_hash, std::vector<std::string> more = {}) {
    // The x-amz-content-sha256 header is passed by hand, so a case can send a hash of other bytes.
    // The server must then compare it with the body received.
    std::vector<std::string> args = {"--cacert",    server.ca_file(),
                                     "--aws-sigv4", aws,
                                     "-u",          user,
                                     "-H",          "x-amz-content-sha256: " + payload_hash,
                                     "-T",          dir / "export",
                                     target};
    // Extra options go after the URL, which curl accepts. "empty Expect header" uses this to add
    // -H "Expect:".
    args.insert(args.end(), more.begin(), more.end());
    return args;
  };
  // The bucket moves from the path into the host name, and the server logs this as "virtual"
  // addressing.
  const std::string virtual_host = "https://shop-bucket.localhost:" + std::to_string(server.port());
  struct Case {
    const char* name;
    std::vector<std::string> args;
    // Status as curl prints it; "000" when the certificate is refused.
    const char* status;
    const char* error;       // S3's error code, "" on success; nullptr: no request reaches the server
    std::string shows = {};  // in the answer's headers (HEAD); refusals show their error code
  } cases[] = {
      {"path style", put(url + "/shop-bucket/inventor.xml", login, provider, hash), "200", ""},
      // libcurl resolves *.localhost itself; the certificate names the bucket's host.
      {"virtual-hosted", put(virtual_host + "/virtual.xml", login, provider, hash), "200", ""},
      // The key encoded as S3 canonicalises it: all but A-Z a-z 0-9 - . _ ~ and "/".
      {"key with a folder, a space, + and é",
       put(url + "/shop-bucket/my%20shop/stock%2B1%20%C3%A9.xml", login, provider, hash), "200", ""},
      {"+ sent as it is", put(url + "/shop-bucket/stock+1.xml", login, provider, hash), "403",
       "SignatureDoesNotMatch"},
      {"wrong secret", put(url + "/shop-bucket/inventor.xml", server.access_key() + ":wrong", provider, hash),
       "403", "SignatureDoesNotMatch"},
      {"unknown access key",
       put(url + "/shop-bucket/inventor.xml", "AKIDUNKNOWN:" + server.secret(), provider, hash), "403",
       "InvalidAccessKeyId"},
      {"wrong region", put(url + "/shop-bucket/inventor.xml", login, "aws:amz:eu-west-1:s3", hash), "400",
       "AuthorizationHeaderMalformed"},
      {"payload hash of other bytes",
       put(url + "/shop-bucket/inventor.xml", login, provider, PayloadHash("other")), "400",
       "XAmzContentSHA256Mismatch"},
      // An empty Expect: is signed by libcurl 7.88 but not sent.
      {"empty Expect header",
       put(url + "/shop-bucket/inventor.xml", login, provider, hash, {"-H", "Expect:"}), "403",
       "SignatureDoesNotMatch"},
      {"missing bucket", put(url + "/no-such-bucket/inventor.xml", login, provider, hash), "404",
       "NoSuchBucket"},
      {"unsigned",
       {"--cacert", server.ca_file(), "-H", "x-amz-content-sha256: " + hash, "-T", dir / "export",
        url + "/shop-bucket/inventor.xml"},
       "403",
       "AccessDenied"},
      {"HEAD",
       {"--cacert", server.ca_file(), "--aws-sigv4", provider, "-u", login, "-H",
        "x-amz-content-sha256: " + PayloadHash(""), "-I", url + "/shop-bucket/inventor.xml"},
       "200",
       "",
       "Content-Length: " + std::to_string(content.size()) + "\r\n"},
      {"HEAD of a missing key",
       {"--cacert", server.ca_file(), "--aws-sigv4", provider, "-u", login, "-H",
        "x-amz-content-sha256: " + PayloadHash(""), "-I", url + "/shop-bucket/missing.xml"},
       "404",
       "NoSuchKey"},
      {"a CA that does not sign the server",
       {"--cacert", server.other_ca_file(), "-I", url + "/shop-bucket/inventor.xml"},
       "000",
       nullptr},
      {"the pin on 127.0.0.1",
       {"-k", "--pinnedpubkey", server.pinned_key(), "--aws-sigv4", provider, "-u", login, "-H",
        "x-amz-content-sha256: " + PayloadHash(""), "-I",
        "https://127.0.0.1:" + std::to_string(server.port()) + "/shop-bucket/inventor.xml"},
       "200",
       ""},
  };
  // Successes (error "") are logged too. Only the nullptr cases, which never reach the server, are
  // left out.
  std::vector<const Case*> logged;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Answer answer = Curl(dir, c.args);
    EXPECT_EQ(answer.status, c.status);
    // The default empty `shows` matches any body, so only the HEAD cases check their headers here.
    EXPECT_NE(answer.body.find(c.shows), std::string::npos) << answer.body;
    // A HEAD answer has no body. For "HEAD of a missing key", NoSuchKey is therefore checked only
    // in the server's log, not as XML here.
    const bool head = std::find(c.args.begin(), c.args.end(), "-I") != c.args.end();
    // An empty error marks a success, which has no XML error document to look for.
    if (c.error != nullptr && *c.error != '\0' && !head) {
      EXPECT_NE(answer.body.find(std::string("<Error><Code>") + c.error + "</Code><Message>"),
                std::string::npos)
          << answer.body;
    }
    if (c.error != nullptr) logged.push_back(&c);
  }
  EXPECT_TRUE(ReadFile(server.ObjectPath("shop-bucket", "inventor.xml")) == content);
  EXPECT_TRUE(ReadFile(server.ObjectPath("shop-bucket", "virtual.xml")) == content);
  EXPECT_TRUE(ReadFile(server.ObjectPath("shop-bucket", "my shop/stock+1 é.xml")) == content);
  // The refused "+ sent as it is" upload must leave no object behind.
  EXPECT_FALSE(std::filesystem::exists(server.ObjectPath("shop-bucket", "stock+1.xml")));

  const std::vector<LoggedRequest> requests = server.Requests();
  // Every case except the CA one reached the server, so the log and `logged` line up one to one.
  ASSERT_EQ(requests.size(), logged.size());
  for (std::size_t i = 0; i < logged.size(); ++i) {
    SCOPED_TRACE(logged[i]->name);
    EXPECT_EQ(std::to_string(requests[i].status), logged[i]->status);
    // Successful requests must log an empty error.
    EXPECT_EQ(requests[i].error, logged[i]->error);
  }
  // Indexes 0, 1 and 2 are the path-style, virtual-hosted and encoded-key uploads, the first three
  // cases, which all succeeded.
  EXPECT_EQ(requests[0].addressing, "path");
  EXPECT_EQ(requests[0].Header("x-amz-content-sha256"), hash);
  EXPECT_EQ(requests[1].addressing, "virtual");
  EXPECT_EQ(requests[1].bucket, "shop-bucket");
  EXPECT_EQ(requests[2].key, "my shop/stock+1 é.xml");
}

}  // namespace
}  // namespace ravelin

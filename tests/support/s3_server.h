#pragma once
// An S3 endpoint on a free port of 127.0.0.1 (tests/support/s3_stub.py),
// started for one test and stopped when it ends. It checks every request's
// AWS Signature Version 4 as S3 does, recomputed with botocore, and answers
// a refusal with S3's status and error code (s3_stub.py lists them:
// 403 SignatureDoesNotMatch, 403 InvalidAccessKeyId, 400
// XAmzContentSHA256Mismatch, 404 NoSuchBucket, ...). HTTPS with the test
// certificate (SharedTestPki: the same CA and pin as the other test servers,
// naming also <bucket>.localhost), or plain HTTP.
//
// Both addressings are served: path style (https://localhost:PORT/bucket/key)
// and virtual-hosted (https://bucket.localhost:PORT/key; libcurl resolves
// every *.localhost name to the loopback address by itself).
#include <string>
#include <vector>

#include "support/child_process.h"
#include "support/logged_requests.h"
#include "support/temp_dir.h"
#include "support/test_pki.h"

namespace ravelin::testing {

class S3Server {
 public:
  struct Options {
    std::vector<std::string> buckets = {"shop-bucket"};  // the buckets there are
    std::string access_key = "AKIDRAVELINTEST0001";
    std::string secret = "ravelin/Test+Secret0001";
    std::string region = "us-east-1";
    bool tls = true;  // false: plain HTTP
  };

  S3Server() : S3Server(Options{}) {}
  explicit S3Server(Options options) : options_(std::move(options)), server_(Arguments(dir_, options_)) {}

  int port() const { return server_.port(); }
  // The FtpServer setting that reaches this server: "127.0.0.1:PORT".
  std::u16string address() const { return server_.address(); }
  // "localhost:PORT", the name the certificate is checked against.
  std::u16string localhost_address() const { return LocalhostAddress(port()); }
  // "https://localhost:PORT" (http:// without TLS), to put "/bucket/key" after.
  std::string base_url() const { return LocalhostUrl(port(), options_.tls); }
  const std::string& access_key() const { return options_.access_key; }
  const std::string& secret() const { return options_.secret; }
  const std::string& region() const { return options_.region; }
  const std::string& ca_file() const { return SharedTestPki().ca_file; }
  const std::string& other_ca_file() const { return SharedTestPki().other_ca_file; }
  const std::string& pinned_key() const { return SharedTestPki().pinned_key; }

  // Where the object `key` of `bucket` is kept (a key's "/" are folders).
  std::string ObjectPath(const std::string& bucket, const std::string& key) const {
    return dir_ / ("buckets/" + bucket + "/" + key);
  }

  // The requests answered so far, in order; each is logged before its answer
  // goes out.
  std::vector<LoggedRequest> Requests() const {
    return ParseLoggedRequests(ReadFile(dir_ / "requests.jsonl"));
  }

 private:
  static std::vector<std::string> Arguments(const TempDir& dir, const Options& options) {
    std::vector<std::string> args = {"/usr/bin/python3",
                                     RAVELIN_TEST_SUPPORT_DIR "/s3_stub.py",
                                     "--folder",
                                     dir.str(),
                                     "--pki",
                                     SharedTestPki().folder,
                                     "--access-key",
                                     options.access_key,
                                     "--secret",
                                     options.secret,
                                     "--region",
                                     options.region};
    for (const std::string& bucket : options.buckets) {
      args.push_back("--bucket");
      args.push_back(bucket);
    }
    if (!options.tls) args.push_back("--http");
    return args;
  }

  TempDir dir_;
  Options options_;
  PortReportingServer server_;
};

}  // namespace ravelin::testing

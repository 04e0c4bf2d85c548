#pragma once
// A real WebDAV server over HTTPS (Debian's apache2 with mod_dav, mod_dav_fs,
// mod_ssl and Basic authentication) on a free port of 127.0.0.1, started for
// one test by tests/support/webdav_server.py with a configuration of its own
// in a TempDir, and stopped when the test ends. Its certificate is the test
// CA's for localhost and 127.0.0.1 (SharedTestPki).
//
// The folders under root(), the URL "/" (each also a URL path):
//   www        ready for uploads
//   readonly   the user may read but not write: PUT and MOVE get 403
//   static     only GET, HEAD and OPTIONS are allowed: PUT and MOVE get 405
//   full       (as root, where the system allows mounts) a file system of
//              64 KiB that only the server sees: a larger PUT gets 507
// Every request needs the Basic login kUser/kPassword (401 without it).
// Answers of mod_dav: PUT 201 (new) or 204 (replaced), 409 when the parent
// folder is missing; MOVE 201 or 204, 412 with "Overwrite: F" onto an
// existing file, 404 when the source is missing, 500 when the destination's
// folder is missing; MKCOL of an existing folder 405.
// apache2 runs as root in CI with its workers as www-data, which owns root():
// a folder a test makes there must be writable for www-data (MakeFolder).
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/child_process.h"
#include "support/logged_requests.h"
#include "support/server_process.h"
#include "support/temp_dir.h"
#include "support/test_pki.h"

namespace ravelin::testing {

class WebDavServer {
 public:
  struct Options {
    bool tls = true;  // false: plain HTTP
  };
  static constexpr const char* kUser = "shop";
  static constexpr const char* kPassword = "s3cret pass";
  static constexpr const char* kUploadFolder = "www";

  WebDavServer() : WebDavServer(Options{}) {}
  explicit WebDavServer(Options options) : tls_(options.tls), server_(Arguments(dir_, options)) {}

  int port() const { return server_.port(); }
  // The FtpServer setting that reaches this server: "127.0.0.1:PORT".
  std::u16string address() const { return server_.address(); }
  // "localhost:PORT", the name the certificate is checked against.
  std::u16string localhost_address() const { return LocalhostAddress(port()); }
  // "https://localhost:PORT" (http:// without TLS), to put a path after.
  std::string base_url() const { return LocalhostUrl(port(), tls_); }
  std::string user() const { return kUser; }
  std::string password() const { return kPassword; }
  // The folder on disk that is the URL "/".
  std::string root() const { return dir_ / "dav"; }
  std::string upload_folder() const { return root() + "/" + kUploadFolder; }
  // Whether "full" is a full disk (see above).
  bool has_full_folder() const { return std::filesystem::exists(dir_ / "run/full-folder"); }
  const std::string& ca_file() const { return SharedTestPki().ca_file; }
  const std::string& other_ca_file() const { return SharedTestPki().other_ca_file; }
  const std::string& pinned_key() const { return SharedTestPki().pinned_key; }

  // Makes root()/`relative` (and the folders above it) writable for the server.
  void MakeFolder(const std::string& relative) const {
    std::filesystem::path path = root();
    for (const auto& part : std::filesystem::path(relative)) {
      path /= part;
      std::filesystem::create_directory(path);
      std::filesystem::permissions(path, std::filesystem::perms::all);
    }
  }

  // The requests answered so far, in order (headers: authorization, which is
  // the scheme only, content-type, cache-control, destination, overwrite,
  // content-length, expect). Waits for the log of every request the server
  // has begun, a few seconds at most.
  std::vector<LoggedRequest> Requests() const {
    const CommandResult r = RunCommand({"/usr/bin/python3", kScript, "--folder", dir_.str(), "--requests"});
    if (r.status != 0) throw std::runtime_error("cannot read the WebDAV server's log");
    return ParseLoggedRequests(r.output);
  }
  // What apache2 logged as errors (mod_dav names its reasons there).
  std::string ErrorLog() const { return ReadFile(dir_ / "logs/error.log"); }

 private:
  static constexpr const char* kScript = RAVELIN_TEST_SUPPORT_DIR "/webdav_server.py";

  static std::vector<std::string> Arguments(const TempDir& dir, const Options& options) {
    std::vector<std::string> args = {"/usr/bin/python3",     kScript,  "--folder", dir.str(),    "--pki",
                                     SharedTestPki().folder, "--user", kUser,      "--password", kPassword};
    if (!options.tls) args.push_back("--http");
    return args;
  }

  TempDir dir_;
  bool tls_;
  PortReportingServer server_;
};

}  // namespace ravelin::testing

// Starts one of the test servers of tests/support (vsftpd with TLS, or sshd
// for SFTP) for tests that cannot start them themselves: the Windows programs
// under Wine. The servers are the very fixtures the Linux tests use, with the
// same configuration. Runs as root.
//
//   test_server_launcher ftps|ftps-implicit [--no-ssl-reuse]
//   test_server_launcher sftp [--host-key ed25519|ecdsa|rsa]
//
// Prints what a client needs, one "name value" line each, then "ready":
//   port, user, password, home (the login folder), upload (where an upload
//   goes: the folder relative to the login), and pin (FTPS: curl's form of
//   the certificate key's pin), certificate (FTPS: the server's self-signed
//   certificate, a PEM file) or host_key (SFTP: the SHA-256 fingerprint as
//   OpenSSH prints it after "SHA256:").
// Then reads commands from standard input, one a line:
//   replace-host-key   (SFTP) restarts with a new host key, prints host_key
//                      and "ready" again
// The server stops, and the fixture cleans up after it (its folder, the
// account sshd logs in to), when standard input ends or on SIGTERM.
#include <csignal>
#include <cstdio>
#include <iostream>
#include <memory>
#include <string>

#include "support/sftp_server.h"
#include "support/tls_ftp_server.h"

namespace {

using ravelin::testing::SftpServer;
using ravelin::testing::TlsFtpServer;

void Ignore(int) {}

int Usage() {
  std::cerr << "usage: test_server_launcher ftps|ftps-implicit [--no-ssl-reuse]\n"
               "       test_server_launcher sftp [--host-key ed25519|ecdsa|rsa]\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return Usage();
  const std::string kind = argv[1];
  bool ssl_reuse = true;
  std::string host_key_type = "ed25519";
  for (int i = 2; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--no-ssl-reuse") {
      ssl_reuse = false;
    } else if (arg == "--host-key" && i + 1 < argc) {
      host_key_type = argv[++i];
    } else {
      return Usage();
    }
  }
  // SIGTERM ends the wait on standard input (no restart), so the fixture's
  // destructor still runs.
  struct sigaction action {};
  action.sa_handler = Ignore;
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGINT, &action, nullptr);

  try {
    std::unique_ptr<TlsFtpServer> ftps;
    std::unique_ptr<SftpServer> sftp;
    if (kind == "ftps" || kind == "ftps-implicit") {
      TlsFtpServer::Options options;
      options.tls = kind == "ftps" ? TlsFtpServer::Tls::kExplicit : TlsFtpServer::Tls::kImplicit;
      options.require_ssl_reuse = ssl_reuse;
      ftps = std::make_unique<TlsFtpServer>(options);
      std::cout << "port " << ftps->port() << "\nuser " << TlsFtpServer::kUser << "\npassword "
                << TlsFtpServer::kPassword << "\nhome " << ftps->home() << "\nupload "
                << TlsFtpServer::kUploadFolder << "\npin " << ftps->pinned_key() << "\nca_file "
                << ftps->ca_file() << "\nother_ca_file " << ftps->other_ca_file() << "\n";
    } else if (kind == "sftp") {
      if (host_key_type != "ed25519" && host_key_type != "ecdsa" && host_key_type != "rsa") return Usage();
      sftp = std::make_unique<SftpServer>(host_key_type);
      std::cout << "port " << sftp->port() << "\nuser " << sftp->user() << "\npassword " << sftp->password()
                << "\nhome " << sftp->home() << "\nupload sub\nhost_key " << sftp->HostKeyFingerprint()
                << "\n";
    } else {
      return Usage();
    }
    std::cout << "ready" << std::endl;
    for (std::string line; std::getline(std::cin, line);) {
      if (line == "replace-host-key" && sftp) {
        sftp->ReplaceHostKey();
        std::cout << "host_key " << sftp->HostKeyFingerprint() << "\nready" << std::endl;
      } else {
        std::cout << "error unknown command" << std::endl;
      }
    }
  } catch (const std::exception& e) {
    std::cout << "error " << e.what() << std::endl;
    return 1;
  }
  return 0;
}

#pragma once
// A real FTP server with TLS (Debian's vsftpd) on a free port of 127.0.0.1,
// started for one test with its own configuration, and stopped when the test
// ends. Its certificate is the test CA's (SharedTestPki), which the system
// does not trust. Runs as root.
//
// The login is vsftpd's anonymous account (user "ftp", any password): a
// local or virtual account would need changes to the system's PAM setup.
// Its folders, in a TempDir:
//   <root>/home      the login folder; vsftpd refuses a writable one
//   <root>/home/pub  where uploads may go
// Every command the server receives is in its protocol log (Commands()).
#include <sys/stat.h>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/loopback_address.h"
#include "support/server_process.h"
#include "support/temp_dir.h"
#include "support/test_pki.h"

namespace ravelin::testing {

class TlsFtpServer {
 public:
  enum class Tls {
    kNone,      // plain FTP, for the command log
    kExplicit,  // AUTH TLS, then PROT P data connections
    kImplicit,  // TLS from the first byte
  };
  static constexpr const char* kUser = "ftp";
  static constexpr const char* kPassword = "shop pass";
  static constexpr const char* kUploadFolder = "pub";

  struct Options {
    Tls tls = Tls::kExplicit;
    // Commands the server refuses (vsftpd's cmds_denied), e.g. "RNTO".
    std::string denied_commands;
    // A data connection must resume the TLS session of the control
    // connection (vsftpd's default). Schannel under Wine does not.
    bool require_ssl_reuse = true;
  };

  explicit TlsFtpServer(Tls tls = Tls::kExplicit, std::string denied_commands = {})
      : TlsFtpServer(Options{tls, std::move(denied_commands)}) {}
  explicit TlsFtpServer(Options options) : options_(std::move(options)) {
    namespace fs = std::filesystem;
    fs::create_directories(dir_.path() / "home" / kUploadFolder);
    fs::create_directories(dir_.path() / "empty");
    fs::permissions(dir_.path(), fs::perms(0755));
    fs::permissions(dir_.path() / "home", fs::perms(0755));
    fs::permissions(dir_.path() / "home" / kUploadFolder, fs::perms(0777));
    fs::permissions(dir_.path() / "empty", fs::perms(0755));
    for (int attempt = 0; attempt < 5 && pid_ < 0; ++attempt) Start(FreeLoopbackPort());
    if (pid_ < 0) throw std::runtime_error("vsftpd did not start: " + ReadFile(dir_ / "vsftpd.out"));
  }
  ~TlsFtpServer() { StopProcess(pid_); }
  TlsFtpServer(const TlsFtpServer&) = delete;
  TlsFtpServer& operator=(const TlsFtpServer&) = delete;

  int port() const { return port_; }
  // The FtpServer setting that reaches this server.
  std::u16string address() const { return LoopbackAddress(port_); }
  std::string home() const { return dir_ / "home"; }
  std::string upload_folder() const { return home() + "/" + kUploadFolder; }
  // "sha256//<base64>" of the server's certificate key.
  const std::string& pinned_key() const { return SharedTestPki().pinned_key; }
  // The CA that signs the server's certificate, and one that does not.
  const std::string& ca_file() const { return SharedTestPki().ca_file; }
  const std::string& other_ca_file() const { return SharedTestPki().other_ca_file; }

  // The commands received so far, as sent ("PASS" shown as "PASS <password>").
  std::vector<std::string> Commands() const {
    std::vector<std::string> commands;
    std::ifstream in(dir_ / "vsftpd.log");
    std::string line;
    while (std::getline(in, line)) {
      if (line.find("FTP command: ") == std::string::npos) continue;
      const auto close = line.rfind('"');
      const auto open = close == std::string::npos ? close : line.rfind('"', close - 1);
      if (open != std::string::npos) commands.push_back(line.substr(open + 1, close - open - 1));
    }
    return commands;
  }

 private:
  void Start(int port) {
    std::string conf =
        "listen=YES\n"
        "listen_ipv6=NO\n"
        "listen_address=127.0.0.1\n"
        "listen_port=" +
        std::to_string(port) +
        "\n"
        "background=NO\n"
        // Containers refuse the sandboxes vsftpd sets up by default.
        "seccomp_sandbox=NO\n"
        "isolate=NO\n"
        "isolate_network=NO\n"
        "secure_chroot_dir=" +
        dir_ / "empty" +
        "\n"
        "anonymous_enable=YES\n"
        "local_enable=NO\n"
        "ftp_username=ftp\n"
        "anon_root=" +
        home() +
        "\n"
        "write_enable=YES\n"
        "anon_upload_enable=YES\n"
        "anon_mkdir_write_enable=YES\n"
        "anon_other_write_enable=YES\n"
        "anon_umask=022\n"
        "connect_from_port_20=NO\n"
        "port_enable=YES\n"
        "pasv_enable=YES\n"
        "xferlog_enable=YES\n"
        "xferlog_std_format=NO\n"
        "log_ftp_protocol=YES\n"
        "vsftpd_log_file=" +
        dir_ / "vsftpd.log" + "\n";
    if (!options_.denied_commands.empty()) conf += "cmds_denied=" + options_.denied_commands + "\n";
    if (options_.tls != Tls::kNone) {
      conf +=
          "ssl_enable=YES\n"
          "allow_anon_ssl=YES\n"
          "force_anon_logins_ssl=YES\n"
          "force_anon_data_ssl=YES\n"
          "ssl_ciphers=HIGH\n"
          "rsa_cert_file=" +
          SharedTestPki().cert_file + "\nrsa_private_key_file=" + SharedTestPki().key_file + "\n";
      conf += options_.require_ssl_reuse ? "require_ssl_reuse=YES\n" : "require_ssl_reuse=NO\n";
      if (options_.tls == Tls::kImplicit) conf += "implicit_ssl=YES\n";
    }
    WriteFile(dir_ / "vsftpd.conf", conf);
    pid_ = SpawnLogged({"/usr/sbin/vsftpd", dir_ / "vsftpd.conf"}, dir_ / "vsftpd.out");
    if (WaitUntilServing(pid_, port, std::chrono::seconds(20))) {
      port_ = port;
    } else {
      StopProcess(pid_);  // most likely the port was taken meanwhile
    }
  }

  TempDir dir_;
  Options options_;
  pid_t pid_ = -1;
  int port_ = 0;
};

}  // namespace ravelin::testing

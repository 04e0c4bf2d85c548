#pragma once
// A real SFTP server (Debian's OpenSSH sshd) on a free port of 127.0.0.1,
// started for one test with its own configuration and host key, and stopped
// when the test ends. Runs as root.
//
// Password logins need a system account: the fixture creates one of its own
// for each server ("rvt" + process id + a counter) with a random password,
// whose login folder is <root>/home (with the subfolder "sub"), and removes it
// again when the server stops. sshd serves nothing but SFTP to it.
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>

#include "support/loopback_address.h"
#include "support/server_process.h"
#include "support/temp_dir.h"

namespace ravelin::testing {

class SftpServer {
 public:
  // `host_key_type`: ssh-keygen's name of the host key's type ("ed25519",
  // "rsa").
  explicit SftpServer(std::string host_key_type = "ed25519") : host_key_type_(std::move(host_key_type)) {
    namespace fs = std::filesystem;
    static std::atomic<int> counter{0};
    user_ = "rvt" + std::to_string(::getpid()) + "x" + std::to_string(counter++);
    std::random_device random;
    const char kLetters[] = "abcdefghijkmnopqrstuvwxyzABCDEFGHJKLMNPQRSTUVWXYZ23456789";
    for (int i = 0; i < 24; ++i) password_ += kLetters[random() % (sizeof kLetters - 1)];

    fs::create_directories(dir_.path() / "home" / "sub");
    fs::permissions(dir_.path(), fs::perms(0755));
    // sshd's privilege-separation folder; Debian makes it only when the
    // system's own sshd service starts.
    fs::create_directories("/run/sshd");
    AddUser();
    Shell("chown -R '" + user_ + "' '" + home() + "'", "giving the test account its folder");
    MakeHostKey();
    for (int attempt = 0; attempt < 5 && pid_ < 0; ++attempt) Start(FreeLoopbackPort());
    if (pid_ < 0) {
      RemoveUser();
      throw std::runtime_error("sshd did not start: " + ReadFile(dir_ / "sshd.log"));
    }
  }
  ~SftpServer() {
    StopProcess(pid_);
    RemoveUser();
  }
  SftpServer(const SftpServer&) = delete;
  SftpServer& operator=(const SftpServer&) = delete;

  int port() const { return port_; }
  // The FtpServer setting that reaches this server.
  std::u16string address() const { return LoopbackAddress(port_); }
  const std::string& user() const { return user_; }
  const std::string& password() const { return password_; }
  std::string home() const { return dir_ / "home"; }
  // What sshd has logged so far (logins accepted and refused).
  std::string Log() const { return ReadFile(dir_ / "sshd.log"); }

  // The host key's fingerprint as OpenSSH prints it after "SHA256:".
  std::string HostKeyFingerprint() const {
    const std::string out = Shell("ssh-keygen -lf '" + dir_ / "host_key.pub" + "'", "reading the host key");
    const auto start = out.find("SHA256:");
    if (start == std::string::npos) throw std::runtime_error("no fingerprint in: " + out);
    const auto end = out.find(' ', start);
    return out.substr(start + 7, end - start - 7);
  }

  // Restarts the server with a new host key, as after a reinstall or with
  // someone else answering in its place.
  void ReplaceHostKey() {
    StopProcess(pid_);
    std::filesystem::remove(dir_ / "host_key");
    std::filesystem::remove(dir_ / "host_key.pub");
    MakeHostKey();
    const int old_port = port_;
    Start(old_port);
    for (int attempt = 0; attempt < 5 && pid_ < 0; ++attempt) Start(FreeLoopbackPort());
    if (pid_ < 0) throw std::runtime_error("sshd did not restart: " + ReadFile(dir_ / "sshd.log"));
  }

 private:
  void AddUser() {
    // useradd waits for the account files' lock only briefly; tests running
    // side by side may hold it.
    for (int attempt = 0;; ++attempt) {
      const CommandResult r = RunCommand({"/usr/sbin/useradd", "--no-create-home", "--no-user-group",
                                          "--home-dir", home(), "--shell", "/usr/sbin/nologin", user_});
      if (r.status == 0) break;
      if (attempt == 50) throw std::runtime_error("useradd " + user_ + " failed (run the tests as root)");
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    added_ = true;
    for (int attempt = 0;; ++attempt) {
      if (RunCommand({"/bin/sh", "-c", "echo '" + user_ + ":" + password_ + "' | /usr/sbin/chpasswd"})
              .status == 0)
        break;
      if (attempt == 50) {
        RemoveUser();
        throw std::runtime_error("chpasswd " + user_ + " failed");
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  }

  void RemoveUser() {
    if (!added_) return;
    for (int attempt = 0; attempt < 50; ++attempt) {
      if (RunCommand({"/usr/sbin/userdel", "--force", user_}).status == 0 ||
          ::getpwnam(user_.c_str()) == nullptr)
        break;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    added_ = false;
  }

  void MakeHostKey() {
    Shell("ssh-keygen -q -t " + host_key_type_ + " -N '' -C ravelin-test -f '" + dir_ / "host_key" + "'",
          "making a host key");
  }

  void Start(int port) {
    WriteFile(dir_ / "sshd_config",
              "ListenAddress 127.0.0.1\n"
              "HostKey " +
                  dir_ / "host_key" +
                  "\n"
                  "PidFile none\n"
                  "UsePAM no\n"
                  "PasswordAuthentication yes\n"
                  "KbdInteractiveAuthentication no\n"
                  "PubkeyAuthentication no\n"
                  "AuthorizedKeysFile none\n"
                  "PermitRootLogin no\n"
                  "AllowUsers " +
                  user_ +
                  "\n"
                  "StrictModes no\n"
                  "Subsystem sftp internal-sftp\n"
                  "ForceCommand internal-sftp\n"
                  "LogLevel VERBOSE\n");
    pid_ = SpawnLogged({"/usr/sbin/sshd", "-D", "-e", "-f", dir_ / "sshd_config", "-p", std::to_string(port)},
                       dir_ / "sshd.log");
    if (WaitUntilServing(pid_, port, std::chrono::seconds(20))) {
      port_ = port;
    } else {
      StopProcess(pid_);
    }
  }

  TempDir dir_;
  std::string host_key_type_;
  std::string user_;
  std::string password_;
  bool added_ = false;
  pid_t pid_ = -1;
  int port_ = 0;
};

}  // namespace ravelin::testing

#pragma once
// A real FTP server (pyftpdlib) on a free port of 127.0.0.1, started for one
// test and stopped when it ends. Its files live in a TempDir:
//   <root>/home        the user's login folder, with the subfolder "sub"
//   <root>/received    a copy of each completely received upload: 1, 2, ...
//   <root>/gate        (gate mode) STOR waits until this file exists
//   <root>/stor-waiting  (gate mode) exists once a STOR is waiting at the gate
//   <root>/fault-reached exists once the fault (Options::fault) has acted
//   <root>/intruder-bytes  (fault "intruder") the bytes a third host received
// A fault makes the first control connection misbehave; ftp_server.py lists
// them ("421:PASS", "silent:CWD", "no-data-connection", "slow-reader:N", ...).
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "support/child_process.h"
#include "support/server_process.h"
#include "support/temp_dir.h"

#ifndef RAVELIN_FTP_SERVER_SCRIPT
#error "RAVELIN_FTP_SERVER_SCRIPT must name tests/support/ftp_server.py"
#endif

namespace ravelin::testing {

class FtpServer {
 public:
  enum class Mode { kNormal, kReadOnly, kSilent, kGate };
  struct Options {
    Mode mode = Mode::kNormal;
    bool anonymous = false;  // also accept the anonymous login
    std::string fault = {};  // empty: none
  };
  static constexpr const char* kUser = "shop";
  static constexpr const char* kPassword = "s3cret pass";

  FtpServer() : FtpServer(Options{}) {}
  explicit FtpServer(Options options) : server_(Arguments(dir_, options)) {}

  int port() const { return server_.port(); }
  // The FtpServer setting that reaches this server.
  std::u16string address() const { return server_.address(); }
  std::string home() const { return dir_ / "home"; }
  std::string received(int n) const { return dir_ / ("received/" + std::to_string(n)); }
  int received_count() const {
    int n = 0;
    while (std::filesystem::exists(received(n + 1))) ++n;
    return n;
  }

  // Gate mode: true once a STOR waits at the gate (false after `timeout`).
  bool WaitForStoreAtGate(std::chrono::milliseconds timeout = std::chrono::seconds(30)) const {
    return WaitForFile(dir_ / "stor-waiting", timeout);
  }
  void OpenGate() const { WriteFile(dir_ / "gate", ""); }

  // True once the fault has acted (false after `timeout`).
  bool WaitForFault(std::chrono::milliseconds timeout = std::chrono::seconds(30)) const {
    return WaitForFile(dir_ / "fault-reached", timeout);
  }
  // Fault "intruder": how many bytes the third host received, -1 before it
  // has finished.
  long IntruderBytes(std::chrono::milliseconds timeout = std::chrono::seconds(30)) const {
    if (!WaitForFile(dir_ / "intruder-bytes", timeout)) return -1;
    return std::atol(ReadFile(dir_ / "intruder-bytes").c_str());
  }

 private:
  static bool WaitForFile(const std::string& path, std::chrono::milliseconds timeout) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (!std::filesystem::exists(path)) {
      if (std::chrono::steady_clock::now() > end) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
  }

  static std::vector<std::string> Arguments(const TempDir& dir, const Options& options) {
    std::filesystem::create_directories(dir.path() / "home" / "sub");
    std::filesystem::create_directories(dir.path() / "received");
    const char* modes[] = {"normal", "readonly", "silent", "gate"};
    std::vector<std::string> args = {"/usr/bin/python3", RAVELIN_FTP_SERVER_SCRIPT,
                                     "--home",           dir / "home",
                                     "--user",           kUser,
                                     "--password",       kPassword,
                                     "--mode",           modes[static_cast<int>(options.mode)],
                                     "--received",       dir / "received"};
    if (options.anonymous) args.push_back("--anonymous");
    if (!options.fault.empty()) {
      args.push_back("--fault");
      args.push_back(options.fault);
    }
    return args;
  }

  TempDir dir_;
  PortReportingServer server_;
};

}  // namespace ravelin::testing

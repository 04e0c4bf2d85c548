#pragma once
// A real FTP server (pyftpdlib) on a free port of 127.0.0.1 for the tests of
// the Windows programs, which run under Wine and cannot start a Linux program
// themselves: the FTP fixture service (tests/support/ftp_fixture_service.py,
// started by tests/windows/with-ftp-fixture and named by the environment
// variable RAVELIN_FTP_FIXTURE) starts one server per FtpServer object and
// stops it when the object goes. The server's folder:
//   home        the user's login folder, with the subfolder "sub"
//   received    a copy of each completely received upload: 1, 2, ...
//   commands    every command the server read, one line each (PASS without
//               its password)
//   gate        (gate mode) STOR waits until this file exists
//   stor-waiting  (gate mode) exists once a STOR is waiting at the gate
// Its paths are reached through Wine's drive Z:, the machine's root folder.
//
// LaunchedServer asks the same service for one of the vsftpd (FTPS) or sshd
// (SFTP) servers of the Linux tests (tests/support/test_server_launcher.cpp).
#include <winsock2.h>
#include <ws2tcpip.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "support/loopback_address.h"

namespace ravelin::testing {

// A connection to the FTP fixture service, which has been sent `request`
// (one line, without its line feed).
inline SOCKET ConnectToFixtureService(const std::string& request) {
  static const bool started = [] {
    WSADATA data;
    return WSAStartup(MAKEWORD(2, 2), &data) == 0;
  }();
  const char* fixture = std::getenv("RAVELIN_FTP_FIXTURE");
  if (!started || fixture == nullptr) throw std::runtime_error("RAVELIN_FTP_FIXTURE is not set");
  const std::string address = fixture;
  const auto colon = address.rfind(':');
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (colon == std::string::npos ||
      getaddrinfo(address.substr(0, colon).c_str(), address.substr(colon + 1).c_str(), &hints, &found) != 0)
    throw std::runtime_error("bad RAVELIN_FTP_FIXTURE");
  const SOCKET control = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  const int connected = connect(control, found->ai_addr, static_cast<int>(found->ai_addrlen));
  freeaddrinfo(found);
  if (control == INVALID_SOCKET || connected != 0) throw std::runtime_error("no FTP fixture service");
  const std::string line = request + "\n";
  send(control, line.data(), static_cast<int>(line.size()), 0);
  return control;
}

// The next line the service sends, without its line feed; empty at the end.
inline std::string ReadServiceLine(SOCKET control) {
  std::string line;
  char c;
  while (recv(control, &c, 1, 0) == 1 && c != '\n') line += c;
  return line;
}

// A Linux path as Wine's drive Z: shows it.
inline std::string WinePath(std::string path) {
  for (char& ch : path)
    if (ch == '/') ch = '\\';
  return "Z:" + path;
}

class FtpServer {
 public:
  enum class Mode { kNormal, kReadOnly, kSilent, kGate };
  static constexpr const char* kUser = "shop";
  static constexpr const char* kPassword = "s3cret pass";

  // `refuse`: a command the server answers "550 Refused." without doing it.
  explicit FtpServer(Mode mode = Mode::kNormal, const std::string& refuse = {}) {
    const char* modes[] = {"normal", "readonly", "silent", "gate"};
    std::string request = std::string("start ") + modes[static_cast<int>(mode)];
    if (!refuse.empty()) request += " refuse=" + refuse;
    control_ = ConnectToFixtureService(request);
    const std::string reply = ReadServiceLine(control_);
    port_ = std::atoi(reply.c_str());
    const auto blank = reply.find(' ');
    if (port_ <= 0 || blank == std::string::npos) {
      closesocket(control_);
      throw std::runtime_error("the FTP fixture service answered: " + reply);
    }
    folder_ = WinePath(reply.substr(blank + 1));
  }
  ~FtpServer() { closesocket(control_); }
  FtpServer(const FtpServer&) = delete;
  FtpServer& operator=(const FtpServer&) = delete;

  int port() const { return port_; }
  // The FtpServer setting that reaches this server.
  std::u16string address() const { return LoopbackAddress(port_); }
  std::string home() const { return folder_ + "\\home"; }
  std::string received(int n) const { return folder_ + "\\received\\" + std::to_string(n); }
  int received_count() const {
    int n = 0;
    while (std::filesystem::exists(received(n + 1))) ++n;
    return n;
  }

  // The commands the server read so far, as received.
  std::vector<std::string> Commands() const {
    std::vector<std::string> lines;
    std::ifstream in(folder_ + "\\commands");
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
  // How many of them start with `command` (a name, or a whole line).
  std::size_t Count(const std::string& command) const {
    std::size_t n = 0;
    for (const std::string& line : Commands())
      if (line == command || line.starts_with(command + " ")) ++n;
    return n;
  }

  // Gate mode: true once a STOR waits at the gate (false after `timeout`).
  bool WaitForStoreAtGate(std::chrono::milliseconds timeout = std::chrono::seconds(30)) const {
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (!std::filesystem::exists(folder_ + "\\stor-waiting")) {
      if (std::chrono::steady_clock::now() > end) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
  }
  void OpenGate() const { std::ofstream(folder_ + "\\gate"); }

 private:
  SOCKET control_ = INVALID_SOCKET;
  int port_ = 0;
  std::string folder_;
};

// A vsftpd or sshd server of the Linux tests, started for as long as the
// object lives: `arguments` are test_server_launcher's ("ftps", "sftp
// --host-key rsa", ...). What the launcher tells (port, user, password, home,
// upload, pin, ca_file, other_ca_file, host_key) is in Get(); paths as Wine
// shows them.
class LaunchedServer {
 public:
  explicit LaunchedServer(const std::string& arguments) {
    control_ = ConnectToFixtureService("launch " + arguments);
    if (!ReadFacts()) {
      closesocket(control_);
      throw std::runtime_error("the server did not start: " + error_);
    }
  }
  ~LaunchedServer() { closesocket(control_); }
  LaunchedServer(const LaunchedServer&) = delete;
  LaunchedServer& operator=(const LaunchedServer&) = delete;

  const std::string& Get(const std::string& name) const {
    const auto found = facts_.find(name);
    if (found == facts_.end()) throw std::runtime_error("the server did not tell its " + name);
    return found->second;
  }
  int port() const { return std::atoi(Get("port").c_str()); }
  // The FtpServer setting that reaches this server by name: Schannel matches
  // no certificate entry for an IP address.
  std::u16string address() const {
    const std::string text = "localhost:" + Get("port");
    return std::u16string(text.begin(), text.end());
  }
  std::string home() const { return WinePath(Get("home")); }
  // The CA that signs the server's certificate, and one that does not.
  std::string ca_file() const { return WinePath(Get("ca_file")); }
  std::string other_ca_file() const { return WinePath(Get("other_ca_file")); }

  // SFTP: restarts the server with a new host key.
  void ReplaceHostKey() {
    const std::string command = "replace-host-key\n";
    send(control_, command.data(), static_cast<int>(command.size()), 0);
    if (!ReadFacts()) throw std::runtime_error("the host key was not replaced: " + error_);
  }

 private:
  // Reads "name value" lines up to "ready"; false on an error or the end.
  bool ReadFacts() {
    for (;;) {
      const std::string line = ReadServiceLine(control_);
      if (line == "ready") return true;
      const auto blank = line.find(' ');
      if (line.empty() || blank == std::string::npos || line.starts_with("error ")) {
        error_ = line;
        return false;
      }
      facts_[line.substr(0, blank)] = line.substr(blank + 1);
    }
  }

  SOCKET control_ = INVALID_SOCKET;
  std::map<std::string, std::string> facts_;
  std::string error_;
};

}  // namespace ravelin::testing

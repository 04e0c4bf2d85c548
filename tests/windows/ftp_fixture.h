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
#include <winsock2.h>
#include <ws2tcpip.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "support/loopback_address.h"

namespace ravelin::testing {

class FtpServer {
 public:
  enum class Mode { kNormal, kReadOnly, kSilent, kGate };
  static constexpr const char* kUser = "shop";
  static constexpr const char* kPassword = "s3cret pass";

  // `refuse`: a command the server answers "550 Refused." without doing it.
  explicit FtpServer(Mode mode = Mode::kNormal, const std::string& refuse = {}) {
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
    control_ = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    const int connected = connect(control_, found->ai_addr, static_cast<int>(found->ai_addrlen));
    freeaddrinfo(found);
    if (control_ == INVALID_SOCKET || connected != 0) throw std::runtime_error("no FTP fixture service");
    const char* modes[] = {"normal", "readonly", "silent", "gate"};
    std::string request = std::string("start ") + modes[static_cast<int>(mode)];
    if (!refuse.empty()) request += " refuse=" + refuse;
    request += "\n";
    send(control_, request.data(), static_cast<int>(request.size()), 0);
    std::string reply;
    char c;
    while (reply.find('\n') == std::string::npos && recv(control_, &c, 1, 0) == 1) reply += c;
    port_ = std::atoi(reply.c_str());
    const auto blank = reply.find(' ');
    if (port_ <= 0 || blank == std::string::npos) {
      closesocket(control_);
      throw std::runtime_error("the FTP fixture service answered: " + reply);
    }
    std::string folder = reply.substr(blank + 1, reply.find('\n') - blank - 1);
    for (char& ch : folder)
      if (ch == '/') ch = '\\';
    folder_ = "Z:" + folder;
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

}  // namespace ravelin::testing

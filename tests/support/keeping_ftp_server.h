#pragma once
// A real FTP server (pyftpdlib) on a free port of 127.0.0.1 that keeps every
// upload apart: each STOR of a name lands in <home>/<name>.<n>, n counting the
// STORs from 1, so overlapping uploads of one name can each be checked whole.
#include <poll.h>
#include <unistd.h>
#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/child_process.h"
#include "support/temp_dir.h"

#ifndef RAVELIN_KEEPING_FTP_SERVER_SCRIPT
#error "RAVELIN_KEEPING_FTP_SERVER_SCRIPT must name tests/support/keeping_ftp_server.py"
#endif

namespace ravelin::testing {

class KeepingFtpServer {
 public:
  static constexpr const char* kUser = "shop";
  static constexpr const char* kPassword = "s3cret pass";

  KeepingFtpServer() {
    std::filesystem::create_directories(dir_.path() / "home");
    const ChildProcess child =
        StartWithOutputPipe({"/usr/bin/python3", RAVELIN_KEEPING_FTP_SERVER_SCRIPT, "--home", home(),
                             "--user", kUser, "--password", kPassword});
    pid_ = child.pid;
    std::string line;
    char c;
    pollfd p{child.output, POLLIN, 0};
    while (line.find('\n') == std::string::npos && ::poll(&p, 1, 30000) > 0 &&
           ::read(child.output, &c, 1) == 1)
      line += c;
    ::close(child.output);
    port_ = std::atoi(line.c_str());
    if (port_ <= 0) {
      Stop();
      throw std::runtime_error("the FTP server did not report its port");
    }
  }
  ~KeepingFtpServer() { Stop(); }
  KeepingFtpServer(const KeepingFtpServer&) = delete;
  KeepingFtpServer& operator=(const KeepingFtpServer&) = delete;

  // The FtpServer setting that reaches this server.
  std::u16string address() const {
    const std::string a = "127.0.0.1:" + std::to_string(port_);
    return std::u16string(a.begin(), a.end());
  }
  std::string home() const { return dir_ / "home"; }

  // The paths of every upload of `name`, in the order the uploads began.
  std::vector<std::string> Uploads(const std::string& name) const {
    std::vector<std::pair<long, std::string>> found;
    for (const auto& e : std::filesystem::directory_iterator(home())) {
      const std::string file = e.path().filename();
      if (file.size() > name.size() + 1 && file.compare(0, name.size() + 1, name + ".") == 0)
        found.emplace_back(std::atol(file.c_str() + name.size() + 1), e.path());
    }
    std::sort(found.begin(), found.end());
    std::vector<std::string> paths;
    for (auto& f : found) paths.push_back(std::move(f.second));
    return paths;
  }

 private:
  void Stop() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    WaitForExit(pid_);
    pid_ = -1;
  }

  TempDir dir_;
  pid_t pid_ = -1;
  int port_ = 0;
};

}  // namespace ravelin::testing

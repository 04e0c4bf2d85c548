#pragma once
// A real FTP server (pyftpdlib) on a free port of 127.0.0.1 that keeps every
// upload apart: each STOR of a name lands in <home>/<name>.<n>, n counting the
// STORs from 1, so overlapping uploads of one name can each be checked whole.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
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

  KeepingFtpServer() : server_(Arguments(dir_)) {}

  // The FtpServer setting that reaches this server.
  std::u16string address() const { return server_.address(); }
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
  static std::vector<std::string> Arguments(const TempDir& dir) {
    std::filesystem::create_directories(dir.path() / "home");
    return {"/usr/bin/python3", RAVELIN_KEEPING_FTP_SERVER_SCRIPT,
            "--home",           dir / "home",
            "--user",           kUser,
            "--password",       kPassword};
  }

  TempDir dir_;
  PortReportingServer server_;
};

}  // namespace ravelin::testing

#pragma once
// Starts a program for a test with its standard output on a pipe; runs a
// server script that reports the port it bound.
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/loopback_address.h"

extern char** environ;

namespace ravelin::testing {

struct ChildProcess {
  pid_t pid = -1;
  int output = -1;  // read end of the child's standard output
};

// Runs args[0] (a path) with `args`; its standard error goes to /dev/null
// when `quiet`. Throws when the program cannot be started.
inline ChildProcess StartWithOutputPipe(std::vector<std::string> args, bool quiet = false) {
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  int out[2];
  if (::pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  if (quiet) posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  ChildProcess child;
  const int rc = ::posix_spawn(&child.pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(out[1]);
  if (rc != 0) {
    ::close(out[0]);
    throw std::runtime_error("cannot start " + args[0]);
  }
  child.output = out[0];
  return child;
}

// Waits for the child to end; its exit status, or -1 when it did not exit
// normally.
inline int WaitForExit(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A server on 127.0.0.1 (the Python FTP server scripts) that prints the port
// it bound as the first line of its standard output, run for one test: the
// port is read within 30 s, and SIGTERM ends the server.
class PortReportingServer {
 public:
  explicit PortReportingServer(std::vector<std::string> args) {
    const ChildProcess child = StartWithOutputPipe(std::move(args));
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
      throw std::runtime_error("the server did not report its port");
    }
  }
  ~PortReportingServer() { Stop(); }
  PortReportingServer(const PortReportingServer&) = delete;
  PortReportingServer& operator=(const PortReportingServer&) = delete;

  int port() const { return port_; }
  // The FtpServer setting that reaches this server.
  std::u16string address() const { return LoopbackAddress(port_); }

  void Stop() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    WaitForExit(pid_);
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
  int port_ = 0;
};

}  // namespace ravelin::testing

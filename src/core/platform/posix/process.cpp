// The process on POSIX systems. Stop requests: SIGINT and SIGTERM are blocked
// in every thread and taken synchronously.
#include "core/platform/process.h"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>
#include <cerrno>
#include <ctime>

namespace ravelin::platform {

namespace {

sigset_t StopSignals() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  return set;
}

}  // namespace

void IgnoreFileSizeLimitSignal() { ::signal(SIGXFSZ, SIG_IGN); }

long CurrentProcessId() { return static_cast<long>(::getpid()); }

// A process that exists but belongs to another user still runs (EPERM).
bool ProcessRuns(long pid) { return pid > 0 && (::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM); }

void CatchStopRequests() {
  const sigset_t stop = StopSignals();
  ::pthread_sigmask(SIG_BLOCK, &stop, nullptr);
}

bool WaitForStopRequest(std::chrono::milliseconds timeout) {
  const sigset_t set = StopSignals();
  timespec ts{static_cast<time_t>(timeout.count() / 1000),
              static_cast<long>(timeout.count() % 1000) * 1000000L};
  for (;;) {
    const int sig = ::sigtimedwait(&set, nullptr, &ts);
    if (sig > 0) return true;
    if (errno == EAGAIN) return false;
    if (errno != EINTR) return false;
  }
}

void UseUtf8Console() {}

}  // namespace ravelin::platform

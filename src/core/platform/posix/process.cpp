// Stop requests on POSIX systems: SIGINT and SIGTERM are blocked in every
// thread and taken synchronously.
#include "core/platform/process.h"

#include <pthread.h>
#include <cerrno>
#include <csignal>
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

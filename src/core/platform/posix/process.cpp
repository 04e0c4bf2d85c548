// The process on POSIX systems.
#include "core/platform/process.h"

#include <signal.h>
#include <unistd.h>
#include <cerrno>

namespace ravelin::platform {

void IgnoreFileSizeLimitSignal() { ::signal(SIGXFSZ, SIG_IGN); }

long CurrentProcessId() { return static_cast<long>(::getpid()); }

// A process that exists but belongs to another user still runs (EPERM).
bool ProcessRuns(long pid) { return pid > 0 && (::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM); }

}  // namespace ravelin::platform

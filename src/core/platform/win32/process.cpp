// The process on Windows. Stop requests: the console's control events set
// one event that WaitForStopRequest waits on.
#include "core/platform/process.h"

#include <windows.h>

namespace ravelin::platform {
namespace {

HANDLE StopEvent() {
  // Manual reset: once requested, a stop stays requested.
  static const HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  return event;
}

// How long the handler holds a closing console, a log-off or a shutdown,
// which end the process when it returns, so that the program can stop first.
constexpr DWORD kCloseGraceMs = 4000;

BOOL WINAPI OnControl(DWORD type) {
  SetEvent(StopEvent());
  if (type == CTRL_CLOSE_EVENT || type == CTRL_LOGOFF_EVENT || type == CTRL_SHUTDOWN_EVENT)
    Sleep(kCloseGraceMs);
  return TRUE;
}

}  // namespace

void IgnoreFileSizeLimitSignal() {}  // Windows has no such signal

long CurrentProcessId() { return static_cast<long>(GetCurrentProcessId()); }

bool ProcessRuns(long pid) {
  if (pid <= 0) return false;
  const HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(pid));
  // A process of another user that may not be asked about still runs.
  if (process == nullptr) return GetLastError() == ERROR_ACCESS_DENIED;
  DWORD code = 0;
  const bool running = GetExitCodeProcess(process, &code) && code == STILL_ACTIVE;
  CloseHandle(process);
  return running;
}

void CatchStopRequests() {
  StopEvent();
  SetConsoleCtrlHandler(OnControl, TRUE);
}

bool WaitForStopRequest(std::chrono::milliseconds timeout) {
  return WaitForSingleObject(StopEvent(), static_cast<DWORD>(timeout.count())) == WAIT_OBJECT_0;
}

void UseUtf8Console() { SetConsoleOutputCP(CP_UTF8); }

}  // namespace ravelin::platform

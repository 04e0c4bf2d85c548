// Stop requests on Windows: the console's control events set one event that
// WaitForStopRequest waits on.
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

void CatchStopRequests() {
  StopEvent();
  SetConsoleCtrlHandler(OnControl, TRUE);
}

bool WaitForStopRequest(std::chrono::milliseconds timeout) {
  return WaitForSingleObject(StopEvent(), static_cast<DWORD>(timeout.count())) == WAIT_OBJECT_0;
}

void UseUtf8Console() { SetConsoleOutputCP(CP_UTF8); }

}  // namespace ravelin::platform

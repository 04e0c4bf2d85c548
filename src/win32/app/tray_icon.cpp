#include "win32/app/tray_icon.h"

#include <shellapi.h>

#include <chrono>
#include <optional>
#include <string>

#include "core/log/session_log.h"
#include "core/platform/local_time.h"
#include "core/settings/settings_block.h"
#include "core/upload/uploader.h"
#include "win32/app_state.h"
#include "win32/resource_ids.h"
#include "win32/wide_text.h"

namespace ravelin::win32 {
namespace {

constexpr UINT kTrayIconId = 1;
// The texts of the upload status are made to fit the icon data's buffers.
static_assert(sizeof NOTIFYICONDATAW{}.szTip / sizeof(wchar_t) == kTooltipUnits + 1);
static_assert(sizeof NOTIFYICONDATAW{}.szInfoTitle / sizeof(wchar_t) == kNoticeSummaryUnits + 1);
static_assert(sizeof NOTIFYICONDATAW{}.szInfo / sizeof(wchar_t) == kNoticeBodyUnits + 1);

NOTIFYICONDATAW IconData(HWND window) {
  NOTIFYICONDATAW data{};
  data.cbSize = sizeof data;
  data.hWnd = window;
  data.uID = kTrayIconId;
  return data;
}

HICON Picture(UploadStatus::Activity activity) {
  int id = IDI_PROGRAM;
  if (activity == UploadStatus::Activity::kUploading) id = IDI_TRAY_UPLOADING;
  if (activity == UploadStatus::Activity::kFailed) id = IDI_TRAY_FAILED;
  return static_cast<HICON>(LoadImageW(App().instance, MAKEINTRESOURCEW(id), IMAGE_ICON,
                                       GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON),
                                       LR_SHARED));
}

// Copies `text` into a fixed buffer of the icon data, cut at a word to fit.
template <std::size_t N>
void Put(wchar_t (&buffer)[N], std::u16string_view text) {
  const std::u16string fitted = FitText(text, N - 1);
  for (std::size_t i = 0; i < fitted.size(); ++i) buffer[i] = static_cast<wchar_t>(fitted[i]);
  buffer[fitted.size()] = L'\0';
}

// A moment as the session log writes it ("9:05 Sun Dec 6 2026").
std::u16string TimeText(std::int64_t seconds) {
  std::tm tm{};
  if (!platform::LocalCalendarTime(seconds, tm)) return u"?";
  return FormatTimestamp({tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_wday, tm.tm_hour, tm.tm_min});
}

// When the timer runs the next pass, in seconds since 1970; none while the
// interval is "Manual".
std::optional<std::int64_t> NextTimedPass() {
  const AppState& app = App();
  const std::int32_t interval = app.settings->UploadInterval;
  if (interval <= 0 || app.timer_started_ms == 0) return std::nullopt;
  const std::int64_t period = UploadPeriod(interval).count();
  const std::int64_t elapsed = static_cast<std::int64_t>(GetTickCount64() - app.timer_started_ms) % period;
  const std::int64_t now =
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
          .count();
  return now + (period - elapsed) / 1000;
}

void ShowMenu(HWND window) {
  HMENU menu = CreatePopupMenu();
  // While a dialog of the window is open the window takes no commands; nor
  // does the tray, but for bringing it forward.
  const UINT free = IsWindowEnabled(window) ? MF_ENABLED : MF_GRAYED;
  AppendMenuW(menu, MF_STRING | free, IDM_MANUAL_UPLOAD, L"Manual upload");
  AppendMenuW(menu, MF_STRING, kShowWindowCommand, L"Show window");
  AppendMenuW(menu, MF_STRING | free, IDM_EXIT, L"Exit");
  POINT at;
  GetCursorPos(&at);
  // The window must be in front for the menu to close when the user clicks
  // elsewhere.
  SetForegroundWindow(window);
  const UINT chosen =
      TrackPopupMenu(menu, TPM_RETURNCMD | TPM_NONOTIFY | TPM_RIGHTBUTTON, at.x, at.y, 0, window, nullptr);
  DestroyMenu(menu);
  if (chosen == kShowWindowCommand) {
    BringToFront(window);
  } else if (chosen != 0) {
    PostMessageW(window, WM_COMMAND, chosen, 0);
  }
}

}  // namespace

UINT TaskbarCreatedMessage() {
  static const UINT message = RegisterWindowMessageW(L"TaskbarCreated");
  return message;
}

void AddTrayIcon(HWND window) {
  AppState& app = App();
  // The passes report from the thread that runs them; the window thread
  // takes the reports in order.
  app.uploader->SetPassListener([window](PassEvent event, const PassState& state) {
    AppState& a = App();
    {
      std::lock_guard lock(a.pass_events_mutex);
      a.pass_events.emplace_back(event, state);
    }
    PostMessageW(window, kPassEventsMessage, 0, 0);
  });
  NOTIFYICONDATAW data = IconData(window);
  data.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
  data.uCallbackMessage = kTrayCallbackMessage;
  data.hIcon = Picture(app.upload_status.activity());
  Put(data.szTip, u"Ravelin");
  // Where no notification area answers, nothing shows and the window works
  // as ever.
  app.tray_shown = Shell_NotifyIconW(NIM_ADD, &data) != FALSE;
  ShowTrayStatus(window);
}

void RemoveTrayIcon(HWND window) {
  AppState& app = App();
  if (app.uploader != nullptr) app.uploader->SetPassListener(nullptr);
  if (!app.tray_shown) return;
  NOTIFYICONDATAW data = IconData(window);
  Shell_NotifyIconW(NIM_DELETE, &data);
  app.tray_shown = false;
}

void ShowTrayStatus(HWND window) {
  const AppState& app = App();
  if (!app.tray_shown) return;
  NOTIFYICONDATAW data = IconData(window);
  data.uFlags = NIF_ICON | NIF_TIP;
  data.hIcon = Picture(app.upload_status.activity());
  Put(data.szTip, app.upload_status.Summary(NextTimedPass(), TimeText));
  Shell_NotifyIconW(NIM_MODIFY, &data);
}

void OnPassEvents(HWND window) {
  AppState& app = App();
  std::deque<std::pair<PassEvent, PassState>> events;
  {
    std::lock_guard lock(app.pass_events_mutex);
    events.swap(app.pass_events);
  }
  for (const auto& [event, state] : events) {
    if (event == PassEvent::kStarted) {
      app.upload_status.PassStarted(app.pass_timed);
      continue;
    }
    const UploadStatus::Notice notice = app.upload_status.PassEnded(state);
    if (notice == UploadStatus::Notice::kNone || !app.tray_shown) continue;
    const NoticeText text = app.upload_status.Text(notice, TimeText);
    NOTIFYICONDATAW data = IconData(window);
    data.uFlags = NIF_INFO;
    Put(data.szInfoTitle, text.summary);
    Put(data.szInfo, text.body);
    data.dwInfoFlags = notice == UploadStatus::Notice::kFailing ? NIIF_WARNING : NIIF_INFO;
    Shell_NotifyIconW(NIM_MODIFY, &data);
  }
  ShowTrayStatus(window);
}

void OnTrayMessage(HWND window, LPARAM lparam) {
  switch (LOWORD(lparam)) {
    case WM_LBUTTONUP:
      BringToFront(window);
      break;
    case WM_RBUTTONUP:
    case WM_CONTEXTMENU:
      ShowMenu(window);
      break;
    case WM_MOUSEMOVE:
      ShowTrayStatus(window);  // the next timed pass comes nearer
      break;
    default:
      break;
  }
}

void BringToFront(HWND window) {
  if (IsIconic(window)) ShowWindow(window, SW_RESTORE);
  ShowWindow(window, SW_SHOW);
  SetForegroundWindow(window);
}

}  // namespace ravelin::win32

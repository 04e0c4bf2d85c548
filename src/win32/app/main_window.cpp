#include "win32/app/main_window.h"

#include <algorithm>
#include <chrono>

#include "core/app/data_folder_checks.h"
#include "core/app/start_banner.h"
#include "core/log/session_log.h"
#include "core/settings/settings_block.h"
#include "core/upload/pass_state.h"
#include "core/upload/upload_run.h"
#include "core/upload/upload_status.h"
#include "win32/app/commands.h"
#include "win32/app/tray_icon.h"
#include "win32/app_state.h"
#include "win32/log/log_view.h"
#include "win32/resource_ids.h"
#include "win32/wide_text.h"

namespace ravelin::win32 {
namespace {

constexpr wchar_t kRefusalText[] = L"Unable to locate Tillbook data folder, Tillbook must be installed.";
constexpr wchar_t kRefusalCaption[] = L"Problem";
constexpr int kWheelLinesPerNotch = 3;
// Opens the help of the first start once the window shows, so that a message
// about help that cannot be opened has the window as its owner.
constexpr UINT kFirstStartHelpMessage = WM_APP + 12;

// The buttons in creation order, with their texts and their top edges.
struct ButtonPlace {
  int command_id;
  const wchar_t* text;
  int top;
};
constexpr ButtonPlace kButtons[4] = {
    {IDC_CONFIGURATION_BUTTON, L"0", 332},
    {IDM_MANUAL_UPLOAD, L"1", 32},
    {IDM_FIELD_SELECTION, L"2", 132},
    {IDM_TAG_NAMES, L"3", 232},
};

void StartUploadTimer(HWND window, std::int32_t upload_interval) {
  if (upload_interval <= 0) return;
  SetTimer(window, UPLOAD_TIMER_ID, static_cast<UINT>(UploadPeriod(upload_interval).count()), nullptr);
  App().timer_started_ms = GetTickCount64();
}

LRESULT OnCreate(HWND window) {
  AppState& app = App();
  app.main_window = window;
  app.log_view =
      CreateWindowExW(WS_EX_CLIENTEDGE, kLogViewClassName, nullptr, WS_CHILD | WS_VISIBLE | WS_VSCROLL,
                      CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, window,
                      reinterpret_cast<HMENU>(static_cast<INT_PTR>(IDC_LOG_VIEW)), app.instance, nullptr);
  // Every append, from the window thread or the transfer thread, marks the
  // view for a repaint; the window thread paints it.
  HWND view = app.log_view;
  app.log->SetAppendHook([view](std::u16string_view) { InvalidateRect(view, nullptr, TRUE); });
  for (int i = 0; i < 4; ++i) {
    app.buttons[i] = CreateWindowExW(0, L"button", kButtons[i].text, WS_CHILD | WS_VISIBLE | BS_OWNERDRAW,
                                     100, 180, kButtonSide, kButtonSide, window,
                                     reinterpret_cast<HMENU>(static_cast<INT_PTR>(kButtons[i].command_id)),
                                     app.instance, nullptr);
  }

  app.paths = DerivePaths();
  if (!FileOpensForReading(app.paths.InventoryPath)) {
    MessageBoxW(nullptr, kRefusalText, kRefusalCaption, MB_OK);
    app.start_refused = true;
    PostQuitMessage(0);
    return 0;
  }
  CopySpecimenPageIfMissing(Utf8FromWide(app.working_folder), app.paths.SpecimenPagePath);
  LoadSettings(*app.settings, app.paths.SettingsPath);
  app.upload_status = UploadStatus(LoadPassState(app.paths.StatePath));
  WriteStartBanner(*app.log, app.settings->UploadInterval);
  StartUploadTimer(window, app.settings->UploadInterval);
  SetTimer(window, PASS_STATE_TIMER_ID,
           static_cast<UINT>(std::chrono::milliseconds(kPassStatePollPeriod).count()), nullptr);
  AddTrayIcon(window);
  if (app.settings->HelpShown == 0) {
    // Set first: the help counts as shown whatever the launcher manages.
    app.settings->HelpShown = kSwitchOn;
    PostMessageW(window, kFirstStartHelpMessage, 0, 0);
  }
  return 0;
}

void OnSize(LPARAM lparam) {
  const AppState& app = App();
  const int width = LOWORD(lparam);
  const int height = HIWORD(lparam);
  MoveWindow(app.log_view, kLogViewLeft, 0, std::max(0, width - kLogViewLeft), height, TRUE);
  for (int i = 0; i < 4; ++i)
    MoveWindow(app.buttons[i], kButtonLeft, kButtons[i].top, kButtonSide, kButtonSide, TRUE);
}

// The wheel scrolls the log view by line steps, three a notch, wherever the
// pointer is over the window; the view is left without the keyboard focus.
void OnMouseWheel(WPARAM wparam) {
  static int remainder = 0;
  remainder += GET_WHEEL_DELTA_WPARAM(wparam);
  const int notches = remainder / WHEEL_DELTA;
  remainder -= notches * WHEEL_DELTA;
  if (notches != 0) ScrollLogViewLines(App().log_view, -notches * kWheelLinesPerNotch);
}

}  // namespace

LRESULT CALLBACK MainWindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  AppState& app = App();
  switch (message) {
    case WM_CREATE:
      return OnCreate(window);
    case WM_SIZE:
      OnSize(lparam);
      return 0;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      BeginPaint(window, &ps);
      EndPaint(window, &ps);
      return 0;
    }
    case WM_DRAWITEM:
      DrawButtonFace(*reinterpret_cast<const DRAWITEMSTRUCT*>(lparam));
      return 0;
    case WM_COMMAND:
      if (RunCommand(window, LOWORD(wparam))) return 0;
      break;
    case WM_TIMER:
      if (wparam == PASS_STATE_TIMER_ID) {
        if (app.upload_status.Follow(LoadPassState(app.paths.StatePath))) ShowTrayStatus(window);
        return 0;
      }
      if (app.settings->UploadInterval != 0) {
        app.pass_timed = true;
        // Nobody watches a timed pass: it holds back a list that shrank a lot.
        PassOptions options;
        options.shrink_guard = true;
        UploadRun(*app.settings, app.paths, *app.log, *app.uploader, options);
      }
      return 0;
    case kTrayCallbackMessage:
      OnTrayMessage(window, lparam);
      return 0;
    case kPassEventsMessage:
      OnPassEvents(window);
      return 0;
    case kFirstStartHelpMessage:
      OpenHelpBook(window, true);
      return 0;
    case WM_MOUSEWHEEL:
      OnMouseWheel(wparam);
      return 0;
    case WM_ENDSESSION:
      // The session ends and the process with it, before the message loop
      // would: save the settings now, as at a normal exit.
      if (wparam != FALSE && !app.start_refused) SaveSettings(*app.settings, app.paths.SettingsPath);
      return 0;
    case WM_DESTROY:
      RemoveTrayIcon(window);
      PostQuitMessage(0);
      return 0;
    default:
      // The taskbar was made anew (explorer restarted): the icon goes back.
      if (message == TaskbarCreatedMessage() && app.tray_shown) {
        app.tray_shown = false;
        AddTrayIcon(window);
        return 0;
      }
      break;
  }
  return DefWindowProcW(window, message, wparam, lparam);
}

void RegisterWindowClasses(HINSTANCE instance, const wchar_t* main_class_name) {
  WNDCLASSEXW main{};
  main.cbSize = sizeof main;
  main.style = CS_HREDRAW | CS_VREDRAW;
  main.lpfnWndProc = MainWindowProc;
  main.hInstance = instance;
  main.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(IDI_PROGRAM));
  // The small icon from its own 16-pixel image rather than a shrunk large one.
  main.hIconSm =
      static_cast<HICON>(LoadImageW(instance, MAKEINTRESOURCEW(IDI_PROGRAM), IMAGE_ICON,
                                    GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON), 0));
  main.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  main.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
  main.lpszMenuName = MAKEINTRESOURCEW(IDR_MAIN_MENU);
  main.lpszClassName = main_class_name;
  RegisterClassExW(&main);

  WNDCLASSEXW view{};
  view.cbSize = sizeof view;
  view.style = CS_HREDRAW | CS_VREDRAW;
  view.lpfnWndProc = LogViewProc;
  view.hInstance = instance;
  view.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  view.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
  view.lpszClassName = kLogViewClassName;
  RegisterClassExW(&view);
}

}  // namespace ravelin::win32

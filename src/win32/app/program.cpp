#include "win32/app/program.h"

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "core/log/session_log.h"
#include "core/settings/settings_block.h"
#include "core/upload/uploader.h"
#include "win32/app/main_window.h"
#include "win32/app_state.h"
#include "win32/resource_ids.h"

namespace ravelin::win32 {

AppState& App() {
  static AppState state;
  return state;
}

namespace {

// How long a transfer still running at exit may take to end cleanly.
constexpr std::chrono::seconds kExitGrace{3};
constexpr int kTextBufferUnits = 100;

// The process's current working directory, whatever its length.
std::wstring CurrentFolder() {
  std::vector<wchar_t> buffer(MAX_PATH);
  for (;;) {
    const DWORD n = GetCurrentDirectoryW(static_cast<DWORD>(buffer.size()), buffer.data());
    if (n == 0) return {};
    if (n < buffer.size()) return std::wstring(buffer.data(), n);
    buffer.resize(n);
  }
}

// One running copy per user session: a later start brings the first copy's
// window forward and ends. The mutex lives as long as the process.
bool AnotherCopyRuns(const wchar_t* class_name, const wchar_t* title) {
  CreateMutexW(nullptr, FALSE, L"Local\\Quillet.Ravelin.MainWindow");
  if (GetLastError() != ERROR_ALREADY_EXISTS) return false;
  if (HWND running = FindWindowW(class_name, title)) {
    if (IsIconic(running)) ShowWindow(running, SW_RESTORE);
    SetForegroundWindow(running);
  }
  return true;
}

}  // namespace

int RunProgram(HINSTANCE instance, int show_command) {
  wchar_t title[kTextBufferUnits] = L"";
  wchar_t class_name[kTextBufferUnits] = L"";
  LoadStringW(instance, IDS_APP_TITLE, title, kTextBufferUnits);
  LoadStringW(instance, IDS_CLASS_NAME, class_name, kTextBufferUnits);
  if (AnotherCopyRuns(class_name, title)) return 0;

  AppState& app = App();
  app.instance = instance;
  app.working_folder = CurrentFolder();
  app.face_configuration = LoadBitmapW(instance, MAKEINTRESOURCEW(IDB_CONFIGURATION));
  app.face_manual_upload = LoadBitmapW(instance, MAKEINTRESOURCEW(IDB_MANUAL_UPLOAD));
  app.face_field_selection = LoadBitmapW(instance, MAKEINTRESOURCEW(IDB_FIELD_SELECTION));
  app.face_tag_names = LoadBitmapW(instance, MAKEINTRESOURCEW(IDB_TAG_NAMES));
  app.face_pressed = LoadBitmapW(instance, MAKEINTRESOURCEW(IDB_PRESSED));
  app.logo = LoadBitmapW(instance, MAKEINTRESOURCEW(IDB_LOGO));
  RegisterWindowClasses(instance, class_name);

  SessionLog log;
  auto settings = std::make_unique<SettingsBlock>();  // all bytes zero until loaded
  Uploader uploader(log);
  app.log = &log;
  app.settings = settings.get();
  app.uploader = &uploader;

  HWND window = CreateWindowExW(0, class_name, title, WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, 0, kMainWindowWidth,
                                kMainWindowHeight, nullptr, nullptr, instance, nullptr);
  if (window == nullptr) {
    log.SetAppendHook(nullptr);
    return 0;
  }
  ShowWindow(window, show_command);
  UpdateWindow(window);
  HACCEL accelerators = LoadAcceleratorsW(instance, MAKEINTRESOURCEW(IDR_ACCELERATORS));

  MSG message;
  int code = 0;
  for (;;) {
    const BOOL got = GetMessageW(&message, nullptr, 0, 0);
    if (got == 0) {
      code = static_cast<int>(message.wParam);
      break;
    }
    if (got == -1) break;
    // The accelerators' commands go to the main window also when the key
    // reached one of its children: a picture button keeps the keyboard focus
    // after a click.
    const HWND receiver = message.hwnd != nullptr && IsChild(window, message.hwnd) ? window : message.hwnd;
    if (TranslateAcceleratorW(receiver, accelerators, &message) == 0) {
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
  }

  // After a refused start the settings were never loaded: the user's file
  // stays as it is.
  if (!app.start_refused) SaveSettings(*app.settings, app.paths.SettingsPath);
  log.SetAppendHook(nullptr);
  uploader.Shutdown(kExitGrace);
  if (IsWindow(window)) DestroyWindow(window);
  return code;
}

}  // namespace ravelin::win32

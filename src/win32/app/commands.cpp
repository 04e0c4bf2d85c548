/*
 * Maps the main window's menu and button ids to actions, opens the help book with a fallback
 * message, and paints the owner-drawn picture buttons. RunCommand reads the shared AppState for
 * the log, settings, paths and uploader; the configuration button and menu item share one case.
 * OpenHelpBook asks ShowHelp first and only on failure checks the book's index page to choose
 * which message to show. DrawButtonFace picks a bitmap by control id and stretches it over the
 * button's rectangle.
 */
#include "win32/app/commands.h"

#include "core/app/help_failure.h"
#include "core/app/start_banner.h"
#include "core/settings/settings_block.h"
#include "core/upload/upload_run.h"
#include "win32/app/help_launcher.h"
#include "win32/app/tray_icon.h"
#include "win32/app_state.h"
#include "win32/resource_ids.h"
#include "win32/settings/dialogs.h"
#include "win32/wide_text.h"

namespace ravelin::win32 {

bool RunCommand(HWND main_window, int command_id) {
  AppState& app = App();
  switch (command_id) {
    case IDM_ABOUT:
      RunAboutDialog(main_window);
      return true;
    case IDM_EXIT:
      DestroyWindow(main_window);
      return true;
    case IDC_CONFIGURATION_BUTTON:
    case IDM_CONFIGURATION:
      // The interval lines are logged only when the dialog ends with IDOK; a cancel leaves the log
      // as it was.
      if (RunConfigurationDialog(main_window) == IDOK)
        WriteIntervalLines(*app.log, app.settings->UploadInterval);
      return true;
    case IDM_MANUAL_UPLOAD:
      UploadRun(*app.settings, app.paths, *app.log, *app.uploader);
      return true;
    case IDM_FIELD_SELECTION:
      RunFieldSelectionDialog(main_window);
      return true;
    case IDM_TAG_NAMES:
      RunTagNamesDialog(main_window);
      return true;
    case IDM_CONNECTION:
      RunConnectionDialog(main_window);
      return true;
    case IDM_HELP:
      OpenHelpBook(main_window, false);
      return true;
    default:
      // A false result lets the main window procedure hand the message on to DefWindowProcW.
      return false;
  }
}

void OpenHelpBook(HWND owner, bool first_start) {
  // When the launcher handed a page to the browser, nothing more is done.
  if (ShowHelp(nullptr, kHelpBookName, kHelpDisplayTopic, 0)) return;
  const std::wstring page = HelpBookFolder() + L"\\index.html";
  const DWORD attributes = GetFileAttributesW(page.c_str());
  // index.html present as a file means the book exists but could not be shown (kNoViewer); absent,
  // or a directory, means the book is missing.
  const HelpFailure failure =
      attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0
          ? HelpFailure::kNoViewer
          : HelpFailure::kMissing;
  // Only the first-start call writes to the log; the message box appears either way.
  if (first_start) LogHelpFailure(*App().log, Utf16(page));
  MessageBoxW(owner, Wide(HelpFailureText(failure, Utf16(page))).c_str(), Wide(kHelpFailureCaption).c_str(),
              MB_OK | MB_ICONINFORMATION);
}

void DrawButtonFace(const DRAWITEMSTRUCT& item) {
  const AppState& app = App();
  HBITMAP face = nullptr;
  switch (item.CtlID) {
    case IDC_CONFIGURATION_BUTTON:
      face = app.face_configuration;
      break;
    case IDM_MANUAL_UPLOAD:
      face = app.face_manual_upload;
      break;
    case IDM_FIELD_SELECTION:
      face = app.face_field_selection;
      break;
    case IDM_TAG_NAMES:
      face = app.face_tag_names;
      break;
    default:
      return;
  }
  // While held down, every button shows the one shared pressed face instead of its own.
  if ((item.itemState & ODS_SELECTED) != 0) face = app.face_pressed;
  HDC memory = CreateCompatibleDC(item.hDC);
  HGDIOBJ previous = SelectObject(memory, face);
  const RECT& r = item.rcItem;
  // An 80 by 80 region from the bitmap's corner is stretched to the button rectangle; buttons are
  // kButtonSide square, so this is normally a 1:1 copy.
  StretchBlt(item.hDC, r.left, r.top, r.right - r.left, r.bottom - r.top, memory, 0, 0, 80, 80, SRCCOPY);
  // The previous object goes back in before DeleteDC; the face bitmap stays owned by AppState and
  // is not freed here.
  SelectObject(memory, previous);
  DeleteDC(memory);
}

}  // namespace ravelin::win32

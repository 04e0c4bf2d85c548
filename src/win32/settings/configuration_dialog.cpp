// The configuration dialog: FTP account, upload file name, interval, format
// and the local-only switch.
#include <iterator>

#include "core/app/upload_file_name_check.h"
#include "core/export/upload_file_name.h"
#include "core/settings/configuration_rules.h"
#include "core/settings/settings_block.h"
#include "win32/app_state.h"
#include "win32/resource_ids.h"
#include "win32/settings/dialog_text.h"
#include "win32/settings/dialogs.h"

namespace ravelin::win32 {
namespace {

constexpr int kTextBufferUnits = 260;

void OnInit(HWND dialog) {
  SettingsBlock& s = *App().settings;
  SetControlText(dialog, IDC_FTP_SERVER, s.FtpServer);
  SetControlText(dialog, IDC_FTP_USER_NAME, s.FtpUserName);
  SetControlText(dialog, IDC_FTP_PASSWORD, s.FtpPassword);
  // An empty name gets the XML default, whatever the format: this changes the
  // setting itself and stays even when the dialog is cancelled.
  if (SlotEmpty(s.UploadFileName)) SetSlotText(s.UploadFileName, DefaultUploadFileName(kOutputXml));
  SetControlText(dialog, IDC_UPLOAD_FILE_NAME, s.UploadFileName);
  SetControlText(dialog, IDC_REMOTE_DIRECTORY, s.RemoteDirectory);
  HWND list = GetDlgItem(dialog, IDC_UPLOAD_INTERVAL);
  for (int i = 0; i < kIntervalCount; ++i) {
    const std::u16string name(IntervalName(i));
    SendMessageW(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
  }
  const std::int32_t stored = s.UploadInterval;
  SendMessageW(list, CB_SETCURSEL, stored >= 0 && stored < kIntervalCount ? stored : -1, 0);
  CheckDlgButton(dialog, IDC_LOCAL_ONLY, s.LocalOnly != 0 ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(dialog, s.OutputFormat == kOutputXml ? IDC_FORMAT_XML : IDC_FORMAT_CSV, BST_CHECKED);
  SetFocus(GetDlgItem(dialog, IDC_FTP_SERVER));
}

// The interval entry the list shows, or -1. Text typed into the list's edit
// field counts only when it is one of the entries.
int SelectedInterval(HWND dialog) {
  HWND list = GetDlgItem(dialog, IDC_UPLOAD_INTERVAL);
  const std::u16string shown = ControlText(dialog, IDC_UPLOAD_INTERVAL, kTextBufferUnits);
  const LRESULT index = SendMessageW(list, CB_GETCURSEL, 0, 0);
  if (index >= 0 && index < kIntervalCount && shown == IntervalName(static_cast<int>(index)))
    return static_cast<int>(index);
  for (int i = 0; i < kIntervalCount; ++i)
    if (shown == IntervalName(i)) return i;
  return -1;
}

void OnOk(HWND dialog) {
  // The name is the local file and the remote file alike: one that reaches
  // out of its folder or names a file of the program's own is refused, and
  // nothing is stored.
  const std::u16string name = ControlText(dialog, IDC_UPLOAD_FILE_NAME, kTextBufferUnits);
  if (const FileNameProblem problem = CheckUploadFileName(name); problem != FileNameProblem::kNone) {
    const std::u16string text = UploadFileNameRefusal(name, problem);
    wchar_t caption[64] = {};
    GetWindowTextW(dialog, caption, static_cast<int>(std::size(caption)));
    MessageBoxW(dialog, reinterpret_cast<const wchar_t*>(text.c_str()), caption, MB_OK | MB_ICONWARNING);
    HWND edit = GetDlgItem(dialog, IDC_UPLOAD_FILE_NAME);
    SetFocus(edit);
    SendMessageW(edit, EM_SETSEL, 0, -1);
    return;
  }
  SettingsBlock& s = *App().settings;
  const std::int32_t old_interval = s.UploadInterval;
  StoreControlText(dialog, IDC_FTP_SERVER, s.FtpServer, kTextBufferUnits);
  StoreControlText(dialog, IDC_FTP_USER_NAME, s.FtpUserName, kTextBufferUnits);
  // A changed password leaves nothing of the old one behind its terminator.
  SetSecretSlotText(s.FtpPassword, ControlText(dialog, IDC_FTP_PASSWORD, kTextBufferUnits),
                    static_cast<std::size_t>(kTextBufferUnits - 1));
  StoreControlText(dialog, IDC_UPLOAD_FILE_NAME, s.UploadFileName, kTextBufferUnits);
  StoreControlText(dialog, IDC_REMOTE_DIRECTORY, s.RemoteDirectory, kTextBufferUnits);
  const int selected = SelectedInterval(dialog);
  if (selected >= 0 && selected < kIntervalCount) s.UploadInterval = selected;
  // Every OK with an interval restarts the countdown, changed or not.
  HWND owner = GetParent(dialog);
  if (old_interval != 0) KillTimer(owner, UPLOAD_TIMER_ID);
  if (s.UploadInterval > 0) {
    SetTimer(owner, UPLOAD_TIMER_ID, static_cast<UINT>(UploadPeriod(s.UploadInterval).count()), nullptr);
    App().timer_started_ms = GetTickCount64();
  }
  s.LocalOnly = IsDlgButtonChecked(dialog, IDC_LOCAL_ONLY) == BST_CHECKED ? kSwitchOn : kSwitchOff;
  s.OutputFormat = IsDlgButtonChecked(dialog, IDC_FORMAT_CSV) == BST_CHECKED ? kOutputCsv : kOutputXml;
  EndDialog(dialog, IDOK);
}

// A format button changes the extension of the name in the edit only; the
// block gets the name and the format on OK.
void FollowFormat(HWND dialog, std::int32_t format) {
  std::u16string name = ControlText(dialog, IDC_UPLOAD_FILE_NAME, kTextBufferUnits);
  if (FollowFormatExtension(name, format))
    SetDlgItemTextW(dialog, IDC_UPLOAD_FILE_NAME, reinterpret_cast<const wchar_t*>(name.c_str()));
}

}  // namespace

INT_PTR CALLBACK ConfigurationDialogProc(HWND dialog, UINT message, WPARAM wparam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG:
      OnInit(dialog);
      return FALSE;  // the focus has been set
    case WM_COMMAND:
      switch (LOWORD(wparam)) {
        case IDOK:
          OnOk(dialog);
          return TRUE;
        case IDCANCEL:
          EndDialog(dialog, IDCANCEL);
          return TRUE;
        case IDC_FORMAT_XML:
          FollowFormat(dialog, kOutputXml);
          return TRUE;
        case IDC_FORMAT_CSV:
          FollowFormat(dialog, kOutputCsv);
          return TRUE;
        default:
          return FALSE;
      }
    default:
      return FALSE;
  }
}

INT_PTR RunConfigurationDialog(HWND owner) {
  return DialogBoxParamW(App().instance, MAKEINTRESOURCEW(IDD_CONFIGURATION), owner, ConfigurationDialogProc,
                         0);
}

}  // namespace ravelin::win32

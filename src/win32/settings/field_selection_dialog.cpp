// The field selection dialog: one check box per exclusion flag; "Number" and
// "Description" are always exported and shown checked and disabled.
#include "core/settings/settings_block.h"
#include "win32/app_state.h"
#include "win32/resource_ids.h"
#include "win32/settings/dialogs.h"

namespace ravelin::win32 {
namespace {

// The check box of each ExcludeFlags entry, in flag order.
constexpr int kFlagBoxes[kExportFieldCount] = {1010, 1049, 1050, 1011, 1012, 1013, 1014,
                                               1015, 1016, 1017, 1018, 1019, 1020, 1021,
                                               1022, 1023, 1024, 1025, 1026, 1027, 1029};

void OnInit(HWND dialog) {
  const SettingsBlock& s = *App().settings;
  CheckDlgButton(dialog, IDC_FIELD_NUMBER, BST_CHECKED);
  CheckDlgButton(dialog, IDC_FIELD_DESCRIPTION, BST_CHECKED);
  for (int flag = 0; flag < kExportFieldCount; ++flag)
    CheckDlgButton(dialog, kFlagBoxes[flag],
                   s.ExcludeFlags[flag] == kFieldExported ? BST_CHECKED : BST_UNCHECKED);
}

void OnOk(HWND dialog) {
  SettingsBlock& s = *App().settings;
  for (int flag = 0; flag < kExportFieldCount; ++flag)
    s.ExcludeFlags[flag] =
        IsDlgButtonChecked(dialog, kFlagBoxes[flag]) == BST_CHECKED ? kFieldExported : kFieldLeftOut;
  EndDialog(dialog, IDOK);
}

}  // namespace

INT_PTR CALLBACK FieldSelectionDialogProc(HWND dialog, UINT message, WPARAM wparam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG:
      OnInit(dialog);
      return TRUE;  // the dialog manager places the focus
    case WM_COMMAND:
      if (LOWORD(wparam) == IDOK) {
        OnOk(dialog);
        return TRUE;
      }
      if (LOWORD(wparam) == IDCANCEL) {
        EndDialog(dialog, IDCANCEL);
        return TRUE;
      }
      return FALSE;
    default:
      return FALSE;
  }
}

INT_PTR RunFieldSelectionDialog(HWND owner) {
  return DialogBoxParamW(App().instance, MAKEINTRESOURCEW(IDD_FIELD_SELECTION), owner,
                         FieldSelectionDialogProc, 0);
}

}  // namespace ravelin::win32

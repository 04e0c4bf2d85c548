// The About dialog: the template says it all; OK or Cancel closes it.
#include "win32/app_state.h"
#include "win32/resource_ids.h"
#include "win32/settings/dialogs.h"

namespace ravelin::win32 {

INT_PTR CALLBACK AboutDialogProc(HWND dialog, UINT message, WPARAM wparam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG:
      return TRUE;  // the dialog manager places the focus
    case WM_COMMAND:
      if (LOWORD(wparam) == IDOK || LOWORD(wparam) == IDCANCEL) {
        EndDialog(dialog, LOWORD(wparam));
        return TRUE;
      }
      return FALSE;
    default:
      return FALSE;
  }
}

INT_PTR RunAboutDialog(HWND owner) {
  return DialogBoxParamW(App().instance, MAKEINTRESOURCEW(IDD_ABOUT), owner, AboutDialogProc, 0);
}

}  // namespace ravelin::win32

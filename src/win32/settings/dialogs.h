#pragma once
// The modal dialogs, built from the templates of the resource script and
// working on the program's settings block in place. Each runs through
// DialogBoxParamW with the main window as owner and returns the dialog's
// result: 1 (OK), 2 (Cancel) or, for the tag names, 1028 ("Defaults").
#include <windows.h>

namespace ravelin::win32 {

INT_PTR RunAboutDialog(HWND owner);
// Stops and restarts the upload timer of `owner` on OK.
INT_PTR RunConfigurationDialog(HWND owner);
INT_PTR RunFieldSelectionDialog(HWND owner);
INT_PTR RunTagNamesDialog(HWND owner);
// The connection settings of the data folder's ravelin.conf.
INT_PTR RunConnectionDialog(HWND owner);

// The dialog procedures, for the templates 104, 129, 136 and 137.
INT_PTR CALLBACK AboutDialogProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);
INT_PTR CALLBACK ConfigurationDialogProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);
INT_PTR CALLBACK FieldSelectionDialogProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);
INT_PTR CALLBACK TagNamesDialogProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);
INT_PTR CALLBACK ConnectionDialogProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);

}  // namespace ravelin::win32

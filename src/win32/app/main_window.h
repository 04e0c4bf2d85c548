#pragma once
// The main window (class "ZAZADI"): the log view on the right, the four
// owner-drawn picture buttons in the strip on the left, the class menu, the
// upload timer. Its creation runs the program's start-up steps.
#include <windows.h>

namespace ravelin::win32 {

// Where the window's parts sit in its client area.
inline constexpr int kLogViewLeft = 110;
inline constexpr int kButtonLeft = 15;
inline constexpr int kButtonSide = 80;
inline constexpr int kMainWindowWidth = 800;
inline constexpr int kMainWindowHeight = 600;

LRESULT CALLBACK MainWindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

// Registers "ZAZADI" (the main window, with icon 107 and menu 109) and
// "ClientWndProc" (the log view).
void RegisterWindowClasses(HINSTANCE instance, const wchar_t* main_class_name);

}  // namespace ravelin::win32

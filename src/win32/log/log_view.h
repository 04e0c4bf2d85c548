#pragma once
// The log view: the child window of class "ClientWndProc" that paints the
// session log, one row per line, with a vertical scroll bar and the logo in
// its lower right corner. Every repaint that scrolling did not cause shows the
// newest lines. Its window text is the held lines joined by CR LF, for screen
// readers.
#include <windows.h>

namespace ravelin::win32 {

inline constexpr wchar_t kLogViewClassName[] = L"ClientWndProc";

LRESULT CALLBACK LogViewProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

// Moves the view by whole lines as a scroll-bar request would (negative:
// up); the mouse wheel over the main window uses it.
void ScrollLogViewLines(HWND view, int lines);

}  // namespace ravelin::win32

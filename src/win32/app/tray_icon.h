#pragma once
// The program in the taskbar's notification area while the window program
// runs: a picture that shows whether uploads are idle, under way or failing,
// a tooltip with the last successful upload and the next timed one, a click
// that brings the window forward, a menu with "Manual upload", "Show window"
// and "Exit", and a balloon when timed passes start failing after one
// succeeded, and when they work again.
#include <windows.h>

namespace ravelin::win32 {

// The messages the tray and the passes send to the main window.
inline constexpr UINT kTrayCallbackMessage = WM_APP + 10;
inline constexpr UINT kPassEventsMessage = WM_APP + 11;
// The tray menu's own command.
inline constexpr int kShowWindowCommand = 40001;

// Puts the icon into the notification area (again, after the taskbar was
// made anew) and has the passes report to the window.
void AddTrayIcon(HWND window);
void RemoveTrayIcon(HWND window);

// The message the taskbar sends when it was made anew (explorer restarted).
UINT TaskbarCreatedMessage();

// Handles the icon's mouse messages (kTrayCallbackMessage).
void OnTrayMessage(HWND window, LPARAM lparam);

// Takes the pass starts and ends queued since the last call
// (kPassEventsMessage), updates the picture and the tooltip, and shows a
// balloon when one is due.
void OnPassEvents(HWND window);

// The picture and the tooltip as the uploads stand now.
void ShowTrayStatus(HWND window);

// Brings the main window forward, restored if it was minimised.
void BringToFront(HWND window);

}  // namespace ravelin::win32

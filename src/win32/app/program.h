#pragma once
// The window program's run from start to end, as wWinMain calls it.
#include <windows.h>

namespace ravelin::win32 {

// Ends at once (0) when another copy already runs for this user, after
// bringing its window forward. Otherwise loads the strings and bitmaps,
// registers the window classes, creates and shows the main window (whose
// creation runs the start-up steps, or refuses the start when the inventory
// file is missing), runs the message loop until Exit or the close box, saves
// the settings (not after a refused start) and gives a running transfer a
// short time to end. Returns the quit message's code, or 0.
int RunProgram(HINSTANCE instance, int show_command);

}  // namespace ravelin::win32

#pragma once
// The main window's commands and the faces of its picture buttons.
#include <windows.h>

namespace ravelin::win32 {

// Carries out the command with this id; false for an id that is not one of
// the window's commands.
bool RunCommand(HWND main_window, int command_id);

// Opens the help book in the browser; when it cannot, says so in a message
// box with the book's path (owned by `owner`) and, at the first start, in the
// session log too.
void OpenHelpBook(HWND owner, bool first_start);

// Draws a picture button: its own face, or the pressed face while it is held
// down.
void DrawButtonFace(const DRAWITEMSTRUCT& item);

}  // namespace ravelin::win32

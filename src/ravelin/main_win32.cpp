// The entry routine of the Windows window program. The command line is not
// used.
#include <windows.h>

#include "win32/app/program.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int show_command) {
  return ravelin::win32::RunProgram(instance, show_command);
}

#pragma once
// The help launcher: opens the program's help book in the system's web
// browser.
//
// The help book is the folder "help" beside the program, with "index.html" as
// its default topic. Callers name it "ravl.chm", optionally followed by "::/"
// and a page ("ravl.chm::/settings.html"). When the book cannot be found the
// launcher gives up for good: that call and every later one return false.
// The caller tells the user (OpenHelpBook, commands.h).
#include <windows.h>

#include <string>

namespace ravelin::win32 {

inline constexpr UINT kHelpDisplayTopic = 0;
inline constexpr wchar_t kHelpBookName[] = L"ravl.chm";

// Shows the topic `file` names, for command kHelpDisplayTopic. `owner` and
// `data` are accepted for the callers' sake. Returns true when the page was
// handed to the browser.
bool ShowHelp(HWND owner, const wchar_t* file, UINT command, DWORD_PTR data);

// The page of the book that `file` names ("index.html" when it names none),
// with backslashes; empty when `file` is not our book or names a page outside
// it.
std::wstring HelpTopicOf(const std::wstring& file);

// The folder holding the help book for this process: "help" beside the
// program.
std::wstring HelpBookFolder();

}  // namespace ravelin::win32

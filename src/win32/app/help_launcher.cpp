/*
 * Opens pages of the help folder beside the program through the shell, after making sure the
 * requested topic stays inside that folder. ShowHelp finds the folder on its first call and keeps
 * it in a function-local Launcher; if index.html is missing there, failed is set and each later
 * call returns false at once. HelpTopicOf splits a "book::/page" name, matches the book name
 * ignoring case and rejects page paths that could leave the folder. HelpBookFolder grows its
 * buffer until the whole module path fits.
 */
#include "win32/app/help_launcher.h"

#include <shellapi.h>

#include <vector>

namespace ravelin::win32 {
namespace {

constexpr wchar_t kDefaultTopic[] = L"index.html";
constexpr wchar_t kTopicSeparator[] = L"::/";

bool IsFile(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

bool SameNameIgnoringCase(const std::wstring& a, const wchar_t* b) {
  // Ordinal, case-insensitive match, so "RAVL.CHM" is accepted; b ends in a null, hence the length
  // -1.
  return CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b, -1, TRUE) == CSTR_EQUAL;
}

// The launcher's lasting state: it looks for the book once.
struct Launcher {
  bool failed = false;
  std::wstring book;
};

Launcher& TheLauncher() {
  static Launcher launcher;
  return launcher;
}

}  // namespace

std::wstring HelpTopicOf(const std::wstring& file) {
  std::wstring name = file;
  std::wstring page = kDefaultTopic;
  if (const auto separator = file.find(kTopicSeparator); separator != std::wstring::npos) {
    name = file.substr(0, separator);
    // Skips the three characters of "::/": "ravl.chm::/settings.html" gives name "ravl.chm" and
    // page "settings.html".
    page = file.substr(separator + 3);
  }
  if (!SameNameIgnoringCase(name, kHelpBookName)) return {};
  // A page inside the book only: no drive, no root, no step up.
  for (wchar_t& c : page)
    if (c == L'/') c = L'\\';
  // A leading backslash or any colon would make a rooted or drive path such as "C:\x", so both are
  // refused.
  if (page.empty() || page.front() == L'\\' || page.find(L':') != std::wstring::npos) return {};
  std::size_t start = 0;
  // Walks each backslash-separated part; end is clamped to the size, and start becomes size + 1
  // after the last part, ending the loop. "a\b" passes; "a\..\b", "a\\b" and a trailing "a\" fail
  // on an empty or dot part.
  while (start <= page.size()) {
    const std::size_t end = std::min(page.find(L'\\', start), page.size());
    const std::wstring part = page.substr(start, end - start);
    if (part.empty() || part == L"." || part == L"..") return {};
    start = end + 1;
  }
  return page;
}

std::wstring HelpBookFolder() {
  std::vector<wchar_t> path(MAX_PATH);
  for (;;) {
    const DWORD n = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (n == 0) return {};
    // On truncation the returned count equals the buffer size, so only n below the size means the
    // full path fit; otherwise the buffer doubles and the call repeats.
    if (n < path.size()) {
      std::wstring program(path.data(), n);
      const auto slash = program.find_last_of(L"\\/");
      // Keeps the path up to and including its last slash and appends "help"; with no slash the
      // result is just "help".
      return (slash == std::wstring::npos ? std::wstring() : program.substr(0, slash + 1)) + L"help";
    }
    path.resize(path.size() * 2);
  }
}

bool ShowHelp(HWND, const wchar_t* file, UINT command, DWORD_PTR) {
  Launcher& launcher = TheLauncher();
  if (launcher.failed) return false;
  if (launcher.book.empty()) {
    const std::wstring folder = HelpBookFolder();
    // The folder check runs before the command is examined, so a call with any command can set
    // failed for the rest of the process.
    if (folder.empty() || !IsFile(folder + L"\\" + kDefaultTopic)) {
      launcher.failed = true;
      return false;
    }
    launcher.book = folder;
  }
  if (command != kHelpDisplayTopic || file == nullptr) return false;
  const std::wstring topic = HelpTopicOf(file);
  if (topic.empty()) return false;
  const std::wstring page = launcher.book + L"\\" + topic;
  if (!IsFile(page)) return false;
  // The browser that the user chose for web pages shows the book.
  const HINSTANCE result = ShellExecuteW(nullptr, L"open", page.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
  // ShellExecuteW signals success with a value above 32.
  return reinterpret_cast<INT_PTR>(result) > 32;
}

}  // namespace ravelin::win32

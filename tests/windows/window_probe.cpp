// Lists the windows of the Wine desktop it runs in, for the tests that drive
// the window program from outside: one line per visible top-level window and
// one per child window, tab-separated:
//   top <handle> <class> <x> <y> <width> <height> <title>
//   child <handle> <id> <class> <x> <y> <width> <height> <text>
// Positions are screen coordinates. Texts are UTF-8 with a backslash, CR, LF
// and a tab written as \\, \r, \n and \t.
#include <windows.h>

#include <cstdio>
#include <string>

namespace {

std::string Utf8(const std::wstring& text) {
  std::string out;
  for (wchar_t c : text) {
    if (c == L'\\') {
      out += "\\\\";
    } else if (c == L'\r') {
      out += "\\r";
    } else if (c == L'\n') {
      out += "\\n";
    } else if (c == L'\t') {
      out += "\\t";
    } else {
      char bytes[8];
      const int n = WideCharToMultiByte(CP_UTF8, 0, &c, 1, bytes, sizeof bytes, nullptr, nullptr);
      out.append(bytes, static_cast<std::size_t>(n));
    }
  }
  return out;
}

std::wstring TextOf(HWND window) {
  DWORD_PTR length = 0;
  if (!SendMessageTimeoutW(window, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, 500, &length)) return {};
  std::wstring text(length + 1, L'\0');
  DWORD_PTR copied = 0;
  SendMessageTimeoutW(window, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()),
                      SMTO_ABORTIFHUNG, 500, &copied);
  text.resize(copied);
  return text;
}

std::wstring ClassOf(HWND window) {
  wchar_t name[256] = L"";
  GetClassNameW(window, name, 256);
  return name;
}

void Print(const char* kind, HWND window, bool with_id) {
  RECT r{};
  GetWindowRect(window, &r);
  std::printf("%s\t%p\t", kind, static_cast<void*>(window));
  if (with_id) std::printf("%d\t", GetDlgCtrlID(window));
  std::printf("%s\t%ld\t%ld\t%ld\t%ld\t%s\n", Utf8(ClassOf(window)).c_str(), r.left, r.top, r.right - r.left,
              r.bottom - r.top, Utf8(TextOf(window)).c_str());
}

BOOL CALLBACK OnChild(HWND child, LPARAM) {
  Print("child", child, true);
  return TRUE;
}

BOOL CALLBACK OnTop(HWND window, LPARAM) {
  if (!IsWindowVisible(window)) return TRUE;
  Print("top", window, false);
  EnumChildWindows(window, OnChild, 0);
  return TRUE;
}

}  // namespace

int main() {
  EnumWindows(OnTop, 0);
  return 0;
}

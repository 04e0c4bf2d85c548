// The dialogs as Windows draws them: every label shows its whole text in its
// rectangle, in the template's font (MS Shell Dlg 8 pt, Tahoma under Wine)
// and in Segoe UI 9 pt, at 96, 120 and 144 DPI; every dialog fits a
// 1024 x 768 screen at 120 DPI; the program's manifest brings the common
// controls 6 and makes the process DPI-aware.
//
// The DPI of a Windows session is fixed for a process when it starts, so the
// test runs itself once per DPI: the first process sets the session's DPI
// ("LogPixels"), starts a second one with --dpi=N which runs the tests, and
// puts the setting back. Each dialog is made from the program's own template
// with its own dialog procedure, as the program makes it, and measured with
// DrawText(DT_CALCRECT) in the font the control was given.
#include <windows.h>

#include <commctrl.h>
#include <wininet.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/settings/settings_block.h"
#include "core/transfer/connection_check_words.h"
#include "support/temp_dir.h"
#include "win32/app_state.h"
#include "win32/resource_ids.h"
#include "win32/settings/dialogs.h"
#include "win32/wide_text.h"

namespace ravelin::win32 {
namespace {

int g_dpi = 0;  // the DPI this process was started for

struct DialogCase {
  const char* name;
  int template_id;
  DLGPROC procedure;
};
const DialogCase kDialogs[] = {
    {"About", IDD_ABOUT, AboutDialogProc},
    {"Configuration", IDD_CONFIGURATION, ConfigurationDialogProc},
    {"Selection", IDD_FIELD_SELECTION, FieldSelectionDialogProc},
    {"XML tag field output names", IDD_TAG_NAMES, TagNamesDialogProc},
    {"Connection", IDD_CONNECTION, ConnectionDialogProc},
};

std::string Narrow(const std::wstring& text) {
  std::string out;
  for (wchar_t c : text) out += c < 128 ? static_cast<char>(c) : '?';
  return out;
}

std::wstring TextOf(HWND window) {
  std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
  text.resize(static_cast<std::size_t>(GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
  return text;
}

std::wstring ClassOf(HWND window) {
  wchar_t name[64] = L"";
  GetClassNameW(window, name, 64);
  return name;
}

// A dialog template with its font replaced: the template's bytes up to its
// font, the new font, then its controls (which start on a DWORD boundary).
std::vector<WORD> WithFont(const DLGTEMPLATE* original, DWORD size, WORD points, const wchar_t* face) {
  const auto* words = reinterpret_cast<const WORD*>(original);
  // DLGTEMPLATEEX: dlgVer, signature, helpID, exStyle, style, cDlgItems, x, y, cx, cy.
  if (words[0] != 1 || words[1] != 0xFFFF) return {};
  std::size_t at = 13;          // in WORDs, after the fixed header
  const auto skip_name = [&] {  // a string or an ordinal (0xFFFF, number)
    if (words[at] == 0xFFFF) {
      at += 2;
      return;
    }
    while (words[at] != 0) ++at;
    ++at;
  };
  skip_name();                  // menu
  skip_name();                  // class
  while (words[at] != 0) ++at;  // title
  ++at;
  const std::size_t font_at = at;  // point size, weight, italic + charset, face
  at += 3;
  while (words[at] != 0) ++at;
  ++at;
  if (at % 2 != 0) ++at;  // the controls start on a DWORD boundary
  std::vector<WORD> out(words, words + font_at);
  out.push_back(points);
  out.push_back(words[font_at + 1]);
  out.push_back(words[font_at + 2]);
  for (const wchar_t* c = face; *c != 0; ++c) out.push_back(static_cast<WORD>(*c));
  out.push_back(0);
  if (out.size() % 2 != 0) out.push_back(0);
  out.insert(out.end(), words + at, words + size / sizeof(WORD));
  return out;
}

// The program's template `id`, in the template's font or in `face` at
// `points`.
std::vector<WORD> Template(int id, const wchar_t* face = nullptr, WORD points = 0) {
  HRSRC found = FindResourceW(nullptr, MAKEINTRESOURCEW(id), reinterpret_cast<LPCWSTR>(RT_DIALOG));
  if (found == nullptr) return {};
  const DWORD size = SizeofResource(nullptr, found);
  const auto* bytes = static_cast<const WORD*>(LockResource(LoadResource(nullptr, found)));
  if (face == nullptr) return std::vector<WORD>(bytes, bytes + size / sizeof(WORD));
  return WithFont(reinterpret_cast<const DLGTEMPLATE*>(bytes), size, points, face);
}

// One dialog made from a template, modeless, with the program's procedure.
class OpenDialog {
 public:
  OpenDialog(const std::vector<WORD>& dialog_template, DLGPROC procedure)
      : window_(CreateDialogIndirectParamW(GetModuleHandleW(nullptr),
                                           reinterpret_cast<const DLGTEMPLATE*>(dialog_template.data()),
                                           nullptr, procedure, 0)) {}
  ~OpenDialog() {
    if (window_ != nullptr) DestroyWindow(window_);
  }
  OpenDialog(const OpenDialog&) = delete;
  OpenDialog& operator=(const OpenDialog&) = delete;
  HWND window() const { return window_; }

 private:
  HWND window_;
};

// The face of the font a window draws with.
std::string FaceOf(HWND window) {
  HDC dc = GetDC(window);
  const HGDIOBJ previous = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(window, WM_GETFONT, 0, 0)));
  wchar_t face[LF_FACESIZE] = L"";
  GetTextFaceW(dc, LF_FACESIZE, face);
  SelectObject(dc, previous);
  ReleaseDC(window, dc);
  return Narrow(face);
}

// A control's window rectangle in its dialog's client coordinates.
RECT PlaceOf(HWND control) {
  RECT r{};
  GetWindowRect(control, &r);
  MapWindowPoints(nullptr, GetParent(control), reinterpret_cast<POINT*>(&r), 2);
  return r;
}

// What keeps a control's text from showing whole: a text larger than its
// rectangle, or another control over the part of the rectangle its text
// takes. Empty when it shows whole.
std::string Problem(HWND control) {
  const std::wstring text = TextOf(control);
  if (text.empty()) return {};
  const std::wstring cls = ClassOf(control);
  const LONG style = GetWindowLongW(control, GWL_STYLE);
  RECT client{};
  GetClientRect(control, &client);
  int width = client.right;
  const int height = client.bottom;
  UINT flags = DT_CALCRECT | DT_EXPANDTABS;
  bool multiline = false;
  int indent = 0;    // where the text starts
  bool own = false;  // the text is inside a push button, which nothing covers
  LONG align = SS_LEFT;
  if (lstrcmpiW(cls.c_str(), L"Static") == 0) {
    const LONG type = style & SS_TYPEMASK;
    if (type != SS_LEFT && type != SS_CENTER && type != SS_RIGHT && type != SS_LEFTNOWORDWRAP &&
        type != SS_SIMPLE)
      return {};  // a picture, a frame
    multiline = type == SS_LEFT || type == SS_CENTER || type == SS_RIGHT;
    if (type == SS_CENTER || type == SS_RIGHT) align = type;
    if ((style & SS_NOPREFIX) != 0) flags |= DT_NOPREFIX;
    // Breaks a word longer than a line, as a multiline edit does.
    if ((style & SS_EDITCONTROL) != 0) flags |= DT_EDITCONTROL;
  } else if (lstrcmpiW(cls.c_str(), L"Button") == 0) {
    const LONG type = style & BS_TYPEMASK;
    const bool box = type == BS_CHECKBOX || type == BS_AUTOCHECKBOX || type == BS_RADIOBUTTON ||
                     type == BS_AUTORADIOBUTTON || type == BS_3STATE || type == BS_AUTO3STATE;
    const bool push = type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON;
    if (!box && !push) return {};
    // The text stands beside the box (13 pixels and a gap at 96 DPI), or
    // inside the push button's edges.
    indent = MulDiv(box ? 17 : 3, g_dpi, 96);
    width -= box ? indent : 2 * indent;
    own = push;
    multiline = (style & BS_MULTILINE) != 0;
  } else {
    return {};
  }
  if (multiline) flags |= DT_WORDBREAK;
  HDC dc = GetDC(control);
  const HGDIOBJ previous = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0)));
  RECT needed{0, 0, width, 0};
  DrawTextW(dc, text.c_str(), -1, &needed, flags | (multiline ? 0 : DT_SINGLELINE));
  SelectObject(dc, previous);
  ReleaseDC(control, dc);
  std::string problem = "\"";
  problem += Narrow(text);
  char sizes[80];
  if (needed.right > width || needed.bottom > height) {
    std::snprintf(sizes, sizeof sizes, "\" needs %ldx%ld pixels, has %dx%d", needed.right, needed.bottom,
                  width, height);
    problem += sizes;
    return problem;
  }
  if (own) return {};
  // Where the text is drawn, in the dialog.
  const RECT place = PlaceOf(control);
  RECT area = place;
  area.left += indent;
  if (align == SS_CENTER) area.left += (width - needed.right) / 2;
  if (align == SS_RIGHT) area.left += width - needed.right;
  area.right = area.left + needed.right;
  if (lstrcmpiW(cls.c_str(), L"Static") != 0)
    area.top += (height - needed.bottom) / 2;  // a box's text: centred
  area.bottom = area.top + needed.bottom;      // a label's lines start at its top
  for (HWND other = GetWindow(GetParent(control), GW_CHILD); other != nullptr;
       other = GetWindow(other, GW_HWNDNEXT)) {
    if (other == control || (GetWindowLongW(other, GWL_STYLE) & WS_VISIBLE) == 0) continue;
    const RECT there = PlaceOf(other);
    // Dialog units round to whole pixels: a pixel in common is no cover.
    RECT overlap{};
    if (IntersectRect(&overlap, &area, &there) && overlap.right - overlap.left > 1 &&
        overlap.bottom - overlap.top > 1) {
      problem += "\" is covered by \"";
      problem += Narrow(TextOf(other)) + "\" (" + Narrow(ClassOf(other)) + ")";
      return problem;
    }
  }
  return {};
}

BOOL CALLBACK CollectProblem(HWND control, LPARAM context) {
  const std::string problem = Problem(control);
  if (!problem.empty()) reinterpret_cast<std::vector<std::string>*>(context)->push_back(problem);
  return TRUE;
}

class DialogLayoutTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    AppState& app = App();
    app.instance = GetModuleHandleW(nullptr);
    settings_ = std::make_unique<SettingsBlock>();
    LoadDefaultTagNames(*settings_);
    app.settings = settings_.get();
    folder_ = std::make_unique<testing::TempDir>();
    app.paths = PathsInDataFolder(folder_->path().string());
  }
  static void TearDownTestSuite() {
    App().settings = nullptr;
    settings_.reset();
    folder_.reset();
  }
  static std::unique_ptr<SettingsBlock> settings_;
  static std::unique_ptr<testing::TempDir> folder_;
};
std::unique_ptr<SettingsBlock> DialogLayoutTest::settings_;
std::unique_ptr<testing::TempDir> DialogLayoutTest::folder_;

TEST_F(DialogLayoutTest, TheManifestBringsCommonControls6AndDpiAwareness) {
  // Without DPI awareness Windows draws the dialogs at 96 DPI and stretches
  // them, blurred; without the common controls 6 they have the classic look.
  // As Windows reads the program's manifest (Wine draws every program at
  // the session's DPI, so only the manifest shows it there).
  wchar_t aware[32] = L"";
  SIZE_T written = 0;
  EXPECT_TRUE(QueryActCtxSettingsW(0, nullptr, L"http://schemas.microsoft.com/SMI/2005/WindowsSettings",
                                   L"dpiAware", aware, 32, &written));
  EXPECT_EQ(std::wstring(aware), L"true");
  EXPECT_TRUE(IsProcessDPIAware());
  HDC screen = GetDC(nullptr);
  EXPECT_EQ(GetDeviceCaps(screen, LOGPIXELSY), g_dpi);
  ReleaseDC(nullptr, screen);
  INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES};
  ASSERT_TRUE(InitCommonControlsEx(&controls));
  // Only the buttons of the common controls 6 tell their ideal size.
  OpenDialog about(Template(IDD_ABOUT), AboutDialogProc);
  ASSERT_NE(about.window(), nullptr);
  SIZE ideal{};
  EXPECT_TRUE(
      SendMessageW(GetDlgItem(about.window(), IDOK), BCM_GETIDEALSIZE, 0, reinterpret_cast<LPARAM>(&ideal)));
}

TEST_F(DialogLayoutTest, EveryLabelShowsItsWholeText) {
  struct Font {
    const wchar_t* face;  // none: the template's own
    WORD points;
  };
  const Font fonts[] = {{nullptr, 0}, {L"Segoe UI", 9}};
  for (const Font& font : fonts) {
    for (const DialogCase& d : kDialogs) {
      const std::vector<WORD> dialog_template = Template(d.template_id, font.face, font.points);
      ASSERT_FALSE(dialog_template.empty());
      OpenDialog dialog(dialog_template, d.procedure);
      ASSERT_NE(dialog.window(), nullptr);
      // Where a font is missing (Segoe UI under Wine) the system draws with
      // another: the trace names the one it took.
      SCOPED_TRACE(std::string(d.name) + (font.face != nullptr ? " in Segoe UI 9 pt" : " in its own font") +
                   " (drawn in " + FaceOf(dialog.window()) + ") at " + std::to_string(g_dpi) + " DPI");
      std::vector<std::string> problems;
      EnumChildWindows(dialog.window(), CollectProblem, reinterpret_cast<LPARAM>(&problems));
      // The longest results "Test connection" shows on Windows: failures,
      // and a first SFTP login with the host key it met, whose fingerprint
      // is one long word.
      if (d.template_id == IDD_CONNECTION) {
        std::vector<std::string> results;
        for (const Verdict& verdict :
             {Verdict{TransferOutcome::kConnectFailed, ERROR_INVALID_PARAMETER},
              Verdict{TransferOutcome::kDirectoryFailed, ERROR_INTERNET_EXTENDED_ERROR},
              Verdict{TransferOutcome::kS3Refused, 400, "AuthorizationHeaderMalformed"},
              Verdict{TransferOutcome::kS3Refused, 403, "InvalidAccessKeyId"},
              Verdict{TransferOutcome::kHttpRefused, 401}, Verdict{TransferOutcome::kPinMismatch}})
          results.push_back(ConnectionCheckFailure(verdict, u"shop/stock"));
        results.push_back(ConnectionCheckSuccess(u"shop/stock") +
                          " The server's host key is SHA256:WmWmWmWmWmWmWmWmWmWmWmWmWmWmWmWmWmWmWmWmWmW; OK "
                          "records it.");
        for (const std::string& text : results) {
          SetDlgItemTextW(dialog.window(), IDC_CONNECTION_RESULT, WideFromUtf8(text).c_str());
          const std::string problem = Problem(GetDlgItem(dialog.window(), IDC_CONNECTION_RESULT));
          if (!problem.empty()) problems.push_back(problem);
        }
      }
      for (const std::string& problem : problems) ADD_FAILURE() << problem;
    }
  }
}

TEST_F(DialogLayoutTest, EveryDialogFitsASmallScreen) {
  if (g_dpi > 120) GTEST_SKIP() << "a 1024 x 768 screen is only promised room at 120 DPI";
  // 1024 x 768 less a taskbar.
  constexpr int kWidth = 1024;
  constexpr int kHeight = 768 - 40;
  for (const DialogCase& d : kDialogs) {
    OpenDialog dialog(Template(d.template_id), d.procedure);
    ASSERT_NE(dialog.window(), nullptr);
    RECT r{};
    GetWindowRect(dialog.window(), &r);
    EXPECT_LE(r.right - r.left, kWidth) << d.name;
    EXPECT_LE(r.bottom - r.top, kHeight) << d.name;
  }
}

// The session's DPI setting, as Wine and Windows keep it per user.
constexpr wchar_t kDesktopKey[] = L"Control Panel\\Desktop";
constexpr wchar_t kLogPixels[] = L"LogPixels";

bool ReadLogPixels(DWORD& value) {
  DWORD size = sizeof value;
  return RegGetValueW(HKEY_CURRENT_USER, kDesktopKey, kLogPixels, RRF_RT_REG_DWORD, nullptr, &value, &size) ==
         ERROR_SUCCESS;
}

void WriteLogPixels(const DWORD* value) {
  HKEY key = nullptr;
  if (RegCreateKeyExW(HKEY_CURRENT_USER, kDesktopKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr) !=
      ERROR_SUCCESS)
    return;
  if (value != nullptr)
    RegSetValueExW(key, kLogPixels, 0, REG_DWORD, reinterpret_cast<const BYTE*>(value), sizeof *value);
  else
    RegDeleteValueW(key, kLogPixels);
  RegCloseKey(key);
}

// Runs this program again with --dpi=N after the session's DPI was set to
// N; its exit code.
DWORD RunAt(int dpi, const std::wstring& arguments) {
  wchar_t self[MAX_PATH];
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  std::wstring command = L"\"" + std::wstring(self) + L"\" --dpi=" + std::to_wstring(dpi) + arguments;
  const DWORD value = static_cast<DWORD>(dpi);
  WriteLogPixels(&value);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                      &process))
    return 1;
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD code = 1;
  GetExitCodeProcess(process.hProcess, &code);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return code;
}

}  // namespace
}  // namespace ravelin::win32

int wmain(int argc, wchar_t** argv) {
  using ravelin::win32::g_dpi;
  std::wstring passed_on;
  for (int i = 1; i < argc; ++i) {
    if (std::wcsncmp(argv[i], L"--dpi=", 6) == 0) {
      g_dpi = _wtoi(argv[i] + 6);
    } else {
      passed_on += L" \"" + std::wstring(argv[i]) + L"\"";
    }
  }
  if (g_dpi != 0) {
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
  }
  DWORD saved = 0;
  const bool had = ravelin::win32::ReadLogPixels(saved);
  int failed = 0;
  for (const int dpi : {96, 120, 144}) {
    std::printf("== at %d DPI\n", dpi);
    std::fflush(stdout);
    if (ravelin::win32::RunAt(dpi, passed_on) != 0) failed = 1;
  }
  ravelin::win32::WriteLogPixels(had ? &saved : nullptr);
  return failed;
}

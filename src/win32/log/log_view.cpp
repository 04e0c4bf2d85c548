/*
 * The log view's procedure works on the one LogViewGeometry in App(), which decides the row
 * height, the rows to draw, the scroll position and where the logo goes. WM_CREATE gives it the
 * font metrics and WM_SIZE the client size, after which the scroll range is set. Scroll requests
 * go through the geometry, which returns the lines actually moved; ApplyScroll then shifts the
 * pixels and repaints. The window text is built from the session log each time it is asked for.
 */
#include "win32/log/log_view.h"

#include <algorithm>
#include <string>

#include "core/log/session_log.h"
#include "win32/app_state.h"

namespace ravelin::win32 {
namespace {

constexpr int kLogoWidth = 85;
constexpr int kLogoHeight = 50;

void SetScrollBox(HWND view, const LogViewGeometry& g) { SetScrollPos(view, SB_VERT, g.TopLine(), TRUE); }

void OnCreate(HWND view, LogViewGeometry& g) {
  HDC dc = GetDC(view);
  TEXTMETRICW metrics{};
  GetTextMetricsW(dc, &metrics);
  ReleaseDC(view, dc);
  // The row height includes the external leading: tmHeight 16 and tmExternalLeading 2 give rows 18
  // pixels apart.
  g.SetFontMetrics(metrics.tmHeight + metrics.tmExternalLeading, metrics.tmAveCharWidth);
}

void OnSize(HWND view, LogViewGeometry& g, LPARAM lparam) {
  g.Resize(LOWORD(lparam), HIWORD(lparam));
  SetScrollRange(view, SB_VERT, 0, g.ScrollMax(), FALSE);
  SetScrollBox(view, g);
}

void OnPaint(HWND view, LogViewGeometry& g) {
  const AppState& app = App();
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(view, &ps);
  SetTextColor(dc, RGB(0, 0, 0));
  // Taken before ChooseRows: after a scroll, ApplyScroll has already placed the scroll box, so it
  // is moved here only for other repaints.
  const bool follow_end = !g.ScrollRepaintPending();
  // Without a log there are zero lines and only the logo is drawn.
  const int line_count = app.log != nullptr ? app.log->LineCount() : 0;
  const LogViewGeometry::Rows rows = g.ChooseRows(line_count, ps.rcPaint.top, ps.rcPaint.bottom);
  if (follow_end) SetScrollBox(view, g);
  if (app.log != nullptr) {
    const int x = g.TextX();
    app.log->VisitLines(rows.first, rows.end, [&](int index, std::u16string_view text) {
      // Empty lines draw nothing; their rows keep the erased background.
      if (text.empty()) return;
      SetTextColor(dc, RGB(0, 0, 0));
      TextOutW(dc, x, g.RowTop(index), reinterpret_cast<const wchar_t*>(text.data()),
               static_cast<int>(text.size()));
    });
  }
  if (app.logo != nullptr) {
    HDC memory = CreateCompatibleDC(dc);
    HGDIOBJ previous = SelectObject(memory, app.logo);
    BitBlt(dc, g.LogoX(), g.LogoY(), kLogoWidth, kLogoHeight, memory, 0, 0, SRCCOPY);
    // The old bitmap goes back in before DeleteDC, since the logo is kept for the whole process.
    SelectObject(memory, previous);
    DeleteDC(memory);
  }
  EndPaint(view, &ps);
  // The view never keeps the keyboard focus; it hands it on only when it
  // holds it, so a repaint never takes the focus from a dialog or another
  // program.
  if (GetFocus() == view) SetFocus(GetParent(view));
}

void ApplyScroll(HWND view, LogViewGeometry& g, int step) {
  if (step == 0) return;
  // Content moves by whole rows: a step of 2 with 18-pixel rows shifts it up 36 pixels.
  ScrollWindow(view, 0, -g.LineHeight() * step, nullptr, nullptr);
  SetScrollBox(view, g);
  InvalidateRect(view, nullptr, TRUE);
}

// The held lines as one text, joined by CR LF: the view's window text, which
// screen readers (and the tests) read.
std::u16string LogText() {
  std::u16string text;
  if (const SessionLog* log = App().log) {
    // LOG_MAX_LINES as the end visits every held line.
    log->VisitLines(0, LOG_MAX_LINES, [&](int index, std::u16string_view line) {
      if (index > 0) text += u"\r\n";
      text += line;
    });
  }
  return text;
}

LRESULT CopyLogText(WPARAM buffer_units, LPARAM buffer) {
  // Without room for even the terminator, nothing is written.
  if (buffer_units == 0 || buffer == 0) return 0;
  const std::u16string text = LogText();
  // A 10-unit text into a 5-unit buffer copies 4 units plus the terminator and returns 4.
  const std::size_t n = std::min<std::size_t>(text.size(), buffer_units - 1);
  auto* out = reinterpret_cast<wchar_t*>(buffer);
  for (std::size_t i = 0; i < n; ++i) out[i] = static_cast<wchar_t>(text[i]);
  out[n] = L'\0';
  return static_cast<LRESULT>(n);
}

}  // namespace

void ScrollLogViewLines(HWND view, int lines) {
  LogViewGeometry& g = App().log_geometry;
  const int request = lines < 0 ? kScrollLineUp : kScrollLineDown;
  int moved = 0;
  // Sums what each one-line request moved, so the pixels shift only by the lines the geometry
  // accepted.
  for (int i = 0; i < (lines < 0 ? -lines : lines); ++i) moved += g.Scroll(request, 0);
  ApplyScroll(view, g, moved);
}

LRESULT CALLBACK LogViewProc(HWND view, UINT message, WPARAM wparam, LPARAM lparam) {
  LogViewGeometry& g = App().log_geometry;
  switch (message) {
    case WM_CREATE:
      OnCreate(view, g);
      return 0;
    case WM_SIZE:
      OnSize(view, g, lparam);
      return 0;
    case WM_PAINT:
      OnPaint(view, g);
      return 0;
    case WM_VSCROLL:
      ApplyScroll(view, g, g.Scroll(LOWORD(wparam), HIWORD(wparam)));
      return 0;
    case WM_SETFOCUS:
      SetFocus(GetParent(view));
      return 0;
    case WM_GETTEXTLENGTH:
      // Counted in UTF-16 units, without the terminator.
      return static_cast<LRESULT>(LogText().size());
    case WM_GETTEXT:
      return CopyLogText(wparam, lparam);
    case WM_COMMAND:
    case WM_DESTROY:
      return 0;
    default:
      return DefWindowProcW(view, message, wparam, lparam);
  }
}

}  // namespace ravelin::win32

#pragma once
// The desktop of tests/ui/with-xserver --tray, as the X server sees it: the
// tray host's panel (trayer) and the icons embedded in it.
#include <QProcess>
#include <QRect>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace ravelin::testing {

struct TrayDesktop {
  std::optional<QRect> panel;  // trayer's panel on the screen
  std::vector<QRect> icons;    // the icons embedded in it, on the screen
};

// Reads the window tree of the X server (xwininfo -root -tree). The panel is
// the window named "panel" of class "trayer"; the icons are the named windows
// inside it: each program's tray icon window carries the program's name.
inline TrayDesktop ReadTrayDesktop() {
  TrayDesktop desktop;
  QProcess xwininfo;
  xwininfo.start(QStringLiteral("xwininfo"), {QStringLiteral("-root"), QStringLiteral("-tree")});
  if (!xwininfo.waitForFinished(10000)) return desktop;
  // 0x800006 "ravelin": ("ravelin" "Ravelin")  22x24+0+0  +1001+1
  static const QRegularExpression window(QStringLiteral(
      R"re(^(\s*)0x[0-9a-f]+ "([^"]*)": \(.*\)\s+(\d+)x(\d+)[+-]\d+[+-]\d+\s+\+(-?\d+)\+(-?\d+))re"));
  int panel_indent = -1;
  for (const QString& line :
       QString::fromLocal8Bit(xwininfo.readAllStandardOutput()).split(QLatin1Char('\n'))) {
    const QRegularExpressionMatch m = window.match(line);
    const int indent = static_cast<int>(line.size() - line.trimmed().size());
    if (panel_indent >= 0 && !line.trimmed().isEmpty() && indent <= panel_indent &&
        line.trimmed().startsWith(QLatin1String("0x")))
      panel_indent = -2;  // left the panel's subtree
    if (!m.hasMatch()) continue;
    const QRect rect(m.captured(5).toInt(), m.captured(6).toInt(), m.captured(3).toInt(),
                     m.captured(4).toInt());
    if (panel_indent == -1 && m.captured(2) == QLatin1String("panel") &&
        line.contains(QLatin1String("\"trayer\""))) {
      desktop.panel = rect;
      panel_indent = static_cast<int>(m.captured(1).size());
    } else if (panel_indent >= 0) {
      desktop.icons.push_back(rect);
    }
  }
  return desktop;
}

}  // namespace ravelin::testing

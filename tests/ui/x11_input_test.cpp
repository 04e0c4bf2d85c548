// The main window's keys and wheel as an X server delivers them, through its
// real keymap and pointer: run under tests/ui/with-xserver, driven by xdotool. On a US or
// UK keyboard "?" is Shift with the "/" key, so Alt+? arrives as Alt+Shift+?
// and must still open the About dialog; on a German one both characters need
// Shift.
#include <QGuiApplication>
#include <QProcess>
#include <QtTest>
#include <memory>

#include "core/log/session_log.h"
#include "core/settings/settings_block.h"
#include "core/upload/uploader.h"
#include "ui/app/main_window.h"
#include "ui/log/log_view.h"
#include "ui_test_support.h"

namespace ravelin {

using testing::ModalAnswerer;

class X11InputTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void AltQuestionMarkAndAltSlashOpenTheAboutDialog_data();
  void AltQuestionMarkAndAltSlashOpenTheAboutDialog();
  void WheelOverTheLogScrollsItAndLeavesTheFocus();
};

void X11InputTest::initTestCase() {
  if (QGuiApplication::platformName() != QLatin1String("xcb"))
    QSKIP("needs an X server: run under tests/ui/with-xserver");
  for (const char* tool : {"xdotool", "setxkbmap"})
    if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
      QSKIP("xdotool or setxkbmap missing");
}

void X11InputTest::AltQuestionMarkAndAltSlashOpenTheAboutDialog_data() {
  QTest::addColumn<QString>("layout");
  QTest::addColumn<QString>("keys");  // as xdotool names them
  QTest::addColumn<bool>("opens");
  QTest::newRow("US, Alt+? (Alt, Shift and the / key)") << "us"
                                                        << "alt+question" << true;
  QTest::newRow("US, Alt+/") << "us"
                             << "alt+slash" << true;
  QTest::newRow("UK, Alt+?") << "gb"
                             << "alt+question" << true;
  QTest::newRow("German, Alt+? (Alt, Shift and the \u00df key)") << "de"
                                                                 << "alt+question" << true;
  QTest::newRow("German, Alt+/ (Alt, Shift and the 7 key)") << "de"
                                                            << "alt+slash" << true;
  QTest::newRow("US, ? alone") << "us"
                               << "question" << false;
  QTest::newRow("US, Ctrl+/") << "us"
                              << "ctrl+slash" << false;
}

void X11InputTest::AltQuestionMarkAndAltSlashOpenTheAboutDialog() {
  QFETCH(QString, layout);
  QFETCH(QString, keys);
  QFETCH(bool, opens);
  QCOMPARE(QProcess::execute(QStringLiteral("setxkbmap"), {QStringLiteral("-layout"), layout}), 0);
  SessionLog log;
  auto settings = std::make_unique<SettingsBlock>();
  Uploader uploader(log);
  MainWindow window(*settings, log, uploader);
  window.show();
  window.activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(&window));

  int opened = 0;
  ModalAnswerer answer([&](QWidget* dialog) {
    if (dialog->windowTitle() == QLatin1String("About Ravelin")) ++opened;
    QTest::keyClick(dialog, Qt::Key_Escape);
  });
  QProcess xdotool;
  xdotool.start(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("--clearmodifiers"), keys});
  QTRY_COMPARE_WITH_TIMEOUT(xdotool.state(), QProcess::NotRunning, 15000);
  QCOMPARE(xdotool.exitCode(), 0);
  if (opens) {
    QTRY_VERIFY_WITH_TIMEOUT(answer.answered(), 15000);
    QCOMPARE(opened, 1);
  } else {
    // The keys have reached the server; let the window handle them.
    QTest::qWait(1000);
    QVERIFY(!answer.answered());
  }
}

// Runs xdotool with `arguments` and waits for it to end.
void RunXdotool(const QStringList& arguments) {
  QProcess xdotool;
  xdotool.start(QStringLiteral("xdotool"), arguments);
  QTRY_COMPARE_WITH_TIMEOUT(xdotool.state(), QProcess::NotRunning, 15000);
  QCOMPARE(xdotool.exitCode(), 0);
}

void X11InputTest::WheelOverTheLogScrollsItAndLeavesTheFocus() {
  SessionLog log;
  for (int i = 0; i < 99; ++i) log.AppendLogLine(u"a line of the log");
  auto settings = std::make_unique<SettingsBlock>();
  Uploader uploader(log);
  MainWindow window(*settings, log, uploader);
  window.show();
  window.activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(&window));
  LogView* view = window.log_view();
  QTRY_VERIFY(view->geometry_state().TopLine() > 10);
  const int end = view->geometry_state().TopLine();
  QWidget* focus = QApplication::focusWidget();

  const QPoint over = view->viewport()->mapToGlobal(view->viewport()->rect().center());
  RunXdotool({"mousemove", "--sync", QString::number(over.x()), QString::number(over.y())});
  RunXdotool({"click", "4"});  // one notch away from the user
  QTRY_COMPARE(view->geometry_state().TopLine(), end - 3);
  RunXdotool({"click", "--repeat", "2", "4"});
  QTRY_COMPARE(view->geometry_state().TopLine(), end - 9);
  RunXdotool({"click", "5"});
  QTRY_COMPARE(view->geometry_state().TopLine(), end - 6);
  QTest::qWait(200);  // later repaints keep the place the wheel chose
  QCOMPARE(view->geometry_state().TopLine(), end - 6);
  QCOMPARE(QApplication::focusWidget(), focus);
}

}  // namespace ravelin

QTEST_MAIN(ravelin::X11InputTest)
#include "x11_input_test.moc"

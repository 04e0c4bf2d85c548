// The tray and a notification on a real desktop: run under
// tests/ui/with-xserver --tray, which gives an X server with a window
// manager, a system tray (trayer) and a notification daemon (dunst) on a
// session bus of its own.
#include <QGuiApplication>
#include <QProcess>
#include <QtTest>

#include "support/x_desktop.h"
#include "ui/app/desktop_notifier.h"
#include "ui/app/tray_icon.h"
#include "ui_test_support.h"

namespace ravelin {

using testing::StartedWindow;

namespace {

// How many notifications the daemon shows now.
int NotificationsShown() {
  QProcess dunstctl;
  dunstctl.start(QStringLiteral("dunstctl"), {QStringLiteral("count"), QStringLiteral("displayed")});
  if (!dunstctl.waitForFinished(10000)) return -1;
  return dunstctl.readAllStandardOutput().trimmed().toInt();
}

}  // namespace

class TrayDesktopTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void TheIconSitsInTheTrayAndFailuresAreNotified();
};

void TrayDesktopTest::initTestCase() {
  if (QGuiApplication::platformName() != QLatin1String("xcb"))
    QSKIP("needs a desktop: run under tests/ui/with-xserver --tray");
  if (QStandardPaths::findExecutable(QStringLiteral("dunstctl")).isEmpty())
    QSKIP("dunstctl is not installed");
}

void TrayDesktopTest::TheIconSitsInTheTrayAndFailuresAreNotified() {
  QTRY_VERIFY_WITH_TIMEOUT(QSystemTrayIcon::isSystemTrayAvailable(), 15000);
  auto h = StartedWindow([](SettingsBlock& b) { b.UploadInterval = 1; });
  QVERIFY(h);
  h->window->show();
  TrayIcon tray;
  DesktopNotifier notifier(&tray.icon());
  tray.Follow(*h->window);
  QObject::connect(h->window.get(), &MainWindow::uploadNotice, &notifier, &DesktopNotifier::Notify);
  QTRY_VERIFY_WITH_TIMEOUT(testing::ReadTrayDesktop().panel.has_value(), 15000);
  QVERIFY(testing::ReadTrayDesktop().icons.empty());
  tray.icon().show();
  // The tray host embeds the icon in its panel.
  QTRY_COMPARE_WITH_TIMEOUT(testing::ReadTrayDesktop().icons.size(), std::size_t{1}, 15000);
  const testing::TrayDesktop desktop = testing::ReadTrayDesktop();
  QVERIFY(desktop.panel->contains(desktop.icons[0]));

  QCOMPARE(NotificationsShown(), 0);
  h->window->OnUploadTimer();  // works
  const std::string inventory = h->data.paths().InventoryPath;
  std::filesystem::rename(inventory, inventory + ".away");
  h->window->OnUploadTimer();  // fails after one worked
  QCOMPARE(tray.picture(), TrayPicture::kFailed);
  QTRY_COMPARE_WITH_TIMEOUT(NotificationsShown(), 1, 15000);
  h->window->OnUploadTimer();  // fails again: still the one notification
  QTest::qWait(500);
  QCOMPARE(NotificationsShown(), 1);
  std::filesystem::rename(inventory + ".away", inventory);
  h->window->OnUploadTimer();  // works again: its notification replaces the first
  QCOMPARE(tray.picture(), TrayPicture::kIdle);
  QTest::qWait(500);
  QCOMPARE(NotificationsShown(), 1);
}

}  // namespace ravelin

QTEST_MAIN(ravelin::TrayDesktopTest)
#include "tray_desktop_test.moc"

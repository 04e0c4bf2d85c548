// The tray and the notifications, on the offscreen platform: what the menu
// and a click do, the picture and tooltip through a pass (a real upload to a
// local FTP server held at its STOR), and when a notification is due.
#include <QAction>
#include <QMenu>
#include <QSignalSpy>
#include <QtTest>
#include <filesystem>

#include "core/app/data_folder_lock.h"
#include "core/upload/pass_state.h"
#include "core/upload/upload_run.h"
#include "support/ftp_server.h"
#include "ui/app/command_ids.h"
#include "ui/app/tray_icon.h"
#include "ui_test_support.h"

namespace ravelin {

using testing::ClickButton;
using testing::LogQLines;
using testing::ModalAnswerer;
using testing::StartedWindow;

namespace {

// Looks a menu entry up by its visible text and returns the first match, or nullptr if no entry
// has that text.
QAction* Entry(TrayIcon& tray, const QString& text) {
  for (QAction* action : tray.menu().actions())
    if (action->text() == text) return action;
  return nullptr;
}

// Renders an icon at 48×48 pixels so that two pictures can be compared pixel by pixel.
QImage Picture(TrayPicture picture) { return TrayPictureIcon(picture).pixmap(QSize(48, 48)).toImage(); }

}  // namespace

class TrayTest : public QObject {
  Q_OBJECT

 private slots:
  void MenuAndClickCarryTheWindowsCommands();
  void NoCommandsWhileADialogIsOpen();
  void StartsFromWhatTheDataFolderRecorded();
  void FollowsThePassesOfRavelinPass();
  void PictureAndTooltipFollowAnUpload();
  void NotifiesWhenTimedPassesStartFailingAndWhenTheyWorkAgain();
};

void TrayTest::MenuAndClickCarryTheWindowsCommands() {
  auto h = StartedWindow();
  QVERIFY(h);
  TrayIcon tray;
  tray.Follow(*h->window);
  QStringList entries;
  for (QAction* action : tray.menu().actions()) entries << action->text();
  // The menu has exactly these three entries, in this order.
  QCOMPARE(entries, (QStringList{"Manual upload", "Show window", "Exit"}));

  Entry(tray, "Manual upload")->trigger();
  // The harness runs in local-only mode, so a manual upload ends by producing the local file.
  QVERIFY(LogQLines(h->log).contains(QStringLiteral("Local file produced.")));

  h->window->showMinimized();
  Entry(tray, "Show window")->trigger();
  QTRY_VERIFY(!h->window->isMinimized() && h->window->isVisible());
  h->window->showMinimized();
  // On the offscreen platform nobody can click the icon, so the test emits the activation signal
  // that a click would send.
  emit tray.icon().activated(QSystemTrayIcon::Trigger);  // a click on the icon
  QTRY_VERIFY(!h->window->isMinimized() && h->window->isVisible());

  QSignalSpy closed(h->window.get(), &MainWindow::closed);
  Entry(tray, "Exit")->trigger();
  // Exit in the tray goes through the window's own close: the closed signal fires exactly once.
  QCOMPARE(closed.count(), 1);  // the window's Exit: the program saves and ends
}

void TrayTest::NoCommandsWhileADialogIsOpen() {
  auto h = StartedWindow();
  QVERIFY(h);
  h->window->show();
  TrayIcon tray;
  tray.Follow(*h->window);
  bool upload_enabled = true;
  bool exit_enabled = true;
  ModalAnswerer answer([&](QWidget* dialog) {
    // The menu is never really shown, so aboutToShow is emitted by hand. The tray updates which
    // entries are enabled while the configuration dialog is open.
    emit tray.menu().aboutToShow();
    upload_enabled = Entry(tray, "Manual upload")->isEnabled();
    exit_enabled = Entry(tray, "Exit")->isEnabled();
    QVERIFY(Entry(tray, "Show window")->isEnabled());
    // Cancelling closes the dialog, which lets the Command call return.
    ClickButton(dialog, QStringLiteral("Cancel"));
  });
  h->window->Command(kCmdConfiguration);
  QVERIFY(answer.answered());
  QVERIFY(!upload_enabled);
  QVERIFY(!exit_enabled);
  // With the dialog closed, showing the menu again enables the upload and Exit entries once more.
  emit tray.menu().aboutToShow();
  QVERIFY(Entry(tray, "Manual upload")->isEnabled());
  QVERIFY(Entry(tray, "Exit")->isEnabled());
}

void TrayTest::StartsFromWhatTheDataFolderRecorded() {
  // ravelin-pass uploaded, then failed, before the window started.
  auto h = std::make_unique<testing::WindowHarness>();
  h->data.WriteInventory();
  h->data.WriteSettings([](SettingsBlock& b) { b.HelpShown = kSwitchOn; });
  PassState state;
  // The state holds both a success and a later failure, with last_failed set.
  state.last_failed = true;
  state.success = PassSuccess{1700000000, 7, 2048, "ftp.shop.example", "inventor.xml"};
  state.failure = PassFailure{1700000300, {"Transfer failed."}};
  QVERIFY(SavePassState(h->data.paths().StatePath, state));
  QCOMPARE(h->Start(), MainWindow::StartResult::kStarted);
  TrayIcon tray;
  tray.Follow(*h->window);
  // With last_failed set, the tray starts with the failed picture.
  QCOMPARE(tray.picture(), TrayPicture::kFailed);
  // The tooltip starts with the failure line but still carries the last success's item count, and
  // shows its 2048 bytes as "2.0 kB".
  QVERIFY2(tray.icon().toolTip().contains(QStringLiteral(", 7 items, 2.0 kB")),
           qPrintable(tray.icon().toolTip()));
  QVERIFY(tray.icon().toolTip().startsWith(QStringLiteral("Failed: Transfer failed.\n")));
}

void TrayTest::FollowsThePassesOfRavelinPass() {
  auto h = StartedWindow();
  QVERIFY(h);
  TrayIcon tray;
  tray.Follow(*h->window);
  QCOMPARE(tray.picture(), TrayPicture::kIdle);
  // ravelin-pass fails while the window runs: the window's own timer reads
  // the state file within seconds.
  QSignalSpy changed(h->window.get(), &MainWindow::uploadStatusChanged);
  // The failure is written straight into the state file, as another process would write it. The
  // tray learns of it only when the window polls, which can take up to 30 s.
  RecordPassFailure(h->data.paths(), {1700000300, {"Transfer failed."}});
  QTRY_COMPARE_WITH_TIMEOUT(tray.picture(), TrayPicture::kFailed, 30000);
  QCOMPARE(changed.count(), 1);
  QVERIFY2(tray.icon().toolTip().startsWith(QStringLiteral("Failed: Transfer failed.\n")),
           qPrintable(tray.icon().toolTip()));
  // Reading an unchanged state file emits no signal, so the count stays at one.
  h->window->FollowPassState();  // read again: nothing new
  QCOMPARE(changed.count(), 1);
  // Then it works again.
  RecordPassSuccess(h->data.paths(), {1700000600, 7, 2048, "ftp.shop.example", "inventor.xml"});
  h->window->FollowPassState();
  QCOMPARE(changed.count(), 2);
  QCOMPARE(tray.picture(), TrayPicture::kIdle);
  QVERIFY2(tray.icon().toolTip().contains(QStringLiteral(", 7 items, 2.0 kB")),
           qPrintable(tray.icon().toolTip()));
}

void TrayTest::PictureAndTooltipFollowAnUpload() {
  // In gate mode the server holds the STOR command until OpenGate, so the test can look at the
  // tray while a transfer is in progress.
  testing::FtpServer server({.mode = testing::FtpServer::Mode::kGate});
  auto h = StartedWindow([&](SettingsBlock& b) {
    // Local-only is switched off so that the pass really uploads to the local server.
    b.LocalOnly = kSwitchOff;
    b.UploadInterval = 1;
    SetSlotText(b.FtpServer, server.address());
    SetSlotText(b.FtpUserName, u"shop");
    SetSlotText(b.FtpPassword, u"s3cret pass");
  });
  QVERIFY(h);
  TrayIcon tray;
  tray.Follow(*h->window);
  QCOMPARE(tray.picture(), TrayPicture::kIdle);
  QVERIFY(tray.icon().toolTip().contains(QStringLiteral("No successful upload yet.")));
  QVERIFY(tray.icon().toolTip().contains(QStringLiteral("\nNext upload at ")));

  Entry(tray, "Manual upload")->trigger();
  // The picture changes as soon as the upload is triggered, before any transfer has started.
  QCOMPARE(tray.picture(), TrayPicture::kUploading);
  QVERIFY(tray.icon().toolTip().contains(QStringLiteral("Ravelin: uploading now\n")));
  QVERIFY(server.WaitForStoreAtGate());
  // The picture is checked again after a wait while the transfer is still held, to show it does
  // not fall back to idle early.
  QTest::qWait(300);  // the transfer is held: the picture stays
  QCOMPARE(tray.picture(), TrayPicture::kUploading);
  server.OpenGate();
  QTRY_COMPARE_WITH_TIMEOUT(tray.picture(), TrayPicture::kIdle, 30000);
  QVERIFY(LogQLines(h->log).contains(QStringLiteral("Transfer complete.")));
  const QString tip = tray.icon().toolTip();
  // The uploaded file's size is put through ByteCountText, so the expected text is formatted the
  // same way as the tooltip's.
  const auto bytes = std::filesystem::file_size(h->data.paths().DataFolder + "/inventor.xml");
  QVERIFY2(tip.contains(QStringLiteral("Last upload: ")) && tip.contains(QStringLiteral(", 3 items, ")) &&
               tip.contains(QString::fromStdU16String(ByteCountText(bytes))),
           qPrintable(tip));

  // The server goes away: the next pass fails.
  SetSlotText(h->settings->FtpServer, u"127.0.0.1:1");
  Entry(tray, "Manual upload")->trigger();
  QTRY_COMPARE_WITH_TIMEOUT(tray.picture(), TrayPicture::kFailed, 60000);
  // Why, in plain words (the log says "Internet ftp connect error 7").
  QVERIFY2(tray.icon().toolTip().startsWith(QStringLiteral("Failed: The server refused the connection.\n")),
           qPrintable(tray.icon().toolTip()));
  // A failed pass keeps the details of the last upload that worked.
  QVERIFY(tray.icon().toolTip().contains(QStringLiteral("Last upload: ")));  // still the one that worked

  // The three pictures differ.
  QVERIFY(Picture(TrayPicture::kIdle) != Picture(TrayPicture::kUploading));
  QVERIFY(Picture(TrayPicture::kIdle) != Picture(TrayPicture::kFailed));
  QVERIFY(Picture(TrayPicture::kUploading) != Picture(TrayPicture::kFailed));
}

void TrayTest::NotifiesWhenTimedPassesStartFailingAndWhenTheyWorkAgain() {
  // The test calls OnUploadTimer directly instead of waiting for the one-minute timer.
  auto h = StartedWindow([](SettingsBlock& b) { b.UploadInterval = 1; });
  QVERIFY(h);
  QSignalSpy notices(h->window.get(), &MainWindow::uploadNotice);
  const std::string inventory = h->data.paths().InventoryPath;
  const std::string away = inventory + ".away";

  h->window->OnUploadTimer();  // works
  QCOMPARE(notices.count(), 0);
  {
    // Another pass holds the data folder (ravelin-pass, say): this one is
    // skipped, which is no failure.
    platform::FileLock held;
    // A zero timeout makes the lock attempt fail at once if the folder is busy. The lock is
    // released when held goes out of scope at the end of this block.
    QVERIFY(LockDataFolder(held, h->data.paths(), kPassLockByte, std::chrono::milliseconds(0)) ==
            DataFolderLock::kHeld);
    h->window->OnUploadTimer();
    QVERIFY(LogQLines(h->log).contains(QString::fromStdU16String(std::u16string(kPassSkippedMessage))));
    QCOMPARE(notices.count(), 0);
    // A skipped pass sends no notice and leaves the activity idle, just as if no pass had run.
    QCOMPARE(h->window->upload_status().activity(), UploadStatus::Activity::kIdle);
  }
  // With the inventory file renamed away, each later pass fails until the file is put back.
  std::filesystem::rename(inventory, away);
  // A notice is sent only on the change from working to failing.
  h->window->OnUploadTimer();  // fails after one worked: a notice
  QCOMPARE(notices.count(), 1);
  QCOMPARE(notices.at(0).at(0).toString(), QStringLiteral("Ravelin: uploads are failing"));
  // Further failures in a row send nothing, and the count stays at one.
  h->window->OnUploadTimer();  // fails again: no new notice
  h->window->OnUploadTimer();
  QCOMPARE(notices.count(), 1);
  std::filesystem::rename(away, inventory);
  // The first pass that works after failures sends the second notice.
  h->window->OnUploadTimer();  // works again: a notice
  QCOMPARE(notices.count(), 2);
  QCOMPARE(notices.at(1).at(0).toString(), QStringLiteral("Ravelin: uploads work again"));
  // A success after a success sends nothing new.
  h->window->OnUploadTimer();
  QCOMPARE(notices.count(), 2);
}

}  // namespace ravelin

QTEST_MAIN(ravelin::TrayTest)
#include "tray_test.moc"

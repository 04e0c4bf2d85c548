// Saves pictures of the real windows into the folder given as the argument:
// screenshot-main.png (the main window after a pass), screenshot-about.png and
// the three settings dialogs (screenshot-configuration.png,
// screenshot-selection.png, screenshot-tagnames.png). The window works on a
// temporary data folder with a small inventory in local-only mode, so its log
// shows what a shop owner sees after a manual upload. Runs on any Qt platform,
// the offscreen one included.
//
// With --desktop, on an X server with a system tray and a notification
// daemon (tests/ui/with-xserver --tray), it saves the tray instead: the icon
// with its menu open after a timed pass failed (screenshot-tray.png), and the
// notification that told of it (screenshot-notification.png).
#include <QApplication>
#include <QDir>
#include <QMenu>
#include <QProcess>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <cstdio>
#include <memory>

#include "core/app/paths.h"
#include "core/log/session_log.h"
#include "core/settings/settings_block.h"
#include "core/upload/uploader.h"
#include "support/ftp_server.h"
#include "support/record_builder.h"
#include "support/temp_dir.h"
#include "support/x_desktop.h"
#include "ui/app/command_ids.h"
#include "ui/app/desktop_notifier.h"
#include "ui/app/main_window.h"
#include "ui/app/tray_icon.h"
#include "ui/settings/about_dialog.h"
#include "ui/settings/configuration_dialog.h"
#include "ui/settings/field_selection_dialog.h"
#include "ui/settings/tag_names_dialog.h"

namespace ravelin {
namespace {

bool Save(QWidget& window, const QDir& folder, const char* name) {
  window.show();
  if (!QTest::qWaitForWindowExposed(&window)) return false;
  QTest::qWait(50);  // let queued repaints run
  const QString path = folder.filePath(QString::fromLatin1(name));
  if (!window.grab().save(path, "PNG")) {
    std::fprintf(stderr, "screenshots: cannot write %s\n", qPrintable(path));
    return false;
  }
  std::printf("wrote %s\n", qPrintable(path));
  return true;
}

// A data folder under `app_data` with `items` generated items and settings
// for a local-only pass every 15 minutes.
void MakeDataFolder(const std::string& app_data, int items) {
  const Paths paths = DerivePaths(app_data);
  std::filesystem::create_directories(paths.DataFolder);
  std::string bytes;
  for (int i = 1; i <= items; ++i)
    bytes += testing::RecordBuilder().Number(i).Text("description", "Item " + std::to_string(i)).bytes();
  testing::WriteFile(paths.InventoryPath, bytes);
  auto block = std::make_unique<SettingsBlock>();
  LoadDefaultTagNames(*block);
  block->UploadInterval = 3;
  block->LocalOnly = kSwitchOn;
  block->HelpShown = kSwitchOn;
  SaveSettings(*block, paths.SettingsPath);
}

// The settings the dialogs are shown with: a shop's FTP account and a field
// selection with some fields left out.
std::unique_ptr<SettingsBlock> DialogSettings() {
  auto settings = std::make_unique<SettingsBlock>();
  LoadDefaultTagNames(*settings);
  SetSlotText(settings->FtpServer, u"ftp.myshop.example");
  SetSlotText(settings->FtpUserName, u"myshop");
  SetSlotText(settings->FtpPassword, u"secret");
  SetSlotText(settings->RemoteDirectory, u"data");
  SetSlotText(settings->UploadFileName, u"inventor.xml");
  settings->UploadInterval = 2;
  for (int f = 0; f < kExportFieldCount; ++f)
    settings->ExcludeFlags[f] = (f % 3 == 2) ? kFieldLeftOut : kFieldExported;
  return settings;
}

int Run(const QDir& folder) {
  testing::TempDir root;
  const std::string app_data = root / "config";
  MakeDataFolder(app_data, 40);

  bool ok = true;
  SessionLog log;
  auto settings = std::make_unique<SettingsBlock>();
  Uploader uploader(log);
  {
    MainWindow window(*settings, log, uploader);
    if (window.Start(app_data, root.str()) != MainWindow::StartResult::kStarted) {
      std::fprintf(stderr, "screenshots: the window refused to start\n");
      return 1;
    }
    window.upload_timer().stop();
    window.show();
    if (!QTest::qWaitForWindowExposed(&window)) return 1;
    window.Command(kCmdManualUpload);
    ok = Save(window, folder, "screenshot-main.png") && ok;

    AboutDialog about(&window);
    ok = Save(about, folder, "screenshot-about.png") && ok;
  }
  uploader.Shutdown(std::chrono::seconds(1));

  auto dialog_settings = DialogSettings();
  QTimer upload_timer;
  {
    ConfigurationDialog dialog(nullptr, *dialog_settings, upload_timer, DerivePaths().DataFolder);
    ok = Save(dialog, folder, "screenshot-configuration.png") && ok;
  }
  {
    FieldSelectionDialog dialog(nullptr, *dialog_settings);
    ok = Save(dialog, folder, "screenshot-selection.png") && ok;
  }
  {
    TagNamesDialog dialog(nullptr, *dialog_settings);
    ok = Save(dialog, folder, "screenshot-tagnames.png") && ok;
  }
  return ok ? 0 : 1;
}

// Saves `area` of the whole screen.
bool SaveScreen(const QRect& area, const QDir& folder, const char* name) {
  QTest::qWait(700);  // let the other programs draw
  const QPixmap screen = QGuiApplication::primaryScreen()->grabWindow(0);
  const QString path = folder.filePath(QString::fromLatin1(name));
  if (!screen.copy(area.intersected(screen.rect())).save(path, "PNG")) {
    std::fprintf(stderr, "screenshots: cannot write %s\n", qPrintable(path));
    return false;
  }
  std::printf("wrote %s\n", qPrintable(path));
  return true;
}

int RunDesktop(const QDir& folder) {
  if (QGuiApplication::platformName() != QLatin1String("xcb") || !QSystemTrayIcon::isSystemTrayAvailable()) {
    QTest::qWait(2000);  // the tray host may still be starting
    if (!QSystemTrayIcon::isSystemTrayAvailable()) {
      std::fprintf(stderr, "screenshots: --desktop needs an X server with a system tray\n");
      return 1;
    }
  }
  testing::TempDir root;
  const std::string app_data = root / "config";
  MakeDataFolder(app_data, 40);

  SessionLog log;
  auto settings = std::make_unique<SettingsBlock>();
  Uploader uploader(log);
  bool ok = true;
  {
    MainWindow window(*settings, log, uploader);
    if (window.Start(app_data, root.str()) != MainWindow::StartResult::kStarted) return 1;
    window.upload_timer().stop();
    window.upload_timer().start(UploadPeriod(settings->UploadInterval));
    // Below the tray's panel at the top edge, on the right of the screen.
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    window.move(screen.right() - window.frameGeometry().width() - 20, 40);
    window.show();
    TrayIcon tray;
    DesktopNotifier notifier(&tray.icon());
    tray.Follow(window);
    QObject::connect(&window, &MainWindow::uploadNotice, &notifier, &DesktopNotifier::Notify);
    tray.icon().show();
    if (!QTest::qWaitFor([] { return !testing::ReadTrayDesktop().icons.empty(); }, 10000)) return 1;

    // A timed upload that works, to an FTP server on this computer; then one
    // that fails: the server is gone.
    testing::FtpServer server;
    settings->LocalOnly = kSwitchOff;
    SetSlotText(settings->FtpServer, server.address());
    SetSlotText(settings->FtpUserName, u"shop");
    SetSlotText(settings->FtpPassword, u"s3cret pass");
    const auto pass_ended = [&] {
      return window.upload_status().activity() != UploadStatus::Activity::kUploading;
    };
    window.OnUploadTimer();
    if (!QTest::qWaitFor(pass_ended, 30000)) return 1;
    SetSlotText(settings->FtpServer, u"127.0.0.1:1");
    window.OnUploadTimer();
    if (!QTest::qWaitFor(pass_ended, 60000)) return 1;

    const testing::TrayDesktop desktop = testing::ReadTrayDesktop();
    if (!desktop.panel || desktop.icons.empty()) return 1;
    const QRect* panel = &*desktop.panel;
    const QRect icon = desktop.icons.front();
    // The notification stands below the tray, in the top right corner.
    ok = SaveScreen(QRect(screen.right() - 440, 0, 441, 190), folder, "screenshot-notification.png") && ok;

    QProcess::execute(QStringLiteral("dunstctl"), {QStringLiteral("close-all")});
    // The pointer rests on the icon: its tooltip.
    const QPoint on_icon = icon.center();
    QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QString::number(on_icon.x()),
                                                  QString::number(on_icon.y())});
    QTest::qWait(1500);
    ok = SaveScreen(QRect(screen.right() - 440, 0, 441, 150), folder, "screenshot-tray-tooltip.png") && ok;
    QProcess::execute(QStringLiteral("xdotool"),
                      {QStringLiteral("mousemove"), QStringLiteral("10"), QStringLiteral("300")});
    tray.menu().popup(QPoint(icon.right() - tray.menu().sizeHint().width(), panel->bottom() + 1));
    if (!QTest::qWaitForWindowExposed(&tray.menu())) return 1;
    const QRect menu = tray.menu().geometry();
    const QRect around(QPoint(menu.left() - 160, panel->top()), QPoint(panel->right(), menu.bottom() + 12));
    ok = SaveScreen(around, folder, "screenshot-tray.png") && ok;
    tray.menu().hide();
  }
  uploader.Shutdown(std::chrono::seconds(1));
  return ok ? 0 : 1;
}

}  // namespace
}  // namespace ravelin

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  const bool desktop = argc == 3 && std::string(argv[1]) == "--desktop";
  if (argc != 2 && !desktop) {
    std::fprintf(stderr, "usage: %s [--desktop] OUTPUT_FOLDER\n", argv[0]);
    return 2;
  }
  const QDir folder(QString::fromLocal8Bit(argv[argc - 1]));
  if (!folder.exists() && !QDir().mkpath(folder.path())) {
    std::fprintf(stderr, "screenshots: cannot create %s\n", argv[argc - 1]);
    return 1;
  }
  return desktop ? ravelin::RunDesktop(folder) : ravelin::Run(folder);
}

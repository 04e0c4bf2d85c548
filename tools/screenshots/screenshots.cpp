// Saves pictures of the real windows into the folder given as the argument:
// screenshot-main.png (the main window after a pass), screenshot-about.png and
// the three settings dialogs (screenshot-configuration.png,
// screenshot-selection.png, screenshot-tagnames.png). The window works on a
// temporary data folder with a small inventory in local-only mode, so its log
// shows what a shop owner sees after a manual upload. Runs on any Qt platform,
// the offscreen one included.
#include <QApplication>
#include <QDir>
#include <QTest>
#include <QTimer>
#include <cstdio>
#include <memory>

#include "core/app/paths.h"
#include "core/log/session_log.h"
#include "core/settings/settings_block.h"
#include "core/upload/uploader.h"
#include "support/record_builder.h"
#include "support/temp_dir.h"
#include "ui/app/command_ids.h"
#include "ui/app/main_window.h"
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

}  // namespace
}  // namespace ravelin

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUTPUT_FOLDER\n", argv[0]);
    return 2;
  }
  const QDir folder(QString::fromLocal8Bit(argv[1]));
  if (!folder.exists() && !QDir().mkpath(folder.path())) {
    std::fprintf(stderr, "screenshots: cannot create %s\n", argv[1]);
    return 1;
  }
  return ravelin::Run(folder);
}

// Saves pictures of the real main window and the About dialog into the
// folder given as the argument: screenshot-main.png and screenshot-about.png.
// The window works on a temporary data folder with a small generated
// inventory in local-only mode and has run one pass, so its log shows what a
// shop owner sees after a manual upload.
#include <QApplication>
#include <QTest>
#include <cstdio>
#include <memory>

#include "core/log/session_log.h"
#include "core/settings/settings_block.h"
#include "core/upload/uploader.h"
#include "ui/app/command_ids.h"
#include "ui/app/main_window.h"
#include "ui/settings/about_dialog.h"
#include "ui_test_support.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUTPUT_FOLDER\n", argv[0]);
    return 2;
  }
  const QString out = QString::fromLocal8Bit(argv[1]);
  using namespace ravelin;

  testing::DataFolderFixture data;
  data.WriteInventory(40);
  data.WriteSettings([](SettingsBlock& b) {
    b.UploadInterval = 3;
    b.LocalOnly = kSwitchOn;
    b.HelpShown = kSwitchOn;
  });

  SessionLog log;
  auto settings = std::make_unique<SettingsBlock>();
  Uploader uploader(log);
  bool ok = true;
  {
    MainWindow window(*settings, log, uploader);
    if (window.Start(data.app_data(), data.working()) != MainWindow::StartResult::kStarted) {
      std::fprintf(stderr, "the window refused to start\n");
      return 1;
    }
    window.upload_timer().stop();
    window.show();
    if (!QTest::qWaitForWindowExposed(&window)) return 1;
    window.Command(kCmdManualUpload);
    QTest::qWait(50);  // let the queued repaint of the log run
    ok = window.grab().save(out + "/screenshot-main.png") && ok;

    AboutDialog about(&window);
    about.show();
    if (!QTest::qWaitForWindowExposed(&about)) return 1;
    ok = about.grab().save(out + "/screenshot-about.png") && ok;
  }
  uploader.Shutdown(std::chrono::seconds(1));
  return ok ? 0 : 1;
}

#include "ui/app/program.h"

#include <QApplication>
#include <QMessageBox>
#include <chrono>
#include <filesystem>
#include <memory>
#include <system_error>

#include "core/app/paths.h"
#include "core/log/session_log.h"
#include "core/settings/settings_block.h"
#include "core/upload/uploader.h"
#include "ui/app/desktop_notifier.h"
#include "ui/app/instance_guard.h"
#include "ui/app/main_window.h"
#include "ui/app/termination_signals.h"
#include "ui/app/tray_icon.h"
#include "ui/resources/image_resources.h"

namespace ravelin {
namespace {

// How long a transfer still running at exit may take to end cleanly.
constexpr std::chrono::seconds kExitGrace{3};
// How long a later start waits for the running copy to answer.
constexpr int kRaiseTimeoutMs = 3000;

void ShowRefusal() {
  QMessageBox box(QMessageBox::NoIcon, QStringLiteral("Problem"),
                  QStringLiteral("Unable to locate Tillbook data folder, Tillbook must be installed."),
                  QMessageBox::Ok);
  box.exec();
}

}  // namespace

ProgramSetup DefaultProgramSetup() {
  std::error_code ec;
  const std::filesystem::path cwd = std::filesystem::current_path(ec);
  return {platform::UserConfigFolder(), ec ? std::string() : cwd.string()};
}

int RunProgram(const ProgramSetup& setup) {
  InstanceGuard guard(QString::fromStdString(DerivePaths(setup.app_data_folder).DataFolder));
  if (!guard.Acquire()) {
    guard.AskRunningCopyToRaise(kRaiseTimeoutMs);
    return 0;
  }
  QApplication::setWindowIcon(LoadProgramIcon());

  SessionLog log;
  auto settings = std::make_unique<SettingsBlock>();  // all bytes zero until loaded
  Uploader uploader(log);
  MainWindow window(*settings, log, uploader);
  if (window.Start(setup.app_data_folder, setup.working_folder) == MainWindow::StartResult::kRefused) {
    // The settings were never loaded: the user's settings file stays as it is.
    ShowRefusal();
    return 0;
  }
  QObject::connect(&guard, &InstanceGuard::raiseRequested, &window, &MainWindow::BringToFront);

  // The tray and the desktop's notifications, where the desktop has them. The
  // tray's Exit is the window's Exit: the settings are saved below.
  TrayIcon tray;
  DesktopNotifier notifier(&tray.icon());
  tray.Follow(window);
  QObject::connect(&window, &MainWindow::uploadNotice, &notifier, &DesktopNotifier::Notify);
  tray.icon().show();

  QObject::connect(&window, &MainWindow::closed, qApp, &QCoreApplication::quit, Qt::QueuedConnection);
  QuitOnTerminationSignals();
  window.show();
  const int code = QApplication::exec();

  SaveSettings(*settings, window.paths().SettingsPath);
  uploader.Shutdown(kExitGrace);
  return code;
}

}  // namespace ravelin

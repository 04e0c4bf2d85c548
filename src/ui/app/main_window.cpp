#include "ui/app/main_window.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QMenuBar>
#include <QResizeEvent>
#include <QScreen>

#include "core/app/data_folder_checks.h"
#include "core/app/start_banner.h"
#include "core/log/session_log.h"
#include "core/settings/settings_block.h"
#include "core/upload/upload_run.h"
#include "ui/app/command_ids.h"
#include "ui/app/help_launcher.h"
#include "ui/app/main_menu.h"
#include "ui/app/picture_button.h"
#include "ui/log/log_view.h"
#include "ui/resources/image_resources.h"
#include "ui/settings/about_dialog.h"
#include "ui/settings/configuration_dialog.h"
#include "ui/settings/dialog_controls.h"
#include "ui/settings/field_selection_dialog.h"
#include "ui/settings/tag_names_dialog.h"

namespace ravelin {
namespace {

constexpr int kWindowWidth = 800;
constexpr int kWindowHeight = 600;

// The buttons in creation order, with their faces and their top edges.
struct ButtonPlace {
  int command_id;
  const char* text;
  int face;
  int top;
};
constexpr ButtonPlace kButtons[] = {
    {kCmdConfigurationButton, "0", kImageConfiguration, 332},
    {kCmdManualUpload, "1", kImageManualUpload, 32},
    {kCmdFieldSelection, "2", kImageFieldSelection, 132},
    {kCmdTagNames, "3", kImageTagNames, 232},
};

}  // namespace

MainWindow::MainWindow(SettingsBlock& settings, SessionLog& log, Uploader& uploader, QWidget* parent)
    : QMainWindow(parent), settings_(settings), log_(log), uploader_(uploader) {
  for (const ButtonPlace& b : kButtons) faces_[b.command_id] = LoadImageResource(b.face);
  pressed_face_ = LoadImageResource(kImagePressed);
  logo_ = LoadImageResource(kImageLogo);

  setWindowTitle(QStringLiteral("Ravelin"));
  setWindowIcon(LoadProgramIcon());

  client_ = new QWidget(this);
  client_->setObjectName(QStringLiteral("client"));
  client_->setBackgroundRole(QPalette::Base);
  client_->setAutoFillBackground(true);
  setCentralWidget(client_);

  log_view_ = new LogView(log_, logo_, client_);
  for (const ButtonPlace& b : kButtons) {
    auto* button =
        new PictureButton(QString::fromLatin1(b.text), faces_[b.command_id], pressed_face_, client_);
    button->setGeometry(100, 180, kButtonSide, kButtonSide);  // the first layout places it
    const int id = b.command_id;
    connect(button, &QAbstractButton::clicked, this, [this, id] { Command(id); });
    buttons_[b.command_id] = button;
  }
  client_->installEventFilter(this);

  const CommandRouter route = [this](int id) { Command(id); };
  BuildMainMenu(menuBar(), route);
  InstallAccelerators(this, route);

  upload_timer_.setTimerType(Qt::CoarseTimer);
  connect(&upload_timer_, &QTimer::timeout, this, &MainWindow::OnUploadTimer);

  resize(kWindowWidth, kWindowHeight);
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect area = screen->availableGeometry();
    move(area.left() + (area.width() - kWindowWidth) / 2, area.top());
  }
}

MainWindow::~MainWindow() = default;

PictureButton* MainWindow::button(int command_id) const {
  const auto it = buttons_.find(command_id);
  return it == buttons_.end() ? nullptr : it->second;
}

MainWindow::StartResult MainWindow::Start(std::string_view app_data_folder,
                                          const std::string& working_folder) {
  paths_ = DerivePaths(app_data_folder);
  if (!FileOpensForReading(paths_.InventoryPath)) return StartResult::kRefused;
  CopySpecimenPageIfMissing(working_folder, paths_.SpecimenPagePath);
  LoadSettings(settings_, paths_.SettingsPath);
  WriteStartBanner(log_, settings_.UploadInterval);
  if (settings_.UploadInterval > 0) upload_timer_.start(UploadPeriod(settings_.UploadInterval));
  if (settings_.HelpShown == 0) {
    // Set first: the help counts as shown whatever the launcher manages.
    settings_.HelpShown = kSwitchOn;
    ShowHelpBook();
  }
  return StartResult::kStarted;
}

void MainWindow::Command(int command_id) {
  switch (command_id) {
    case kCmdAbout:
      RunAboutDialog(this);
      break;
    case kCmdExit:
      close();
      break;
    case kCmdConfigurationButton:
    case kCmdConfiguration:
      ConfigurationCommand();
      break;
    case kCmdManualUpload:
      UploadRun(settings_, paths_, log_, uploader_);
      break;
    case kCmdFieldSelection:
      RunFieldSelectionDialog(this, settings_);
      break;
    case kCmdTagNames:
      RunTagNamesDialog(this, settings_);
      break;
    case kCmdHelp:
      ShowHelpBook();
      break;
    default:
      break;
  }
}

void MainWindow::ConfigurationCommand() {
  if (RunConfigurationDialog(this, settings_, upload_timer_, paths_.DataFolder) == kIdOk)
    WriteIntervalLines(log_, settings_.UploadInterval);
}

void MainWindow::OnUploadTimer() {
  if (settings_.UploadInterval != 0) UploadRun(settings_, paths_, log_, uploader_);
}

void MainWindow::BringToFront() {
  if (isMinimized()) showNormal();
  show();
  raise();
  activateWindow();
}

void MainWindow::LayOut(QSize client_size) {
  log_view_->setGeometry(kLogViewLeft, 0, std::max(0, client_size.width() - kLogViewLeft),
                         client_size.height());
  for (const ButtonPlace& b : kButtons)
    buttons_[b.command_id]->setGeometry(kButtonLeft, b.top, kButtonSide, kButtonSide);
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
  if (watched == client_ && event->type() == QEvent::Resize)
    LayOut(static_cast<QResizeEvent*>(event)->size());
  return QMainWindow::eventFilter(watched, event);
}

void MainWindow::closeEvent(QCloseEvent* event) {
  event->accept();
  emit closed();
}

}  // namespace ravelin

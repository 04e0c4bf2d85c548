#include "ui/app/main_window.h"

#include <QCloseEvent>
#include <QDateTime>
#include <QGuiApplication>
#include <QMenuBar>
#include <QResizeEvent>
#include <QScreen>
#include <filesystem>
#include <system_error>

#include "core/app/data_folder_checks.h"
#include "core/app/start_banner.h"
#include "core/log/session_log.h"
#include "core/settings/settings_block.h"
#include "core/upload/pass_lock.h"
#include "core/upload/upload_run.h"
#include "core/upload/uploader.h"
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
// Where the window's parts sit in its client area.
constexpr int kLogViewLeft = 110;
constexpr int kButtonLeft = 15;
constexpr int kButtonSide = 80;
// How often a transfer under way is asked whether it has ended.
constexpr int kTransferWatchMs = 200;

// The local time `ms_from_now` milliseconds from now.
LocalDateTime LocalTimeIn(qint64 ms_from_now) {
  const QDateTime at = QDateTime::currentDateTime().addMSecs(ms_from_now);
  LocalDateTime t;
  t.year = at.date().year();
  t.month = at.date().month();
  t.day = at.date().day();
  t.weekday = at.date().dayOfWeek() % 7;  // Qt counts Monday 1 .. Sunday 7
  t.hour = at.time().hour();
  t.minute = at.time().minute();
  return t;
}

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
  transfer_watch_.setInterval(kTransferWatchMs);
  connect(&transfer_watch_, &QTimer::timeout, this, &MainWindow::WatchTransfer);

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
      RunPass(false);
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
  if (RunConfigurationDialog(this, settings_, upload_timer_, paths_.DataFolder) == kIdOk) {
    WriteIntervalLines(log_, settings_.UploadInterval);
    emit uploadStatusChanged();  // the next timed pass moved
  }
}

void MainWindow::OnUploadTimer() {
  if (settings_.UploadInterval != 0) RunPass(true);
}

void MainWindow::RunPass(bool timed) {
  status_.PassStarted();
  emit uploadStatusChanged();
  PassEnd end;
  end.timed = timed;
  end.uploaded = settings_.LocalOnly == 0;
  end.ok = UploadRun(settings_, paths_, log_, uploader_);
  if (!end.ok && LastEntryIs(kPassSkippedMessage)) {
    status_.PassSkipped();
    emit uploadStatusChanged();
    return;
  }
  if (end.ok) {
    // What the pass wrote: the export file, made from the working copy.
    std::error_code ec;
    const auto size = std::filesystem::file_size(ExportFilePath(paths_.DataFolder, settings_), ec);
    end.bytes = ec ? 0 : size;
    end.items = LiveItemCount(paths_.WorkingCopyPath).value_or(0);
  }
  if (end.ok && end.uploaded) {
    // The transfer runs on the uploader's thread; its end is watched for.
    awaited_ = end;
    transfer_watch_.start();
    return;
  }
  end.at = CurrentLocalDateTime();
  EndPass(end);
}

bool MainWindow::LastEntryIs(std::u16string_view message) const {
  // An entry is its time-stamp line, the message and a blank line.
  const int count = log_.LineCount();
  bool found = false;
  log_.VisitLines(count - 2, count - 1, [&](int, std::u16string_view line) { found = line == message; });
  return found;
}

void MainWindow::WatchTransfer() {
  if (!awaited_ || !uploader_.WaitIdle(std::chrono::milliseconds(0))) return;
  transfer_watch_.stop();
  PassEnd end = *awaited_;
  awaited_.reset();
  end.ok = uploader_.LastTransferSucceeded();
  end.at = CurrentLocalDateTime();
  EndPass(end);
}

void MainWindow::EndPass(PassEnd end) {
  const UploadStatus::Notice notice = status_.PassEnded(end);
  emit uploadStatusChanged();
  if (notice == UploadStatus::Notice::kNone) return;
  const NoticeText text = status_.Text(notice);
  emit uploadNotice(QString::fromStdU16String(text.summary), QString::fromStdU16String(text.body));
}

QString MainWindow::UploadSummary() const {
  std::optional<LocalDateTime> next;
  if (settings_.UploadInterval > 0 && upload_timer_.isActive())
    next = LocalTimeIn(upload_timer_.remainingTime());
  return QString::fromStdU16String(status_.Summary(next));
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

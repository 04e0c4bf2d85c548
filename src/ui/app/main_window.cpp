/*
 * Builds the window's buttons, menu and accelerators, all of which send their command id to
 * Command(). Start() then loads the data folder's paths, settings and pass state and starts two
 * coarse timers: one polls the pass state file, the other runs timed passes. The uploader reports
 * the start and end of each pass through a shared relay; those reports reach OnPassEvent() on the
 * window thread, which feeds UploadStatus and emits the status and notice signals. The event
 * filter on the client widget runs LayOut() each time the client is resized.
 */
#include "ui/app/main_window.h"

#include <QCloseEvent>
#include <QDateTime>
#include <QGuiApplication>
#include <QMenuBar>
#include <QMessageBox>
#include <QResizeEvent>
#include <QScreen>
#include <QThread>
#include <mutex>

#include "core/app/data_folder_checks.h"
#include "core/app/help_failure.h"
#include "core/app/start_banner.h"
#include "core/log/session_log.h"
#include "core/settings/settings_block.h"
#include "core/upload/pass_state.h"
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
#include "ui/settings/connection_dialog.h"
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
// A moment, in seconds since 1970-01-01 UTC, as the session log writes the
// local time.
std::u16string LocalTimeText(std::int64_t seconds) {
  const QDateTime at = QDateTime::fromSecsSinceEpoch(seconds);
  LocalDateTime t;
  t.year = at.date().year();
  t.month = at.date().month();
  t.day = at.date().day();
  // The modulo maps Sunday's 7 to 0 and leaves Monday to Saturday at 1 to 6.
  t.weekday = at.date().dayOfWeek() % 7;  // Qt counts Monday 1 .. Sunday 7
  t.hour = at.time().hour();
  t.minute = at.time().minute();
  return FormatTimestamp(t);
}

// The buttons in creation order, with their faces and their top edges.
struct ButtonPlace {
  int command_id;
  const char* text;
  int face;
  int top;
};
// Creation order is not screen order: the configuration button is made first but sits lowest. Tops
// of 32, 132, 232 and 332 with an 80-pixel side leave a 20-pixel gap between buttons.
constexpr ButtonPlace kButtons[] = {
    {kCmdConfigurationButton, "0", kImageConfiguration, 332},
    {kCmdManualUpload, "1", kImageManualUpload, 32},
    {kCmdFieldSelection, "2", kImageFieldSelection, 132},
    {kCmdTagNames, "3", kImageTagNames, 232},
};

}  // namespace

MainWindow::MainWindow(SettingsBlock& settings, SessionLog& log, Uploader& uploader, QWidget* parent)
    : QMainWindow(parent), settings_(settings), log_(log), uploader_(uploader) {
  // The faces must be loaded before the buttons are made, because each button takes its face from
  // faces_ by value.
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
  // LayOut() runs only through this filter, so until the client's first resize every button keeps
  // the placeholder geometry.
  client_->installEventFilter(this);

  // One router serves the menu and the accelerators; the buttons call Command() directly, so every
  // path ends in the same switch.
  const CommandRouter route = [this](int id) { Command(id); };
  BuildMainMenu(menuBar(), route);
  InstallAccelerators(this, route);

  upload_timer_.setTimerType(Qt::CoarseTimer);
  connect(&upload_timer_, &QTimer::timeout, this, &MainWindow::OnUploadTimer);
  state_timer_.setTimerType(Qt::CoarseTimer);
  connect(&state_timer_, &QTimer::timeout, this, &MainWindow::FollowPassState);

  // The passes report their starts and ends from the thread that runs them:
  // this one, or the uploader's for the end of an upload, whose reports are
  // queued here. Once the window is gone none is queued any more.
  pass_relay_->window = this;
  // The listener holds its own reference to the relay, so the relay stays valid after the window
  // is gone, for as long as the uploader keeps the listener.
  uploader_.SetPassListener([relay = pass_relay_](PassEvent event, const PassState& state) {
    MainWindow* window = nullptr;
    {
      std::lock_guard lock(relay->mutex);
      window = relay->window;
      if (window == nullptr) return;
      // A report from another thread is posted while the mutex is held, so the destructor cannot
      // clear the pointer between the check and the post. The state is copied into the queued
      // call, with the window as its context.
      if (QThread::currentThread() != window->thread()) {
        QMetaObject::invokeMethod(
            window, [window, event, state] { window->OnPassEvent(event, state); }, Qt::QueuedConnection);
        return;
      }
    }
    // A report made on the window thread runs after the lock is released, so OnPassEvent() never
    // runs while the mutex is held.
    window->OnPassEvent(event, state);  // on the window thread, where the window lives
  });

  resize(kWindowWidth, kWindowHeight);
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect area = screen->availableGeometry();
    // The window is centred across the available area and pinned to its top. For example, a
    // 1920-wide area at left 0 gives x = (1920 − 800) / 2 = 560.
    move(area.left() + (area.width() - kWindowWidth) / 2, area.top());
  }
}

MainWindow::~MainWindow() {
  {
    // The pointer is cleared under the mutex before the listener is removed, so a report already
    // inside the listener finds either the live window or nullptr.
    std::lock_guard lock(pass_relay_->mutex);
    pass_relay_->window = nullptr;
  }
  uploader_.SetPassListener(nullptr);
}

PictureButton* MainWindow::button(int command_id) const {
  const auto it = buttons_.find(command_id);
  return it == buttons_.end() ? nullptr : it->second;
}

MainWindow::StartResult MainWindow::Start(std::string_view app_data_folder,
                                          const std::string& working_folder) {
  // The paths are derived first; a refusal happens before the settings, pass state or log are
  // touched.
  paths_ = DerivePaths(app_data_folder);
  if (!FileOpensForReading(paths_.InventoryPath)) return StartResult::kRefused;
  CopySpecimenPageIfMissing(working_folder, paths_.SpecimenPagePath);
  LoadSettings(settings_, paths_.SettingsPath);
  // The status is seeded from the state file before polling starts, so the first poll compares
  // against what was on disk at start.
  status_ = UploadStatus(LoadPassState(paths_.StatePath));
  state_timer_.start(kPassStatePollPeriod);
  WriteStartBanner(log_, settings_.UploadInterval);
  // An interval of 0 means manual uploads only, so no upload timer is started.
  if (settings_.UploadInterval > 0) upload_timer_.start(UploadPeriod(settings_.UploadInterval));
  if (settings_.HelpShown == 0) {
    // Set first: the help counts as shown whatever the launcher manages.
    settings_.HelpShown = kSwitchOn;
    OpenHelpBook(true);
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
    // The strip button and the menu entry have separate ids but run the same command.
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
    case kCmdConnection:
      RunConnectionDialog(this, settings_, paths_);
      break;
    case kCmdHelp:
      OpenHelpBook(false);
      break;
    default:
      break;
  }
}

void MainWindow::OpenHelpBook(bool first_start) {
  // ShowHelpBook() returns nullptr when no start page was found; only then is the list of places
  // it looked for built.
  if (ShowHelpBook() != nullptr) return;
  const std::u16string where = HelpBookPages().join(QLatin1Char('\n')).toStdU16String();
  // Only the automatic first-start attempt is written to the session log; a failed Help command
  // shows just the box.
  if (first_start) LogHelpFailure(log_, where);
  // Not modal: the window goes on working, and a start is not held up.
  auto* box = new QMessageBox(
      QMessageBox::Information, QString::fromStdU16String(std::u16string(kHelpFailureCaption)),
      QString::fromStdU16String(HelpFailureText(HelpFailure::kMissing, where)), QMessageBox::Ok, this);
  box->setObjectName(QStringLiteral("ravelinHelpFailure"));
  // The box is parented to the window and deletes itself when closed, so repeated failures do not
  // pile up objects.
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->setWindowModality(Qt::NonModal);
  box->show();
}

void MainWindow::ConfigurationCommand() {
  // The dialog is handed the upload timer. Only on OK is the new interval logged and listeners
  // told.
  if (RunConfigurationDialog(this, settings_, upload_timer_, paths_.DataFolder) == kIdOk) {
    WriteIntervalLines(log_, settings_.UploadInterval);
    emit uploadStatusChanged();  // the next timed pass moved
  }
}

void MainWindow::OnUploadTimer() {
  // This check stops a pass if a tick arrives after the interval has been set to manual.
  if (settings_.UploadInterval != 0) RunPass(true);
}

void MainWindow::RunPass(bool timed) {
  // OnPassEvent() reads this flag when the start report arrives, so it must be set before
  // UploadRun().
  pass_timed_ = timed;
  // A timed pass runs while nobody watches: it holds back a list that shrank
  // a lot. "Manual upload" publishes what the owner has.
  PassOptions options;
  options.shrink_guard = timed;
  UploadRun(settings_, paths_, log_, uploader_, options);
}

void MainWindow::FollowPassState() {
  // The status signal is emitted only when Follow() reports a change, not on every poll.
  if (status_.Follow(LoadPassState(paths_.StatePath))) emit uploadStatusChanged();
}

void MainWindow::OnPassEvent(PassEvent event, const PassState& state) {
  if (event == PassEvent::kStarted) {
    status_.PassStarted(pass_timed_);
    emit uploadStatusChanged();
    return;
  }
  // The end of a pass always signals a status change; a desktop notice is sent only when
  // PassEnded() returns something other than kNone.
  const UploadStatus::Notice notice = status_.PassEnded(state);
  emit uploadStatusChanged();
  if (notice == UploadStatus::Notice::kNone) return;
  const NoticeText text = status_.Text(notice, LocalTimeText);
  emit uploadNotice(QString::fromStdU16String(text.summary), QString::fromStdU16String(text.body));
}

QString MainWindow::UploadSummary() const {
  std::optional<std::int64_t> next;
  // The next time is left empty for manual uploads or a stopped timer. The remaining milliseconds
  // are truncated to whole seconds, so 90500 ms left gives now + 90.
  if (settings_.UploadInterval > 0 && upload_timer_.isActive())
    next = QDateTime::currentSecsSinceEpoch() + upload_timer_.remainingTime() / 1000;
  return QString::fromStdU16String(status_.Summary(next, LocalTimeText));
}

void MainWindow::BringToFront() {
  // showNormal() restores a minimised window first; raise() and activateWindow() then bring it
  // above the others.
  if (isMinimized()) showNormal();
  show();
  raise();
  activateWindow();
}

void MainWindow::LayOut(QSize client_size) {
  // The log view fills the client from x = 110 to the right edge, so an 800-wide client gives it
  // 690 pixels. The width is clamped at 0 for narrow clients.
  log_view_->setGeometry(kLogViewLeft, 0, std::max(0, client_size.width() - kLogViewLeft),
                         client_size.height());
  // The constructor has put every id in kButtons into buttons_, so operator[] here never inserts a
  // null entry.
  for (const ButtonPlace& b : kButtons)
    buttons_[b.command_id]->setGeometry(kButtonLeft, b.top, kButtonSide, kButtonSide);
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
  // Only resizes of the client are acted on; every event still goes on to the base class.
  if (watched == client_ && event->type() == QEvent::Resize)
    LayOut(static_cast<QResizeEvent*>(event)->size());
  return QMainWindow::eventFilter(watched, event);
}

void MainWindow::closeEvent(QCloseEvent* event) {
  // The close is always accepted. RunProgram() turns closed() into a queued quit of the event
  // loop.
  event->accept();
  emit closed();
}

}  // namespace ravelin

#pragma once
// The main window: the log view on the right, the four picture buttons in
// the strip on the left, the menu, the accelerators and the upload timer.
// Every command the user gives reaches Command() by its numeric id.
#include <QMainWindow>
#include <QPixmap>
#include <QTimer>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "core/app/paths.h"
#include "core/upload/upload_status.h"

namespace ravelin {

class LogView;
class PictureButton;
class SessionLog;
class Uploader;
struct SettingsBlock;

class MainWindow : public QMainWindow {
  Q_OBJECT

 public:
  // The window works on the program's settings, log and uploader, which
  // outlive it. Creates the log view, then the buttons 110, 111, 113, 32774.
  MainWindow(SettingsBlock& settings, SessionLog& log, Uploader& uploader, QWidget* parent = nullptr);
  ~MainWindow() override;

  enum class StartResult { kStarted, kRefused };

  // The data steps of the start: derives the paths under `app_data_folder`;
  // refuses when the inventory file is missing (touching nothing); otherwise
  // copies the specimen page from `working_folder` when the data folder has
  // none, loads the settings, writes the start banner, starts the upload
  // timer and, on the first run, opens the help (or says why it cannot).
  StartResult Start(std::string_view app_data_folder, const std::string& working_folder);

  // Carries out one command; an unknown id does nothing.
  void Command(int command_id);
  // One tick of the upload timer: a pass unless the interval is "Manual".
  void OnUploadTimer();
  // Reads the data folder's pass state file and shows what passes of other
  // programs (ravelin-pass) recorded there; the window does this every few
  // seconds while it runs.
  void FollowPassState();

  // The uploads at a glance (the tray): the state of the passes this window
  // ran, and its text with the time of the next timed pass.
  const UploadStatus& upload_status() const { return status_; }
  QString UploadSummary() const;
  // Brings the window forward, as when the user starts the program again.
  void BringToFront();

  const Paths& paths() const { return paths_; }
  SessionLog& log() const { return log_; }
  SettingsBlock& settings() const { return settings_; }
  QTimer& upload_timer() { return upload_timer_; }
  LogView* log_view() const { return log_view_; }
  PictureButton* button(int command_id) const;
  QWidget* client() const { return client_; }

 signals:
  // The window was closed (Exit or the close box): the program ends.
  void closed();
  // A pass began or ended, or the upload timer was set anew.
  void uploadStatusChanged();
  // A desktop notification is due: timed passes started failing, or work
  // again.
  void uploadNotice(const QString& summary, const QString& body);

 protected:
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void LayOut(QSize client_size);
  void ConfigurationCommand();
  // Shows the help book; when there is none, says where it was looked for,
  // in a message box and, at the first start, in the session log.
  void OpenHelpBook(bool first_start);
  // Runs one pass; `timed` when the timer started it.
  void RunPass(bool timed);
  // A pass of this window started or ended (on the window thread).
  void OnPassEvent(PassEvent event, const PassState& state);

  // Where the uploader's thread finds the window for its reports; the
  // window leaves it when it goes.
  struct PassRelay {
    std::mutex mutex;
    MainWindow* window = nullptr;
  };

  SettingsBlock& settings_;
  SessionLog& log_;
  Uploader& uploader_;
  Paths paths_;
  std::map<int, QPixmap> faces_;
  QPixmap pressed_face_;
  QPixmap logo_;
  QWidget* client_ = nullptr;
  LogView* log_view_ = nullptr;
  std::map<int, PictureButton*> buttons_;
  QTimer upload_timer_;
  QTimer state_timer_;  // FollowPassState()
  UploadStatus status_;
  bool pass_timed_ = false;  // how the latest pass was started
  std::shared_ptr<PassRelay> pass_relay_ = std::make_shared<PassRelay>();
};

}  // namespace ravelin

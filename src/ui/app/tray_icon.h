#pragma once
// The program in the desktop's tray, while the window program runs: a picture
// that shows whether uploads are idle, under way or failing, a tooltip with
// the last successful upload and the next timed one, a click that brings the
// window forward, and a menu with "Manual upload", "Show window" and "Exit".
// Where the desktop has no tray nothing shows, and the window works as ever.
#include <QIcon>
#include <QObject>
#include <QString>
#include <QSystemTrayIcon>

#include "core/upload/upload_status.h"

class QAction;
class QMenu;

namespace ravelin {

class MainWindow;

enum class TrayPicture { kIdle, kUploading, kFailed };

// The picture of an upload state.
TrayPicture TrayPictureOf(UploadStatus::Activity activity);

// The program icon, plain when idle, with an amber badge holding an arrow
// while an upload is under way, with a red badge holding "!" after a failed
// pass.
QIcon TrayPictureIcon(TrayPicture picture);

class TrayIcon : public QObject {
  Q_OBJECT

 public:
  explicit TrayIcon(QObject* parent = nullptr);
  ~TrayIcon() override;

  // Shows the uploads of `window` and carries the menu's commands and the
  // click to it: Manual upload and Exit are the window's own commands, so
  // Exit saves the settings and ends the program as the window's Exit does.
  void Follow(MainWindow& window);

  void SetPicture(TrayPicture picture);
  void SetToolTip(const QString& text);

  TrayPicture picture() const { return picture_; }
  QSystemTrayIcon& icon() { return icon_; }
  QMenu& menu() { return *menu_; }

 signals:
  void manualUploadChosen();
  void showWindowChosen();  // the menu entry, or a click on the icon
  void exitChosen();

 private:
  void OnActivated(QSystemTrayIcon::ActivationReason reason);

  QSystemTrayIcon icon_;
  QMenu* menu_;
  QAction* manual_upload_;
  QAction* exit_;
  TrayPicture picture_ = TrayPicture::kIdle;
};

}  // namespace ravelin

/*
 * Builds the tray icon's pictures from the program icon, badged for the uploading and failed
 * states, and turns its menu and clicks into signals. The constructor makes the menu, whose
 * entries emit manualUploadChosen, showWindowChosen or exitChosen. Follow then ties those signals
 * to a MainWindow's commands and keeps the picture and tooltip in step with the window's
 * uploadStatusChanged. SetPicture renders the icon again only when the picture changes.
 */
#include "ui/app/tray_icon.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QPainter>

#include "artwork/tray_badge.h"
#include "ui/app/command_ids.h"
#include "ui/app/main_window.h"
#include "ui/resources/image_resources.h"

namespace ravelin {
namespace {

// Each picture is rendered at every one of these sides, so the desktop can take the size nearest
// its tray; a kFailed icon holds six badged pixmaps.
constexpr int kPictureSides[] = {16, 22, 24, 32, 48, 64};

}  // namespace

TrayPicture TrayPictureOf(UploadStatus::Activity activity) {
  switch (activity) {
    case UploadStatus::Activity::kUploading:
      return TrayPicture::kUploading;
    case UploadStatus::Activity::kFailed:
      return TrayPicture::kFailed;
    case UploadStatus::Activity::kIdle:
      break;
  }
  // kIdle, and any value the switch does not list, gets the plain picture.
  return TrayPicture::kIdle;
}

QIcon TrayPictureIcon(TrayPicture picture) {
  QIcon icon;
  for (const int side : kPictureSides) {
    QPixmap pixmap = LoadImageResource(kImageProgramIcon, QSize(side, side));
    if (picture != TrayPicture::kIdle) {
      QPainter painter(&pixmap);
      DrawTrayBadge(painter, side,
                    picture == TrayPicture::kFailed ? TrayBadge::kFailed : TrayBadge::kUploading);
    }
    icon.addPixmap(pixmap);
  }
  return icon;
}

TrayIcon::TrayIcon(QObject* parent) : QObject(parent), menu_(new QMenu) {
  manual_upload_ = menu_->addAction(QStringLiteral("Manual upload"));
  QAction* show_window = menu_->addAction(QStringLiteral("Show window"));
  exit_ = menu_->addAction(QStringLiteral("Exit"));
  connect(manual_upload_, &QAction::triggered, this, &TrayIcon::manualUploadChosen);
  connect(show_window, &QAction::triggered, this, &TrayIcon::showWindowChosen);
  connect(exit_, &QAction::triggered, this, &TrayIcon::exitChosen);
  // While a dialog of the window is open, the window takes no commands; nor
  // does the tray, but for bringing it forward: an Exit now would drop what
  // the dialog holds unsaved.
  connect(menu_, &QMenu::aboutToShow, this, [this] {
    // This is checked on each opening of the menu, so the entries follow a dialog opened or closed
    // since the menu last showed.
    const bool free = QApplication::activeModalWidget() == nullptr;
    manual_upload_->setEnabled(free);
    exit_->setEnabled(free);
  });

  icon_.setContextMenu(menu_);
  icon_.setIcon(TrayPictureIcon(picture_));
  icon_.setToolTip(QStringLiteral("Ravelin"));
  connect(&icon_, &QSystemTrayIcon::activated, this, &TrayIcon::OnActivated);
}

// The menu was made without a parent, and the tray icon does not take ownership of it, so it is
// deleted here after the icon is hidden.
TrayIcon::~TrayIcon() {
  icon_.hide();
  delete menu_;
}

void TrayIcon::Follow(MainWindow& window) {
  const auto show_status = [this, &window] {
    SetPicture(TrayPictureOf(window.upload_status().activity()));
    SetToolTip(window.UploadSummary());
  };
  // Run once at the start so the icon shows the current state before any change signal arrives.
  show_status();
  connect(&window, &MainWindow::uploadStatusChanged, this, show_status);
  connect(this, &TrayIcon::manualUploadChosen, &window, [&window] { window.Command(kCmdManualUpload); });
  connect(this, &TrayIcon::showWindowChosen, &window, &MainWindow::BringToFront);
  connect(this, &TrayIcon::exitChosen, &window, [&window] { window.Command(kCmdExit); });
}

void TrayIcon::SetPicture(TrayPicture picture) {
  // Skipping an unchanged picture avoids rendering all six sizes again on every status signal.
  if (picture == picture_) return;
  picture_ = picture;
  icon_.setIcon(TrayPictureIcon(picture));
}

void TrayIcon::SetToolTip(const QString& text) { icon_.setToolTip(text); }

void TrayIcon::OnActivated(QSystemTrayIcon::ActivationReason reason) {
  // Other reasons, such as the context-menu click, emit nothing here.
  if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick) emit showWindowChosen();
}

}  // namespace ravelin

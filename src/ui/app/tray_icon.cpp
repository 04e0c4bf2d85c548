#include "ui/app/tray_icon.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>

#include "ui/app/command_ids.h"
#include "ui/app/main_window.h"
#include "ui/resources/image_resources.h"

namespace ravelin {
namespace {

constexpr int kPictureSides[] = {16, 22, 24, 32, 48, 64};

// The badge in the lower right corner, on a white ring so that it stands out
// from the icon below it.
void DrawBadge(QPainter& painter, int side, TrayPicture picture) {
  const qreal diameter = side * 0.6;
  const QRectF circle(side - diameter, side - diameter, diameter, diameter);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(Qt::white, std::max(1.0, side / 24.0)));
  painter.setBrush(picture == TrayPicture::kFailed ? QColor(0xd0, 0x20, 0x20) : QColor(0xf0, 0x9a, 0x10));
  painter.drawEllipse(circle.adjusted(0.5, 0.5, -0.5, -0.5));

  painter.setPen(Qt::NoPen);
  painter.setBrush(Qt::white);
  const QPointF c = circle.center();
  const qreal u = diameter / 10;  // a tenth of the badge
  if (picture == TrayPicture::kFailed) {
    painter.drawRect(QRectF(c.x() - u * 0.9, c.y() - u * 3.6, u * 1.8, u * 4.4));  // "!"
    painter.drawEllipse(QRectF(c.x() - u, c.y() + u * 1.6, u * 2, u * 2));
  } else {
    QPainterPath arrow;  // an upward arrow
    arrow.moveTo(c.x(), c.y() - u * 3.8);
    arrow.lineTo(c.x() + u * 3.2, c.y() - u * 0.4);
    arrow.lineTo(c.x() + u * 1.1, c.y() - u * 0.4);
    arrow.lineTo(c.x() + u * 1.1, c.y() + u * 3.6);
    arrow.lineTo(c.x() - u * 1.1, c.y() + u * 3.6);
    arrow.lineTo(c.x() - u * 1.1, c.y() - u * 0.4);
    arrow.lineTo(c.x() - u * 3.2, c.y() - u * 0.4);
    arrow.closeSubpath();
    painter.drawPath(arrow);
  }
}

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
  return TrayPicture::kIdle;
}

QIcon TrayPictureIcon(TrayPicture picture) {
  QIcon icon;
  for (const int side : kPictureSides) {
    QPixmap pixmap = LoadImageResource(kImageProgramIcon, QSize(side, side));
    if (picture != TrayPicture::kIdle) {
      QPainter painter(&pixmap);
      DrawBadge(painter, side, picture);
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
    const bool free = QApplication::activeModalWidget() == nullptr;
    manual_upload_->setEnabled(free);
    exit_->setEnabled(free);
  });

  icon_.setContextMenu(menu_);
  icon_.setIcon(TrayPictureIcon(picture_));
  icon_.setToolTip(QStringLiteral("Ravelin"));
  connect(&icon_, &QSystemTrayIcon::activated, this, &TrayIcon::OnActivated);
}

TrayIcon::~TrayIcon() {
  icon_.hide();
  delete menu_;
}

void TrayIcon::Follow(MainWindow& window) {
  const auto show_status = [this, &window] {
    SetPicture(TrayPictureOf(window.upload_status().activity()));
    SetToolTip(window.UploadSummary());
  };
  show_status();
  connect(&window, &MainWindow::uploadStatusChanged, this, show_status);
  connect(this, &TrayIcon::manualUploadChosen, &window, [&window] { window.Command(kCmdManualUpload); });
  connect(this, &TrayIcon::showWindowChosen, &window, &MainWindow::BringToFront);
  connect(this, &TrayIcon::exitChosen, &window, [&window] { window.Command(kCmdExit); });
}

void TrayIcon::SetPicture(TrayPicture picture) {
  if (picture == picture_) return;
  picture_ = picture;
  icon_.setIcon(TrayPictureIcon(picture));
}

void TrayIcon::SetToolTip(const QString& text) { icon_.setToolTip(text); }

void TrayIcon::OnActivated(QSystemTrayIcon::ActivationReason reason) {
  if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick) emit showWindowChosen();
}

}  // namespace ravelin

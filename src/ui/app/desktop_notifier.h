#pragma once
// Desktop notifications: a short message from the program that the desktop
// shows for a while, in a corner of the screen, whatever window is in front.
#include <QObject>
#include <QString>

class QSystemTrayIcon;

namespace ravelin {

class DesktopNotifier : public QObject {
  Q_OBJECT

 public:
  // `tray` shows the message where the desktop has no notification service;
  // it may be null.
  explicit DesktopNotifier(QSystemTrayIcon* tray = nullptr, QObject* parent = nullptr)
      : QObject(parent), tray_(tray) {}

  // Shows `summary` with `body`, through the desktop's notification service
  // (org.freedesktop.Notifications on the session bus) when there is one, in
  // place of the previous notification of this program while that is still
  // shown; otherwise as a message of the tray icon. Returns false when
  // neither can show it. The window never waits for the service.
  bool Notify(const QString& summary, const QString& body);

 private:
  QSystemTrayIcon* tray_;
  unsigned last_id_ = 0;  // the service's id of our last notification
};

}  // namespace ravelin

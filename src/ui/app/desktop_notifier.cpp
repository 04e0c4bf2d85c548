#include "ui/app/desktop_notifier.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QStringList>
#include <QSystemTrayIcon>
#include <QVariantMap>

namespace ravelin {
namespace {

constexpr char kService[] = "org.freedesktop.Notifications";
constexpr char kPath[] = "/org/freedesktop/Notifications";
constexpr char kInterface[] = "org.freedesktop.Notifications";
constexpr int kShownForMs = 15000;
constexpr int kReplyTimeoutMs = 5000;

}  // namespace

bool DesktopNotifier::Notify(const QString& summary, const QString& body) {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (bus.isConnected() && bus.interface() != nullptr &&
      bus.interface()->isServiceRegistered(QString::fromLatin1(kService)).value()) {
    QDBusMessage call =
        QDBusMessage::createMethodCall(QString::fromLatin1(kService), QString::fromLatin1(kPath),
                                       QString::fromLatin1(kInterface), QStringLiteral("Notify"));
    call << QStringLiteral("Ravelin") << last_id_ << QStringLiteral("ravelin") << summary << body
         << QStringList() << QVariantMap() << kShownForMs;
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, kReplyTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* done) {
      const QDBusPendingReply<unsigned> reply = *done;
      if (reply.isValid()) last_id_ = reply.value();
      done->deleteLater();
    });
    return true;
  }
  if (tray_ != nullptr && tray_->isVisible() && QSystemTrayIcon::supportsMessages()) {
    tray_->showMessage(summary, body, QSystemTrayIcon::Information, kShownForMs);
    return true;
  }
  return false;
}

}  // namespace ravelin

#include "ui/app/instance_guard.h"

#include <unistd.h>
#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QLocalSocket>
#include <QLoggingCategory>
#include <QStandardPaths>
#include <QThread>

namespace ravelin {
namespace {

Q_LOGGING_CATEGORY(lcInstance, "ravelin.instance", QtWarningMsg)

constexpr char kRaiseMessage[] = "raise\n";

// The user's private runtime folder when there is one, else the temporary
// folder: where the lock file and the socket live.
QString GuardFolder() {
  const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
  return runtime.isEmpty() ? QDir::tempPath() : runtime;
}

}  // namespace

QString InstanceName(const QString& data_folder) {
  const QByteArray hash =
      QCryptographicHash::hash(QDir::cleanPath(data_folder).toUtf8(), QCryptographicHash::Sha256).toHex();
  return QStringLiteral("ravelin-%1-%2").arg(::getuid()).arg(QString::fromLatin1(hash.left(16)));
}

InstanceGuard::InstanceGuard(const QString& data_folder, QObject* parent)
    : QObject(parent),
      name_(QDir(GuardFolder()).filePath(InstanceName(data_folder))),
      lock_(name_ + QStringLiteral(".lock")) {
  // A lock is stale only when the process that took it is gone, never by age.
  lock_.setStaleLockTime(0);
  server_.setSocketOptions(QLocalServer::UserAccessOption);
  connect(&server_, &QLocalServer::newConnection, this, &InstanceGuard::OnNewConnection);
}

InstanceGuard::~InstanceGuard() { server_.close(); }

bool InstanceGuard::Acquire() {
  if (!lock_.tryLock(0)) {
    if (lock_.error() == QLockFile::LockFailedError) return false;
    // No lock file can be made here: run unguarded rather than not at all.
    qCWarning(lcInstance) << "cannot take the lock file; running without the second-start guard";
    return true;
  }
  // The lock is ours, so any socket of that name is a leftover of a copy that
  // ended without cleaning up.
  QLocalServer::removeServer(name_);
  if (!server_.listen(name_))
    qCWarning(lcInstance) << "cannot listen for later starts:" << server_.errorString();
  return true;
}

bool InstanceGuard::AskRunningCopyToRaise(int timeout_ms) {
  // The running copy may hold the lock a moment before it listens.
  const QDeadlineTimer deadline(timeout_ms);
  for (;;) {
    QLocalSocket socket;
    socket.connectToServer(name_);
    if (socket.waitForConnected(static_cast<int>(std::max<qint64>(1, deadline.remainingTime())))) {
      socket.write(kRaiseMessage);
      const bool sent =
          socket.waitForBytesWritten(static_cast<int>(std::max<qint64>(1, deadline.remainingTime())));
      socket.disconnectFromServer();
      if (socket.state() != QLocalSocket::UnconnectedState) socket.waitForDisconnected(100);
      return sent;
    }
    if (deadline.hasExpired()) return false;
    QThread::msleep(50);
  }
}

void InstanceGuard::OnNewConnection() {
  while (QLocalSocket* socket = server_.nextPendingConnection()) {
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
      while (socket->canReadLine()) {
        if (socket->readLine() == kRaiseMessage) {
          qCInfo(lcInstance) << "raising the window for a later start";
          emit raiseRequested();
        }
      }
    });
  }
}

}  // namespace ravelin

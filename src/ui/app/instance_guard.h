#pragma once
// Keeps a second copy of the program from working on the same data folder.
//
// The first copy of a user's program for a data folder holds a lock file and
// listens on a local socket, both named from the user and the data folder. A
// later start finds the lock held, asks the running copy through the socket
// to bring its window forward, and ends without touching any file.
#include <QLocalServer>
#include <QLockFile>
#include <QObject>
#include <QString>

namespace ravelin {

class InstanceGuard : public QObject {
  Q_OBJECT

 public:
  explicit InstanceGuard(const QString& data_folder, QObject* parent = nullptr);
  ~InstanceGuard() override;

  // True when this process may run: it now holds the guard and listens for
  // later starts. False when another copy holds it.
  bool Acquire();

  // Asks the copy that holds the guard to bring its window forward, waiting
  // at most `timeout_ms` for it to answer; true once it was asked.
  bool AskRunningCopyToRaise(int timeout_ms);

  // The full path of the socket.
  const QString& name() const { return name_; }

 signals:
  // A later start asked for the window.
  void raiseRequested();

 private:
  void OnNewConnection();

  QString name_;
  QLockFile lock_;
  QLocalServer server_;
};

// "ravelin-<user id>-<hash of the data folder>": the name of the socket, and
// with ".lock" of the lock file, in the user's runtime folder
// ($XDG_RUNTIME_DIR, else a private folder Qt makes under the temporary one).
QString InstanceName(const QString& data_folder);

}  // namespace ravelin

#include "ui/app/help_launcher.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTextBrowser>
#include <QUrl>
#include <memory>

#ifndef RAVELIN_HELP_INSTALL_DIR
#define RAVELIN_HELP_INSTALL_DIR "/usr/local/share/ravelin/help"
#endif

namespace ravelin {
namespace {

constexpr char kDefaultTopic[] = "index.html";
constexpr char kTopicSeparator[] = "::/";

// The page of the book that `file` names, relative to the book's folder; an
// empty text when `file` does not name our book or names a page outside it.
QString TopicOf(const QString& file) {
  QString name = file;
  QString page = QString::fromLatin1(kDefaultTopic);
  const qsizetype separator = file.indexOf(QLatin1String(kTopicSeparator));
  if (separator >= 0) {
    name = file.left(separator);
    page = file.mid(separator + 3);
  }
  if (name.compare(QLatin1String(kHelpBookName), Qt::CaseInsensitive) != 0) return {};
  const QString clean = QDir::cleanPath(page);
  if (clean.isEmpty() || clean == QLatin1String(".") || clean.startsWith(QLatin1String("..")) ||
      QDir::isAbsolutePath(clean))
    return {};
  return clean;
}

}  // namespace

HelpLauncher::HelpLauncher(QStringList book_folders) : book_folders_(std::move(book_folders)) {}

QWidget* HelpLauncher::window() const { return viewer_.data(); }

QString HelpLauncher::FindBook() const {
  for (const QString& folder : book_folders_) {
    if (folder.isEmpty()) continue;
    if (QFileInfo(QDir(folder).filePath(QLatin1String(kDefaultTopic))).isFile())
      return QDir(folder).absolutePath();
  }
  return {};
}

QWidget* HelpLauncher::Show(QWidget*, const QString& file, unsigned command, quintptr) {
  if (failed_) return nullptr;
  if (book_.isEmpty()) {
    book_ = FindBook();
    if (book_.isEmpty()) {
      failed_ = true;
      return nullptr;
    }
  }
  if (command != kHelpDisplayTopic) return nullptr;
  const QString topic = TopicOf(file);
  if (topic.isEmpty()) return nullptr;
  const QString page = QDir(book_).filePath(topic);
  if (!QFileInfo(page).isFile()) return nullptr;

  if (viewer_.isNull()) {
    // A top-level window of its own that outlives any caller; the
    // application deletes it when it ends.
    auto* viewer = new QTextBrowser;
    viewer->setObjectName(QStringLiteral("ravelinHelp"));
    viewer->setWindowTitle(QStringLiteral("Ravelin Help"));
    viewer->setAttribute(Qt::WA_QuitOnClose, false);
    viewer->setOpenExternalLinks(true);
    viewer->setSearchPaths({book_});
    viewer->resize(720, 540);
    viewer_ = viewer;
  }
  viewer_->setSource(QUrl::fromLocalFile(page));
  viewer_->show();
  viewer_->raise();
  viewer_->activateWindow();
  return viewer_.data();
}

QStringList DefaultHelpBookFolders() {
  QStringList folders;
  if (QCoreApplication::instance() != nullptr)
    folders << QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("help"));
  folders << QStringLiteral(RAVELIN_HELP_INSTALL_DIR);
  return folders;
}

namespace {

std::unique_ptr<HelpLauncher>& ProcessLauncher() {
  static std::unique_ptr<HelpLauncher> launcher;
  return launcher;
}

}  // namespace

QWidget* ShowHelp(QWidget* owner, const QString& file, unsigned command, quintptr data) {
  auto& launcher = ProcessLauncher();
  if (!launcher) launcher = std::make_unique<HelpLauncher>(DefaultHelpBookFolders());
  return launcher->Show(owner, file, command, data);
}

void SetHelpBookFolders(QStringList book_folders) {
  auto& launcher = ProcessLauncher();
  if (launcher && launcher->window() != nullptr) delete launcher->window();
  launcher = std::make_unique<HelpLauncher>(std::move(book_folders));
}

}  // namespace ravelin

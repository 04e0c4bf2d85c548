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
#ifndef RAVELIN_HELP_FROM_BIN_DIR
#define RAVELIN_HELP_FROM_BIN_DIR "../share/ravelin/help"
#endif

namespace ravelin {
namespace {

constexpr char kStartPage[] = "index.html";

std::unique_ptr<HelpLauncher>& ProcessLauncher() {
  static std::unique_ptr<HelpLauncher> launcher;
  return launcher;
}

HelpLauncher& TheLauncher() {
  auto& launcher = ProcessLauncher();
  if (!launcher) launcher = std::make_unique<HelpLauncher>(DefaultHelpBookFolders());
  return *launcher;
}

}  // namespace

HelpLauncher::HelpLauncher(QStringList book_folders) : book_folders_(std::move(book_folders)) {}

QWidget* HelpLauncher::window() const { return viewer_.data(); }

QStringList HelpLauncher::book_pages() const {
  QStringList pages;
  for (const QString& folder : book_folders_)
    if (!folder.isEmpty()) pages << QDir(folder).filePath(QLatin1String(kStartPage));
  return pages;
}

QString HelpLauncher::FindBook() const {
  for (const QString& folder : book_folders_) {
    if (folder.isEmpty()) continue;
    // A page the viewer cannot read would show as an empty window.
    const QFileInfo page(QDir(folder).filePath(QLatin1String(kStartPage)));
    if (page.isFile() && page.isReadable()) return QDir(folder).absolutePath();
  }
  return {};
}

QWidget* HelpLauncher::Show() {
  if (failed_) return nullptr;
  if (book_.isEmpty()) {
    book_ = FindBook();
    if (book_.isEmpty()) {
      failed_ = true;
      return nullptr;
    }
  }
  const QString page = QDir(book_).filePath(QLatin1String(kStartPage));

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
  if (QCoreApplication::instance() != nullptr) {
    const QDir program_folder(QCoreApplication::applicationDirPath());
    folders << program_folder.filePath(QStringLiteral("help"))
            << QDir::cleanPath(program_folder.filePath(QStringLiteral(RAVELIN_HELP_FROM_BIN_DIR)));
  }
  folders << QStringLiteral(RAVELIN_HELP_INSTALL_DIR);
  return folders;
}

QWidget* ShowHelpBook() { return TheLauncher().Show(); }

QStringList HelpBookPages() { return TheLauncher().book_pages(); }

void SetHelpBookFolders(QStringList book_folders) {
  auto& launcher = ProcessLauncher();
  if (launcher && launcher->window() != nullptr) delete launcher->window();
  launcher = std::make_unique<HelpLauncher>(std::move(book_folders));
}

}  // namespace ravelin

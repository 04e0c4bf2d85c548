#pragma once
// The help launcher: opens the program's help book in the help window.
//
// The help book is a folder of HTML pages whose start page is "index.html".
// The help window, a browser of our own over those pages, is made on the
// first call that finds the book and kept for the process; later calls bring
// it forward at the start page. When no book can be found the launcher gives
// up for good: that call and every later one return nullptr; the caller tells
// the user where the book was looked for (book_pages()).
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

class QTextBrowser;

namespace ravelin {

class HelpLauncher {
 public:
  // `book_folders`: the folders that may hold the help book, tried in order;
  // the first one that holds "index.html" is the book.
  explicit HelpLauncher(QStringList book_folders);

  // Shows the book's start page in the help window and returns the window;
  // nullptr when there is no book.
  QWidget* Show();

  QWidget* window() const;
  // The start pages the launcher looks for, in order.
  QStringList book_pages() const;

 private:
  QString FindBook() const;

  QStringList book_folders_;
  QString book_;
  bool failed_ = false;
  QPointer<QTextBrowser> viewer_;
};

// The folders the program looks in for its help book: "help" beside the
// executable (a build tree), the installed book reached from the program's
// folder (../share/ravelin/help, under whatever prefix it was installed),
// then the install folder this build was configured for.
QStringList DefaultHelpBookFolders();

// Shows the help book through the process-wide launcher, made with
// DefaultHelpBookFolders() on first use; nullptr when there is no book.
QWidget* ShowHelpBook();

// The start pages the process-wide launcher looks for.
QStringList HelpBookPages();

// Replaces the process-wide launcher by a fresh one over `book_folders`,
// closing its help window if it has one.
void SetHelpBookFolders(QStringList book_folders);

}  // namespace ravelin

#pragma once
// The help launcher: opens the program's help book in the help window.
//
// The help book is a folder of HTML pages with "index.html" as its default
// topic. Callers name it "ravl.chm", optionally followed by "::/" and a page
// ("ravl.chm::/upload.html"). The help window, a browser of our own over those
// pages, is made on the first call that finds the book and kept for the
// process; later calls bring it forward. When no book can be found the
// launcher gives up for good: that call and every later one return nullptr,
// and nothing is shown to the user.
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

class QTextBrowser;

namespace ravelin {

// The one command the help window carries out: show a topic of the book (the
// default topic when the file names no page).
inline constexpr unsigned kHelpDisplayTopic = 0;
// The help book's name as the program's callers give it.
inline constexpr char kHelpBookName[] = "ravl.chm";

class HelpLauncher {
 public:
  // `book_folders`: the folders that may hold the help book, tried in order;
  // the first one that holds "index.html" is the book.
  explicit HelpLauncher(QStringList book_folders);

  // Shows the topic `file` names, for command kHelpDisplayTopic; `owner` and
  // `data` are accepted for the callers' sake and not needed. Returns the help
  // window, or nullptr when the book, the topic or the command is not there.
  QWidget* Show(QWidget* owner, const QString& file, unsigned command, quintptr data);

  // True once a call found no help book; no later call looks again.
  bool failed() const { return failed_; }
  QWidget* window() const;

 private:
  QString FindBook() const;

  QStringList book_folders_;
  QString book_;
  bool failed_ = false;
  QPointer<QTextBrowser> viewer_;
};

// The folders the program looks in for its help book: "help" beside the
// executable, then the installed data folder.
QStringList DefaultHelpBookFolders();

// The process-wide launcher behind ShowHelp; made with DefaultHelpBookFolders()
// on first use.
QWidget* ShowHelp(QWidget* owner, const QString& file, unsigned command, quintptr data);

// Replaces the process-wide launcher by a fresh one over `book_folders`,
// closing its help window if it has one.
void SetHelpBookFolders(QStringList book_folders);

}  // namespace ravelin

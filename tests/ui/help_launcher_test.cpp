// The help launcher: where it finds the help book, what it shows, and that it
// gives up for good when there is no book.
#include <QDir>
#include <QTextBrowser>
#include <QtTest>

#include "support/temp_dir.h"
#include "ui/app/help_launcher.h"

namespace ravelin {

class HelpLauncherTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void ShowsTheStartPageOfTheFirstBookFound();
  void WithoutABookGivesUpForGood();
  void LooksBesideTheProgramFirst();

 private:
  QString Folder(const char* name) const { return QString::fromStdString(root_ / name); }
  testing::TempDir root_;
};

void HelpLauncherTest::initTestCase() {
  std::filesystem::create_directories(root_ / "empty");
  std::filesystem::create_directories(root_ / "book");
  testing::WriteFile(root_ / "book/index.html", "<h1>Start page</h1>");
  testing::WriteFile(root_ / "book/second.html", "<h1>Second page</h1>");
}

void HelpLauncherTest::ShowsTheStartPageOfTheFirstBookFound() {
  HelpLauncher launcher({Folder("missing"), Folder("empty"), Folder("book")});
  auto* first = qobject_cast<QTextBrowser*>(launcher.Show());
  QVERIFY(first != nullptr);
  QVERIFY(first->isVisible());
  QVERIFY(first->isWindow());
  QCOMPARE(first->source().toLocalFile(), Folder("book") + "/index.html");
  QVERIFY(first->toPlainText().contains("Start page"));

  // The same window serves later calls, back at the start page.
  first->setSource(QUrl::fromLocalFile(Folder("book") + "/second.html"));
  first->close();
  QCOMPARE(launcher.Show(), first);
  QVERIFY(first->isVisible());
  QVERIFY(first->toPlainText().contains("Start page"));
  delete first;
}

void HelpLauncherTest::WithoutABookGivesUpForGood() {
  const QString later = QString::fromStdString(root_ / "later");
  HelpLauncher launcher({later});
  QVERIFY(launcher.Show() == nullptr);
  std::filesystem::create_directories(root_ / "later");
  testing::WriteFile(root_ / "later/index.html", "<h1>Too late</h1>");
  QVERIFY(launcher.Show() == nullptr);
  QVERIFY(launcher.window() == nullptr);
  // Where the book was looked for, for the message that says so.
  QCOMPARE(HelpLauncher({Folder("a"), QString(), Folder("b")}).book_pages(),
           (QStringList{Folder("a") + "/index.html", Folder("b") + "/index.html"}));
}

void HelpLauncherTest::LooksBesideTheProgramFirst() {
  const QStringList folders = DefaultHelpBookFolders();
  QCOMPARE(folders.size(), 3);
  QCOMPARE(folders[0], QCoreApplication::applicationDirPath() + "/help");
  // Installed under any prefix, the program finds the book beside its folder.
  QDir up(QCoreApplication::applicationDirPath());
  QVERIFY(up.cdUp());
  QCOMPARE(folders[1], up.filePath("share/ravelin/help"));
  QVERIFY(folders[2].endsWith("/ravelin/help"));
}

}  // namespace ravelin

QTEST_MAIN(ravelin::HelpLauncherTest)
#include "help_launcher_test.moc"

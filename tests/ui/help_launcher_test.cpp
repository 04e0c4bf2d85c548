// The help launcher: where it finds the help book, what it shows, and that it
// gives up for good when there is no book.
#include <QTextBrowser>
#include <QtTest>

#include "support/temp_dir.h"
#include "ui/app/help_launcher.h"

namespace ravelin {

class HelpLauncherTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void ShowsTheDefaultTopicOfTheFirstBookFound();
  void RefusesWhatIsNotInItsBook_data();
  void RefusesWhatIsNotInItsBook();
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
  testing::WriteFile(root_ / "secret.html", "<h1>Outside</h1>");
}

void HelpLauncherTest::ShowsTheDefaultTopicOfTheFirstBookFound() {
  HelpLauncher launcher({Folder("missing"), Folder("empty"), Folder("book")});
  auto* first = qobject_cast<QTextBrowser*>(launcher.Show(nullptr, "ravl.chm", kHelpDisplayTopic, 0));
  QVERIFY(first != nullptr);
  QVERIFY(first->isVisible());
  QVERIFY(first->isWindow());
  QCOMPARE(first->source().toLocalFile(), Folder("book") + "/index.html");
  QVERIFY(first->toPlainText().contains("Start page"));

  // The same window serves later calls, also for a page of the book.
  QCOMPARE(launcher.Show(nullptr, "RAVL.CHM::/second.html", kHelpDisplayTopic, 0), first);
  QVERIFY(first->toPlainText().contains("Second page"));
  first->close();
  QCOMPARE(launcher.Show(nullptr, "ravl.chm", kHelpDisplayTopic, 0), first);
  QVERIFY(first->isVisible());
  delete first;
}

void HelpLauncherTest::RefusesWhatIsNotInItsBook_data() {
  QTest::addColumn<QString>("file");
  QTest::addColumn<uint>("command");
  QTest::newRow("another book") << "other.chm" << 0u;
  QTest::newRow("a page outside the book") << "ravl.chm::/../secret.html" << 0u;
  QTest::newRow("a page that is not there") << "ravl.chm::/missing.html" << 0u;
  QTest::newRow("another command") << "ravl.chm" << 1u;
}

void HelpLauncherTest::RefusesWhatIsNotInItsBook() {
  QFETCH(QString, file);
  QFETCH(uint, command);
  HelpLauncher launcher({Folder("book")});
  QVERIFY(launcher.Show(nullptr, file, command, 0) == nullptr);
  QVERIFY(!launcher.failed());  // the book is still there for the next call
  QWidget* window = launcher.Show(nullptr, "ravl.chm", kHelpDisplayTopic, 0);
  QVERIFY(window != nullptr);
  delete window;
}

void HelpLauncherTest::WithoutABookGivesUpForGood() {
  const QString later = QString::fromStdString(root_ / "later");
  HelpLauncher launcher({later});
  QVERIFY(launcher.Show(nullptr, "ravl.chm", kHelpDisplayTopic, 0) == nullptr);
  QVERIFY(launcher.failed());
  std::filesystem::create_directories(root_ / "later");
  testing::WriteFile(root_ / "later/index.html", "<h1>Too late</h1>");
  QVERIFY(launcher.Show(nullptr, "ravl.chm", kHelpDisplayTopic, 0) == nullptr);
  QVERIFY(launcher.window() == nullptr);
}

void HelpLauncherTest::LooksBesideTheProgramFirst() {
  const QStringList folders = DefaultHelpBookFolders();
  QCOMPARE(folders.size(), 2);
  QCOMPARE(folders[0], QCoreApplication::applicationDirPath() + "/help");
  QVERIFY(folders[1].endsWith("/ravelin/help"));
}

}  // namespace ravelin

QTEST_MAIN(ravelin::HelpLauncherTest)
#include "help_launcher_test.moc"

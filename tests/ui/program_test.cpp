// The program from start to end, in this process and as two real processes:
// the refused start, a first start with its exit save, and a second start
// that brings the first copy forward.
#include <QDeadlineTimer>
#include <QLocalSocket>
#include <QMessageBox>
#include <QProcess>
#include <QSignalSpy>
#include <QTextBrowser>
#include <QtTest>

#include "ui/app/command_ids.h"
#include "ui/app/help_launcher.h"
#include "ui/app/instance_guard.h"
#include "ui/app/main_window.h"
#include "ui/app/program.h"
#include "ui_test_support.h"

#ifndef RAVELIN_EXE
#error "RAVELIN_EXE must name the built ravelin program"
#endif

namespace ravelin {

using testing::DataFolderFixture;
using testing::LogQLines;
using testing::ModalAnswerer;
using testing::ReadFile;

namespace {

// Runs `act` on the main window once it is shown; make it before RunProgram.
// When no window shows within 30 seconds it ends the event loop, so that the
// program returns and the test fails instead of hanging.
class WhenWindowShown {
 public:
  // Polls the top-level widgets every 10 ms, and the deadline starts counting 30000 ms from
  // construction, not from the start of RunProgram. The lambda captures this, so the object must
  // stay alive for as long as the event loop runs.
  explicit WhenWindowShown(std::function<void(MainWindow*)> act) : act_(std::move(act)), deadline_(30000) {
    timer_.setInterval(10);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* window = qobject_cast<MainWindow*>(w); window && window->isVisible()) {
          // The timer is stopped before act_ runs, so act_ runs at most once even if it spins an
          // event loop of its own or takes longer than a tick.
          timer_.stop();
          act_(window);
          return;
        }
      }
      if (deadline_.hasExpired()) {
        timer_.stop();
        // Ending the loop makes RunProgram return. The test then fails on its own checks rather
        // than waiting forever.
        QCoreApplication::quit();
      }
    });
    timer_.start();
  }

 private:
  std::function<void(MainWindow*)> act_;
  QDeadlineTimer deadline_;
  QTimer timer_;
};

// A help window counts only if it is top-level, has the object name "ravelinHelp" and is visible
// at the moment of the call.
bool HelpWindowShown() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->objectName() == QLatin1String("ravelinHelp") && w->isVisible()) return true;
  return false;
}

// The child processes inherit the test's environment with three overrides, so that both copies see
// the fixture's data folder and run headless.
QProcessEnvironment ProgramEnvironment(const DataFolderFixture& data) {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  // The program derives its data folder from this per-user folder, so both copies started with
  // this environment meet in the fixture's data folder.
  env.insert("XDG_CONFIG_HOME", QString::fromStdString(data.app_data()));
  env.insert("QT_QPA_PLATFORM", "offscreen");
  // This turns on the info messages that the first copy writes to stderr, which the test waits for
  // when it looks for "raising the window".
  env.insert("QT_LOGGING_RULES", "ravelin.instance.info=true");
  return env;
}

}  // namespace

class ProgramTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void RefusedStartShowsTheProblemAndKeepsTheSettings_data();
  void RefusedStartShowsTheProblemAndKeepsTheSettings();
  void FirstStartShowsHelpOnceAndSavesOnExit();
  void GuardAdmitsOneCopyPerDataFolder();
  void SecondStartRaisesTheFirstAndTouchesNothing();

 private:
  // Holds the help page for every test in the class. It is filled once by initTestCase and shared
  // by each start that calls SetHelpBookFolders.
  testing::TempDir help_book_;
};

void ProgramTest::initTestCase() { testing::WriteFile(help_book_ / "index.html", "<h1>Fixture help</h1>"); }

void ProgramTest::RefusedStartShowsTheProblemAndKeepsTheSettings_data() {
  QTest::addColumn<bool>("settings_there");
  QTest::newRow("no settings file") << false;
  QTest::newRow("the user's settings file") << true;
}

void ProgramTest::RefusedStartShowsTheProblemAndKeepsTheSettings() {
  QFETCH(bool, settings_there);
  DataFolderFixture data;  // no inventory file
  // The changed interval makes the settings file differ from the defaults, so a rewrite by the
  // refused start would show in the byte comparison.
  if (settings_there) data.WriteSettings([](SettingsBlock& b) { b.UploadInterval = 3; });
  const std::string settings_before = ReadFile(data.paths().SettingsPath);

  QString text;
  QList<QAbstractButton*> buttons;
  // Starts as a non-null value that no real widget has. The null check later passes only if the
  // answerer really recorded a message box that has no parent.
  QWidget* owner = reinterpret_cast<QWidget*>(1);
  ModalAnswerer answer([&](QWidget* modal) {
    auto* box = qobject_cast<QMessageBox*>(modal);
    QVERIFY(box != nullptr);
    text = box->text();
    buttons = box->buttons();
    owner = box->parentWidget();
    // The refusal must offer exactly one button, and it must be Ok. Clicking it closes the box so
    // that RunProgram can go on and return.
    QVERIFY(buttons.size() == 1 && box->standardButton(buttons[0]) == QMessageBox::Ok);
    buttons[0]->click();
  });
  // A refused start still returns 0.
  QCOMPARE(RunProgram({data.app_data(), data.working()}), 0);
  QVERIFY(answer.answered());
  QCOMPARE(answer.title(), QStringLiteral("Problem"));
  QCOMPARE(text, QStringLiteral("Unable to locate Tillbook data folder, Tillbook must be installed."));
  QCOMPARE(buttons.size(), 1);
  QVERIFY(owner == nullptr);
  QCOMPARE(data.Exists(data.paths().SettingsPath), settings_there);
  QVERIFY(ReadFile(data.paths().SettingsPath) == settings_before);
}

void ProgramTest::FirstStartShowsHelpOnceAndSavesOnExit() {
  DataFolderFixture data;
  data.WriteInventory();
  SetHelpBookFolders({QString::fromStdString(help_book_.str())});

  QStringList lines;
  bool help_shown = false;
  WhenWindowShown exit_by_menu([&](MainWindow* window) {
    lines = LogQLines(window->log());
    help_shown = HelpWindowShown();
    window->Command(kCmdExit);
  });
  QCOMPARE(RunProgram({data.app_data(), data.working()}), 0);
  // The log holds nine lines by the time the window is shown. Of these, only the tagline at index
  // 1 and "Manual" at index 7 are checked by text.
  QCOMPARE(lines.size(), 9);
  QCOMPARE(lines[1], QStringLiteral("Live website inventory utility for Tillbook"));
  QCOMPARE(lines[7], QStringLiteral("Manual"));
  QVERIFY(help_shown);

  const std::string saved = ReadFile(data.paths().SettingsPath);
  // The saved file is exactly the raw bytes of a SettingsBlock. Copying them into a zeroed block
  // lets the test read single fields.
  QCOMPARE(saved.size(), sizeof(SettingsBlock));
  SettingsBlock block{};
  std::memcpy(&block, saved.data(), sizeof block);
  QCOMPARE(block.HelpShown, kSwitchOn);
  // No settings file existed before this run, so the first tag name comes from the defaults that
  // the exit save writes.
  QVERIFY(SlotText(block.TagNames[0]) == u"item");

  // The second start shows no help; the close box ends it the same way.
  SetHelpBookFolders({QString::fromStdString(help_book_.str())});
  // Set to true first, so the check below proves that the callback ran and found no help window,
  // rather than that the flag was never touched.
  help_shown = true;
  WhenWindowShown exit_by_close_box([&](MainWindow* window) {
    help_shown = HelpWindowShown();
    window->close();
  });
  QCOMPARE(RunProgram({data.app_data(), data.working()}), 0);
  QVERIFY(!help_shown);
  // The second run saves the same settings again, so the file must match the first save byte for
  // byte.
  QCOMPARE(ReadFile(data.paths().SettingsPath), saved);
}

void ProgramTest::GuardAdmitsOneCopyPerDataFolder() {
  DataFolderFixture one;
  DataFolderFixture other;
  const QString folder = QString::fromStdString(one.paths().DataFolder);
  // Held in a unique_ptr so that this copy can be destroyed partway through the test, as if the
  // first program had ended.
  auto first = std::make_unique<InstanceGuard>(folder);
  QVERIFY(first->Acquire());
  // The spy is made before the second guard asks, so the signal cannot be missed.
  QSignalSpy raised(first.get(), &InstanceGuard::raiseRequested);

  InstanceGuard second(folder);
  QVERIFY(!second.Acquire());
  QVERIFY(second.AskRunningCopyToRaise(5000));
  // The request arrives through the event loop, so the test waits for the signal instead of
  // checking it at once.
  QVERIFY(raised.wait(5000));

  InstanceGuard elsewhere(QString::fromStdString(other.paths().DataFolder));
  QVERIFY(elsewhere.Acquire());
  QVERIFY(elsewhere.name() != first->name());

  first.reset();  // the first copy ended
  InstanceGuard next(folder);
  // Once the first guard is destroyed, the name for the folder is free again and a new guard gets
  // it.
  QVERIFY(next.Acquire());
}

void ProgramTest::SecondStartRaisesTheFirstAndTouchesNothing() {
  DataFolderFixture data;
  data.WriteInventory();
  // An empty first tag name: the running copy fills in the defaults, which
  // shows in the file once it saved.
  data.WriteSettings([](SettingsBlock& b) {
    b.HelpShown = kSwitchOn;
    b.TagNames[0][0] = u'\0';
  });
  const std::string settings_before = ReadFile(data.paths().SettingsPath);

  QProcess first;
  first.setProcessEnvironment(ProgramEnvironment(data));
  first.setWorkingDirectory(QString::fromStdString(data.working()));  // no specimen page here
  first.start(QStringLiteral(RAVELIN_EXE), {});
  QVERIFY(first.waitForStarted());
  // A guard is built here only to compute the name for this folder. It never calls Acquire, so it
  // does not compete with the running copy.
  const QString name = InstanceGuard(QString::fromStdString(data.paths().DataFolder)).name();
  // Being able to connect to the first copy's local server shows that it has taken the guard. Each
  // attempt waits 100 ms, for up to 30 s in all.
  QTRY_VERIFY_WITH_TIMEOUT(
      [&] {
        QLocalSocket probe;
        probe.connectToServer(name);
        return probe.waitForConnected(100);
      }(),
      30000);

  // The second copy starts where a specimen page lies: running, it would copy it.
  testing::TempDir other_working;
  // If the second copy ran fully, it would copy this page into the data folder. The later check
  // that SpecimenPagePath does not exist proves it only signalled the first copy and exited.
  testing::WriteFile(other_working / "inventor.htm", "<p>page</p>");
  QProcess second;
  second.setProcessEnvironment(ProgramEnvironment(data));
  second.setWorkingDirectory(QString::fromStdString(other_working.str()));
  second.start(QStringLiteral(RAVELIN_EXE), {});
  QVERIFY(second.waitForFinished(30000));
  QCOMPARE(second.exitStatus(), QProcess::NormalExit);
  QCOMPARE(second.exitCode(), 0);

  QByteArray first_errors;
  // The error output is gathered across retries because readAllStandardError empties the buffer on
  // each call.
  QTRY_VERIFY_WITH_TIMEOUT((first_errors += first.readAllStandardError()).contains("raising the window"),
                           30000);
  QCOMPARE(first.state(), QProcess::Running);
  QVERIFY(!data.Exists(data.paths().SpecimenPagePath));
  // The first copy saves only when it ends, so the settings file still holds the bytes written
  // before either start.
  QVERIFY(ReadFile(data.paths().SettingsPath) == settings_before);

  // Asked to terminate (as at logout), the first copy ends as after Exit.
  first.terminate();
  QVERIFY(first.waitForFinished(30000));
  QCOMPARE(first.exitStatus(), QProcess::NormalExit);
  QCOMPARE(first.exitCode(), 0);
  const std::string saved = ReadFile(data.paths().SettingsPath);
  QCOMPARE(saved.size(), sizeof(SettingsBlock));
  SettingsBlock block{};
  std::memcpy(&block, saved.data(), sizeof block);
  // The saved first tag name, empty before, now holds the default that the running copy filled in.
  QVERIFY(SlotText(block.TagNames[0]) == u"item");
}

}  // namespace ravelin

QTEST_MAIN(ravelin::ProgramTest)
#include "program_test.moc"

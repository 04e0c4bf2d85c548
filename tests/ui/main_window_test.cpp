// The main window: layout, menu, accelerators, commands, picture buttons,
// upload timer and the data steps of the start.
#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTextBrowser>
#include <QtTest>
#include <climits>
#include <memory>

#include "core/log/session_log.h"
#include "core/settings/settings_block.h"
#include "core/upload/uploader.h"
#include "ui/app/command_ids.h"
#include "ui/app/help_launcher.h"
#include "ui/app/main_window.h"
#include "ui/app/picture_button.h"
#include "ui/log/log_view.h"
#include "ui/resources/image_resources.h"
#include "ui/settings/about_dialog.h"
#include "ui/settings/dialog_controls.h"
#include "ui/settings/dialog_units.h"
#include "ui_test_support.h"

namespace ravelin {

using testing::ClickButton;
using testing::DataFolderFixture;
using testing::LogQLines;
using testing::ModalAnswerer;
using testing::StartedWindow;
using testing::WindowHarness;

namespace {

// Searches only the entries of each top-level menu, matching the action's data() as an int against
// the command id. Returns nullptr when no entry carries the id.
QAction* MenuAction(const MainWindow& window, int id) {
  for (QAction* top : window.menuBar()->actions())
    for (QAction* entry : top->menu()->actions())
      if (entry->data().toInt() == id) return entry;
  return nullptr;
}

// Carries out `id` through its button or its menu entry, answers the modal
// dialog that opens with the button `answer`, and returns the dialog's title
// (empty when no dialog opened).
QString OpenAndAnswer(MainWindow& window, int id, bool by_button, const QString& answer) {
  // The answerer is set up before the command runs, because the modal dialog blocks until it is
  // answered. A failed QVERIFY inside the lambda fails the test and returns from the lambda only.
  ModalAnswerer answerer([&](QWidget* dialog) { QVERIFY(ClickButton(dialog, answer)); });
  if (by_button)
    QTest::mouseClick(window.button(id), Qt::LeftButton);
  else
    MenuAction(window, id)->trigger();
  // The title is read only when a dialog was answered, so a command that opened nothing yields an
  // empty string.
  return answerer.answered() ? answerer.title() : QString();
}

// The visible message boxes that say the help cannot open.
QList<QMessageBox*> HelpFailureBoxes() {
  QList<QMessageBox*> boxes;
  // Windows are recognised by object name. Hidden boxes left over from earlier closes are skipped,
  // so only open ones count.
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->objectName() == QLatin1String("ravelinHelpFailure") && w->isVisible())
      boxes << qobject_cast<QMessageBox*>(w);
  return boxes;
}

// The visible help window, if any.
QTextBrowser* HelpWindow() {
  // Returns the first visible help window found among the top-level widgets.
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->objectName() == QLatin1String("ravelinHelp") && w->isVisible())
      return qobject_cast<QTextBrowser*>(w);
  return nullptr;
}

bool SameImage(const QPixmap& a, const QPixmap& b) {
  // Both pictures are converted to ARGB32 first, so equal pixels held in different formats still
  // compare equal.
  return a.toImage().convertToFormat(QImage::Format_ARGB32) ==
         b.toImage().convertToFormat(QImage::Format_ARGB32);
}

}  // namespace

class MainWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void init();

  void LayoutKeepsTheButtonsAndStretchesTheLog_data();
  void LayoutKeepsTheButtonsAndStretchesTheLog();
  void AcceleratorsOpenTheAboutDialog_data();
  void AcceleratorsOpenTheAboutDialog();
  void AboutDialogSitsAtTheClientCorner();
  void ExitClosesTheWindow();
  void ConfigurationLogsTheIntervalOnOkOnly_data();
  void ConfigurationLogsTheIntervalOnOkOnly();
  void ManualUploadRunsAPassEvenWhenManual_data();
  void ManualUploadRunsAPassEvenWhenManual();
  void SelectionDialogsOpenAndChangeNothingHere_data();
  void SelectionDialogsOpenAndChangeNothingHere();
  void HelpCommandShowsTheBook();
  void UnknownCommandsDoNothing();
  void PressedButtonShowsThePressedFace();
  void UploadTimerFollowsTheInterval_data();
  void UploadTimerFollowsTheInterval();
  void TickRunsAPassOnlyWhileTheIntervalIsSet();
  void StartWritesTheBanner();
  void FirstStartShowsTheHelpOnce();
  void HelpThatCannotOpenSaysWhereTheBookBelongs();
  void SpecimenPageIsCopiedOnlyWhenMissing_data();
  void SpecimenPageIsCopiedOnlyWhenMissing();
  void RefusedStartTouchesNothing();
  void BringToFrontRestoresAndActivates();

 private:
  // The help book folder, holding the index page written once in initTestCase. init points every
  // test at it.
  testing::TempDir help_book_;
};

void MainWindowTest::initTestCase() {
  testing::WriteFile(help_book_ / "index.html", "<html><body><h1>Fixture help</h1></body></html>");
}

// QtTest runs init before each test function and before each data row, so each test sees this same
// folder list.
void MainWindowTest::init() {
  // A fresh launcher over the fixture book for every test.
  SetHelpBookFolders({QString::fromStdString(help_book_.str())});
}

void MainWindowTest::LayoutKeepsTheButtonsAndStretchesTheLog_data() {
  QTest::addColumn<QSize>("size");
  // An invalid QSize means "no resize", so the window keeps its starting size of 800 by 600.
  QTest::newRow("initial") << QSize();
  QTest::newRow("large") << QSize(1300, 950);
  QTest::newRow("small") << QSize(420, 260);
  // The 100-pixel width is narrower than the 110-pixel button strip, which tests the clamp below.
  QTest::newRow("narrower than the strip") << QSize(100, 500);
}

void MainWindowTest::LayoutKeepsTheButtonsAndStretchesTheLog() {
  QFETCH(QSize, size);
  WindowHarness h;
  MainWindow& w = *h.window;
  QCOMPARE(w.size(), QSize(800, 600));
  QCOMPARE(w.windowTitle(), QStringLiteral("Ravelin"));
  w.show();
  QVERIFY(QTest::qWaitForWindowExposed(&w));
  if (size.isValid()) w.resize(size);
  // The size check is repeated until it holds, as the resize reaches the client through events.
  QTRY_COMPARE(w.client()->size(), w.centralWidget()->size());
  const QSize client = w.client()->size();
  // The log starts at x 110 and takes the rest of the client. The width is clamped at 0, so a
  // 100-wide client gives a zero-width log rather than a negative one.
  QTRY_COMPARE(w.log_view()->geometry(), QRect(110, 0, std::max(0, client.width() - 110), client.height()));
  // Each button is 80 by 80 at x 15, with tops 100 pixels apart starting at 32.
  const std::pair<int, int> tops[] = {
      {kCmdManualUpload, 32}, {kCmdFieldSelection, 132}, {kCmdTagNames, 232}, {kCmdConfigurationButton, 332}};
  for (const auto& [id, top] : tops) QCOMPARE(w.button(id)->geometry(), QRect(15, top, 80, 80));
}

void MainWindowTest::AcceleratorsOpenTheAboutDialog_data() {
  QTest::addColumn<int>("key");
  QTest::addColumn<int>("modifiers");
  QTest::addColumn<bool>("opens");
  // Alt with ? or /, with or without Shift, opens the dialog, so it works on layouts that put ? or
  // / on Shift.
  QTest::newRow("Alt ?") << int(Qt::Key_Question) << int(Qt::AltModifier) << true;
  QTest::newRow("Alt Shift ? (US layout)")
      << int(Qt::Key_Question) << int(Qt::AltModifier | Qt::ShiftModifier) << true;
  QTest::newRow("Alt /") << int(Qt::Key_Slash) << int(Qt::AltModifier) << true;
  QTest::newRow("Alt Shift / (layouts with / on Shift)")
      << int(Qt::Key_Slash) << int(Qt::AltModifier | Qt::ShiftModifier) << true;
  // Without Alt, or with Ctrl instead, the keys must open nothing.
  QTest::newRow("? alone") << int(Qt::Key_Question) << int(Qt::NoModifier) << false;
  QTest::newRow("Ctrl /") << int(Qt::Key_Slash) << int(Qt::ControlModifier) << false;
}

void MainWindowTest::AcceleratorsOpenTheAboutDialog() {
  QFETCH(int, key);
  QFETCH(int, modifiers);
  QFETCH(bool, opens);
  WindowHarness h;
  h.window->show();
  h.window->activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(h.window.get()));
  ModalAnswerer answer([](QWidget* dialog) { ClickButton(dialog, QStringLiteral("OK")); });
  QTest::keyClick(h.window.get(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
  QCOMPARE(answer.answered(), opens);
  if (opens) QCOMPARE(answer.title(), QStringLiteral("About Ravelin"));
}

void MainWindowTest::AboutDialogSitsAtTheClientCorner() {
  WindowHarness h;
  h.window->show();
  QVERIFY(QTest::qWaitForWindowExposed(h.window.get()));
  QPoint at;
  QSize size;
  QSize picture;
  QStringList texts;
  ModalAnswerer answer([&](QWidget* dialog) {
    at = dialog->pos();
    size = dialog->size();
    picture = dialog->findChild<QLabel*>(QStringLiteral("picture"))->pixmap().size();
    for (QLabel* label : dialog->findChildren<QLabel*>())
      if (!label->text().isEmpty()) texts << label->text();
    QTest::keyClick(dialog, Qt::Key_Escape);
  });
  MenuAction(*h.window, kCmdAbout)->trigger();
  QVERIFY(answer.answered());
  // The dialog's top-left corner must match the client's top-left corner in screen coordinates.
  QCOMPARE(at, h.window->client()->mapToGlobal(QPoint(0, 0)));
  AboutDialog probe;
  // The expected size is 236 by 116 dialog units, converted with the metrics of an About dialog's
  // own font.
  QCOMPARE(size, DialogUnitSize(QFontMetrics(probe.font()), 236, 116));
  QCOMPARE(picture, QSize(130, 98));
  QVERIFY(texts.contains(QStringLiteral("Version 2.0")));
  // Exactly four labels carry text, and the version line is one of them.
  QCOMPARE(texts.size(), 4);

  ModalAnswerer ok([](QWidget* dialog) { ClickButton(dialog, QStringLiteral("OK")); });
  // RunAboutDialog returns kIdOk when OK is clicked and kIdCancel when Escape is pressed.
  QCOMPARE(RunAboutDialog(h.window.get()), kIdOk);
  ModalAnswerer escape([](QWidget* dialog) { QTest::keyClick(dialog, Qt::Key_Escape); });
  QCOMPARE(RunAboutDialog(h.window.get()), kIdCancel);
}

void MainWindowTest::ExitClosesTheWindow() {
  WindowHarness h;
  h.window->show();
  QSignalSpy closed(h.window.get(), &MainWindow::closed);
  MenuAction(*h.window, kCmdExit)->trigger();
  // Exit must emit closed exactly once and hide the window.
  QCOMPARE(closed.count(), 1);
  QVERIFY(!h.window->isVisible());
}

void MainWindowTest::ConfigurationLogsTheIntervalOnOkOnly_data() {
  QTest::addColumn<int>("id");
  QTest::addColumn<bool>("by_button");
  QTest::addColumn<QString>("answer");
  QTest::addColumn<QStringList>("added");
  // The started window has interval 3, so OK logs the frequency, "15 minutes" and a blank spacer.
  // Cancel logs nothing.
  const QStringList lines = {"Upload frequency:", "15 minutes", "  "};
  QTest::newRow("menu OK") << kCmdConfiguration << false << "OK" << lines;
  QTest::newRow("button OK") << kCmdConfigurationButton << true << "OK" << lines;
  QTest::newRow("menu Cancel") << kCmdConfiguration << false << "Cancel" << QStringList();
  QTest::newRow("button Cancel") << kCmdConfigurationButton << true << "Cancel" << QStringList();
}

void MainWindowTest::ConfigurationLogsTheIntervalOnOkOnly() {
  QFETCH(int, id);
  QFETCH(bool, by_button);
  QFETCH(QString, answer);
  QFETCH(QStringList, added);
  // StartedWindow writes the settings as the lambda sets them and starts the window. A false
  // result means the start failed.
  auto h = StartedWindow([](SettingsBlock& b) { b.UploadInterval = 3; });
  QVERIFY(h);
  h->window->show();
  const QStringList before = LogQLines(h->log);
  QCOMPARE(OpenAndAnswer(*h->window, id, by_button, answer), QStringLiteral("Ravelin configuration"));
  // Only the lines added after the dialog opened are compared.
  QCOMPARE(LogQLines(h->log).mid(before.size()), added);
}

void MainWindowTest::ManualUploadRunsAPassEvenWhenManual_data() {
  QTest::addColumn<bool>("by_button");
  QTest::newRow("menu") << false;
  QTest::newRow("button") << true;
}

void MainWindowTest::ManualUploadRunsAPassEvenWhenManual() {
  QFETCH(bool, by_button);
  // Interval 0 means manual uploads. A manual command must still run a pass and write the export.
  auto h = StartedWindow([](SettingsBlock& b) { b.UploadInterval = 0; });
  QVERIFY(h);
  h->window->show();
  const std::string export_file = h->data.paths().DataFolder + "/inventor.xml";
  // The export must be absent beforehand, so its presence afterwards proves this pass wrote it.
  QVERIFY(!h->data.Exists(export_file));
  if (by_button)
    QTest::mouseClick(h->window->button(kCmdManualUpload), Qt::LeftButton);
  else
    MenuAction(*h->window, kCmdManualUpload)->trigger();
  QVERIFY(LogQLines(h->log).contains(QStringLiteral("Local file produced.")));
  // The export must contain an item from the inventory written for the start.
  QVERIFY(testing::ReadFile(export_file).find("Item 3") != std::string::npos);
}

void MainWindowTest::SelectionDialogsOpenAndChangeNothingHere_data() {
  QTest::addColumn<int>("id");
  QTest::addColumn<bool>("by_button");
  QTest::addColumn<QString>("answer");
  QTest::addColumn<QString>("title");
  QTest::newRow("fields, menu") << kCmdFieldSelection << false << "OK"
                                << "Selection";
  QTest::newRow("fields, button") << kCmdFieldSelection << true << "Cancel"
                                  << "Selection";
  QTest::newRow("tag names, menu") << kCmdTagNames << false << "Cancel"
                                   << "XML tag field output names";
  // Defaults on the tag-names dialog closes it too, and the log must still stay unchanged.
  QTest::newRow("tag names, button, Defaults") << kCmdTagNames << true << "Defaults"
                                               << "XML tag field output names";
  QTest::newRow("connection, menu") << kCmdConnection << false << "Cancel"
                                    << "Connection";
}

void MainWindowTest::SelectionDialogsOpenAndChangeNothingHere() {
  QFETCH(int, id);
  QFETCH(bool, by_button);
  QFETCH(QString, answer);
  QFETCH(QString, title);
  auto h = StartedWindow();
  QVERIFY(h);
  h->window->show();
  const QStringList before = LogQLines(h->log);
  QCOMPARE(OpenAndAnswer(*h->window, id, by_button, answer), title);
  // No dialog answer may add or change a log line, and the window must stay open.
  QCOMPARE(LogQLines(h->log), before);
  QVERIFY(h->window->isVisible());
}

void MainWindowTest::HelpCommandShowsTheBook() {
  WindowHarness h;
  QVERIFY(HelpWindow() == nullptr);
  MenuAction(*h.window, kCmdHelp)->trigger();
  QTextBrowser* help = HelpWindow();
  QVERIFY(help != nullptr);
  QVERIFY(help->source().toLocalFile().endsWith(QLatin1String("/index.html")));
  QVERIFY(help->toPlainText().contains(QLatin1String("Fixture help")));
}

void MainWindowTest::UnknownCommandsDoNothing() {
  auto h = StartedWindow();
  QVERIFY(h);
  h->window->show();
  const QStringList before = LogQLines(h->log);
  // The settings block is kept as raw bytes, so a change to any field shows up in the comparison.
  const std::string settings_before(reinterpret_cast<const char*>(h->settings.get()), sizeof(SettingsBlock));
  // Numbers near the commands' own, and the ids of the resources.
  for (const int id : {0, 4, 104, 107, 109, 112, 32772, 32773, 65535, -1}) h->window->Command(id);
  // None of these ids may log, change settings, open a modal dialog or the help window, or close
  // the window.
  QCOMPARE(LogQLines(h->log), before);
  QCOMPARE(std::string(reinterpret_cast<const char*>(h->settings.get()), sizeof(SettingsBlock)),
           settings_before);
  QVERIFY(QApplication::activeModalWidget() == nullptr);
  QVERIFY(HelpWindow() == nullptr);
  QVERIFY(h->window->isVisible());
}

void MainWindowTest::PressedButtonShowsThePressedFace() {
  WindowHarness h;
  h.window->show();
  QVERIFY(QTest::qWaitForWindowExposed(h.window.get()));
  // One shared pressed picture serves all four buttons; each button has its own face when up.
  const QPixmap pressed = LoadImageResource(kImagePressed);
  const std::pair<int, int> faces[] = {{kCmdConfigurationButton, kImageConfiguration},
                                       {kCmdManualUpload, kImageManualUpload},
                                       {kCmdFieldSelection, kImageFieldSelection},
                                       {kCmdTagNames, kImageTagNames}};
  for (const auto& [id, face] : faces) {
    PictureButton* button = h.window->button(id);
    QVERIFY(SameImage(button->current_face(), LoadImageResource(face)));
    button->setDown(true);
    QVERIFY(SameImage(button->current_face(), pressed));
    // What is painted is that face, whole, over the button.
    const QImage shown = button->grab().toImage();
    // The grabbed button must show the pressed picture's pixel at (40, 40), so the face is painted
    // unscaled at the button's origin.
    QCOMPARE(shown.pixelColor(40, 40), pressed.toImage().pixelColor(40, 40));
    button->setDown(false);
    QVERIFY(SameImage(button->current_face(), LoadImageResource(face)));
    // After release, the painted pixel at (40, 20) must come from the button's own face again.
    QCOMPARE(button->grab().toImage().pixelColor(40, 20),
             LoadImageResource(face).toImage().pixelColor(40, 20));
  }
}

void MainWindowTest::UploadTimerFollowsTheInterval_data() {
  QTest::addColumn<int>("interval");
  QTest::addColumn<bool>("active");
  QTest::addColumn<int>("period");
  QTest::addColumn<QString>("name");
  QTest::newRow("Manual") << 0 << false << 0 << "Manual";
  // In these rows the period is the interval times 300000 ms: 3 gives 900000, which is 15 minutes,
  // and 6 gives 1800000.
  QTest::newRow("15 minutes") << 3 << true << 900000 << "15 minutes";
  // 6 still starts the timer, but the logged name is "Manual" because 6 has no name in the list.
  QTest::newRow("out of the list, positive") << 6 << true << 1800000 << "Manual";
  QTest::newRow("negative") << -1 << false << 0 << "Manual";
  // INT_MAX times 300000 does not fit in an int, so the timer is expected to run at INT_MAX.
  QTest::newRow("too long for a timer") << INT_MAX << true << INT_MAX << "Manual";
}

void MainWindowTest::UploadTimerFollowsTheInterval() {
  QFETCH(int, interval);
  QFETCH(bool, active);
  QFETCH(int, period);
  QFETCH(QString, name);
  auto h = StartedWindow([&](SettingsBlock& b) { b.UploadInterval = interval; });
  QVERIFY(h);
  QCOMPARE(h->window->upload_timer().isActive(), active);
  if (active) QCOMPARE(h->window->upload_timer().interval(), period);
  QCOMPARE(LogQLines(h->log).value(7), name);
}

void MainWindowTest::TickRunsAPassOnlyWhileTheIntervalIsSet() {
  auto h = StartedWindow([](SettingsBlock& b) { b.UploadInterval = 6; });
  QVERIFY(h);
  // OnUploadTimer is called directly, without waiting for the timer.
  h->window->OnUploadTimer();
  QCOMPARE(LogQLines(h->log).count(QStringLiteral("Local file produced.")), 1);
  // Set to 0, the tick must add no line at all.
  h->settings->UploadInterval = 0;  // as after the configuration switched to "Manual"
  const int lines = h->log.LineCount();
  h->window->OnUploadTimer();
  QCOMPARE(h->log.LineCount(), lines);
  h->settings->UploadInterval = -2;  // any value but 0 runs a pass on a tick
  h->window->OnUploadTimer();
  QCOMPARE(LogQLines(h->log).count(QStringLiteral("Local file produced.")), 2);
}

void MainWindowTest::StartWritesTheBanner() {
  auto h = std::make_unique<WindowHarness>();
  h->data.WriteInventory();
  h->data.WriteSettings([](SettingsBlock& b) {
    b.UploadInterval = 2;
    b.HelpShown = kSwitchOn;
  });
  // A fixed time makes the session stamp equal testing::Stamp(), so the banner can be compared
  // exactly.
  testing::UseFixedTime(h->log);
  QCOMPARE(h->Start(), MainWindow::StartResult::kStarted);
  const QString stamp = QString::fromStdString(testing::Stamp());
  // The banner is nine lines. Interval 2 is named "10 minutes", and HelpShown is already on, so no
  // help line follows.
  const QStringList expected = {"  ",
                                "Live website inventory utility for Tillbook",
                                "  ",
                                "Session start:",
                                stamp,
                                "  ",
                                "Upload frequency:",
                                "10 minutes",
                                "  "};
  QCOMPARE(LogQLines(h->log), expected);
}

void MainWindowTest::FirstStartShowsTheHelpOnce() {
  WindowHarness h;
  // Without a settings file, the defaults take effect: HelpShown is switched on, the first tag
  // name is "item", and the upload mode is Manual with no timer.
  h.data.WriteInventory();  // no settings file: a first start
  QCOMPARE(h.Start(), MainWindow::StartResult::kStarted);
  QCOMPARE(h.settings->HelpShown, kSwitchOn);
  QCOMPARE(QString::fromStdU16String(std::u16string(SlotText(h.settings->TagNames[0]))),
           QStringLiteral("item"));
  QCOMPARE(LogQLines(h.log).value(7), QStringLiteral("Manual"));
  QVERIFY(!h.window->upload_timer().isActive());
  QTextBrowser* help = HelpWindow();
  QVERIFY(help != nullptr);
  // The window is closed so that the second start's check finds no leftover help window.
  help->close();

  WindowHarness again;
  again.data.WriteInventory();
  // With HelpShown already on in the file, the start must not show the help.
  again.data.WriteSettings([](SettingsBlock& b) { b.HelpShown = kSwitchOn; });
  QCOMPARE(again.Start(), MainWindow::StartResult::kStarted);
  QVERIFY(HelpWindow() == nullptr);
}

void MainWindowTest::HelpThatCannotOpenSaysWhereTheBookBelongs() {
  const QString missing = QString::fromStdString(help_book_ / "gone");
  // The only folder in the list does not exist, so the launcher finds no book.
  SetHelpBookFolders({missing});
  WindowHarness h;
  h.data.WriteInventory();  // the first start
  testing::UseFixedTime(h.log);
  QCOMPARE(h.Start(), MainWindow::StartResult::kStarted);
  const QString page = missing + "/index.html";
  // In the log, after the banner: the page it looked for.
  const QStringList lines = LogQLines(h.log);
  // After the nine banner lines come a stamp, the failure line, the page it looked for, and a
  // four-space spacer.
  QCOMPARE(lines.mid(9), (QStringList{QString::fromStdString(testing::Stamp()),
                                      "Unable to open the help book:", page, "    "}));
  QList<QMessageBox*> boxes = HelpFailureBoxes();
  QCOMPARE(boxes.size(), 1);
  QCOMPARE(boxes[0]->windowTitle(), QStringLiteral("Ravelin Help"));
  QVERIFY2(boxes[0]->text().contains(page), qPrintable(boxes[0]->text()));
  QVERIFY(!boxes[0]->isModal());  // the window goes on working
  boxes[0]->close();

  // Help, Help tells again, in the box only.
  MenuAction(*h.window, kCmdHelp)->trigger();
  // A second Help shows the box again but adds no line to the log.
  QTRY_COMPARE(HelpFailureBoxes().size(), 1);
  QCOMPARE(LogQLines(h.log), lines);
  HelpFailureBoxes()[0]->close();
  QVERIFY(HelpWindow() == nullptr);
}

void MainWindowTest::SpecimenPageIsCopiedOnlyWhenMissing_data() {
  QTest::addColumn<bool>("page_there");
  QTest::addColumn<bool>("source_there");
  QTest::addColumn<QString>("expected");  // the page afterwards; empty: none
  QTest::newRow("missing, source there") << false << true << "<p>source</p>";
  QTest::newRow("there, another in the source") << true << true << "<p>own</p>";
  QTest::newRow("missing, no source") << false << false << "";
}

void MainWindowTest::SpecimenPageIsCopiedOnlyWhenMissing() {
  QFETCH(bool, page_there);
  QFETCH(bool, source_there);
  QFETCH(QString, expected);
  WindowHarness h;
  h.data.WriteInventory();
  h.data.WriteSettings([](SettingsBlock& b) { b.HelpShown = kSwitchOn; });
  const std::string page = h.data.paths().SpecimenPagePath;
  if (page_there) testing::WriteFile(page, "<p>own</p>");
  // inventor.htm in the working folder is the source the page is copied from.
  if (source_there) testing::WriteFile(h.data.working() + "/inventor.htm", "<p>source</p>");
  QCOMPARE(h.Start(), MainWindow::StartResult::kStarted);
  // The page exists afterwards only when a copy happened or it was already there. An existing page
  // keeps its own content.
  QCOMPARE(h.data.Exists(page), !expected.isEmpty());
  QCOMPARE(QString::fromStdString(testing::ReadFile(page)), expected);
  // No temporary file is left beside the page.
  int files = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(h.data.paths().DataFolder))
    ++files;
  // The data folder may hold only the inventory, the settings and, when present, the page.
  // Anything else, such as a temporary file, raises the count.
  QCOMPARE(files, 2 + (expected.isEmpty() ? 0 : 1));  // inventory, settings, page
}

void MainWindowTest::RefusedStartTouchesNothing() {
  WindowHarness h;  // no inventory file
  h.data.WriteSettings([](SettingsBlock& b) { b.UploadInterval = 3; });
  testing::WriteFile(h.data.working() + "/inventor.htm", "<p>source</p>");
  // Without the inventory file, the start is refused before anything happens: no log, no timer, no
  // page copy and no help.
  QCOMPARE(h.Start(), MainWindow::StartResult::kRefused);
  QCOMPARE(h.log.LineCount(), 0);
  QVERIFY(!h.window->upload_timer().isActive());
  // The file says 3, but the block stays 0 because the settings were never read.
  QCOMPARE(h.settings->UploadInterval, 0);  // nothing was loaded
  QCOMPARE(h.settings->HelpShown, 0);
  QVERIFY(!h.data.Exists(h.data.paths().SpecimenPagePath));
  QVERIFY(HelpWindow() == nullptr);

  // A folder where the inventory file should be does not count as one.
  std::filesystem::create_directory(h.data.paths().InventoryPath);
  // A directory at the inventory path must still refuse the start.
  QCOMPARE(h.Start(), MainWindow::StartResult::kRefused);
}

void MainWindowTest::BringToFrontRestoresAndActivates() {
  WindowHarness h;
  h.window->showMinimized();
  // A minimised window may never be reported as exposed, so being minimised is accepted too.
  QVERIFY(QTest::qWaitForWindowExposed(h.window.get()) || h.window->isMinimized());
  h.window->BringToFront();
  QVERIFY(!h.window->isMinimized());
  QVERIFY(h.window->isVisible());
  // Activation reaches the window asynchronously, so it is polled.
  QTRY_VERIFY(h.window->isActiveWindow());
}

}  // namespace ravelin

QTEST_MAIN(ravelin::MainWindowTest)
#include "main_window_test.moc"

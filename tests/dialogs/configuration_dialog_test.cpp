// The configuration dialog driven as a user would: controls reached by id,
// results read from the settings block and the upload timer.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <array>
#include <climits>
#include <iterator>

#include "core/settings/settings_block.h"
#include "dialog_test_support.h"
#include "support/modal_answerer.h"
#include "ui/settings/configuration_dialog.h"
#include "ui/settings/dialog_controls.h"

using namespace ravelin;
using namespace ravelin::configuration_ids;
using ravelin::testing::ModalAnswerer;
using ravelin::testing::NewBlock;

namespace {

// Reads a settings text slot back as a QString through SlotQString, so each check can compare it
// with QStringLiteral values via QCOMPARE.
QString Slot(const TextSlot& slot) { return SlotQString(slot); }

// The data folder handed to every dialog here, except in notesNameTheDataFolder, which passes its
// own folder for each row.
constexpr char kDataFolder[] = "/srv/shop/Quillet/Tillbook";

// The label with id `id`, and whether its whole text fits its rectangle.
bool TextFits(const QLabel& label) {
  // boundingRect with Qt::TextWordWrap lays the text out inside the label's contents rectangle and
  // returns the area the wrapped text really needs. A word too long to break, or too many lines,
  // makes that area wider or taller, and contains() then fails.
  const QRect needed = label.fontMetrics().boundingRect(
      label.contentsRect(), int(label.alignment()) | Qt::TextWordWrap, label.text());
  return label.contentsRect().contains(needed);
}

}  // namespace

// Each private slot is one Qt Test function. A slot ending in _data fills the rows for the slot of
// the same name without the suffix, which then runs once per row and reads the row with QFETCH or
// QTEST.
class ConfigurationDialogTest : public QObject {
  Q_OBJECT

 private slots:
  // With no upload file name stored, the dialog shows the default name. The checks after reject()
  // show that this default reaches the block even on Cancel, while the server typed into the
  // dialog does not.
  void emptyFileNameGetsXmlDefaultEvenOnCancel() {
    auto block = NewBlock();
    block->OutputFormat = kOutputCsv;
    SetSlotText(block->FtpServer, u"ftp.shop.example");
    QTimer timer;
    ConfigurationDialog dialog(nullptr, *block, timer, kDataFolder);
    // The default keeps its .xml ending although the CSV button is the checked one, so the default
    // is not adapted to the stored format.
    QCOMPARE(FindControl<QLineEdit>(dialog, kUploadFileName)->text(), QStringLiteral("inventor.xml"));
    QVERIFY(FindControl<QRadioButton>(dialog, kCsv)->isChecked());
    QVERIFY(!FindControl<QRadioButton>(dialog, kXml)->isChecked());

    FindControl<QLineEdit>(dialog, kFtpServer)->setText(QStringLiteral("typed.example"));
    dialog.reject();
    QCOMPARE(dialog.result(), kIdCancel);
    // Cancel still leaves the default name in the block, though the user never confirmed it.
    QCOMPARE(Slot(block->UploadFileName), QStringLiteral("inventor.xml"));
    QCOMPARE(Slot(block->FtpServer), QStringLiteral("ftp.shop.example"));
    QCOMPARE(block->OutputFormat, kOutputCsv);
    // The timer was never started, and Cancel does not start it.
    QVERIFY(!timer.isActive());
  }

  // A format button rewrites the edit only when the text is longer than three characters and its
  // last character, in either case, ends an extension ('l' or 'v'). The last three characters then
  // give way to the new extension. For example "shopl" with CSV loses "opl" and becomes "shcsv",
  // while "xml" (only three characters) and "stock.txt" (ends in 't') stay as typed.
  void formatButtonsChangeOnlyTheEdit_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("button");
    QTest::addColumn<QString>("shown");
    QTest::newRow("xml to csv") << "inventor.xml" << kCsv << "inventor.csv";
    QTest::newRow("csv to xml") << "inventor.csv" << kXml << "inventor.xml";
    QTest::newRow("upper-case extension") << "STOCK.CSV" << kXml << "STOCK.xml";
    QTest::newRow("only the last character counts") << "shopl" << kCsv << "shcsv";
    QTest::newRow("three characters left alone") << "xml" << kCsv << "xml";
    QTest::newRow("other ending left alone") << "stock.txt" << kCsv << "stock.txt";
    QTest::newRow("already the format") << "inventor.xml" << kXml << "inventor.xml";
  }
  void formatButtonsChangeOnlyTheEdit() {
    QFETCH(QString, name);
    QFETCH(int, button);
    QFETCH(QString, shown);
    auto block = NewBlock();
    // The block holds a different name from the one typed, so the final check proves that a click
    // changes only the edit and never the block.
    SetSlotText(block->UploadFileName, u"stored.xml");
    QTimer timer;
    ConfigurationDialog dialog(nullptr, *block, timer, kDataFolder);
    auto* edit = FindControl<QLineEdit>(dialog, kUploadFileName);
    edit->setText(name);
    // click() emits the button's clicked signal just as a mouse click would.
    FindControl<QRadioButton>(dialog, button)->click();
    QCOMPARE(edit->text(), shown);
    QCOMPARE(Slot(block->UploadFileName), QStringLiteral("stored.xml"));
  }

  // Switching to CSV, to XML and back to CSV turns the same name back and forth without damage. OK
  // then stores the edit's last text together with the matching output format.
  void formatButtonsBothWaysThenOk() {
    auto block = NewBlock();
    SetSlotText(block->UploadFileName, u"inventor.xml");
    QTimer timer;
    ConfigurationDialog dialog(nullptr, *block, timer, kDataFolder);
    auto* edit = FindControl<QLineEdit>(dialog, kUploadFileName);
    FindControl<QRadioButton>(dialog, kCsv)->click();
    QCOMPARE(edit->text(), QStringLiteral("inventor.csv"));
    FindControl<QRadioButton>(dialog, kXml)->click();
    QCOMPARE(edit->text(), QStringLiteral("inventor.xml"));
    FindControl<QRadioButton>(dialog, kCsv)->click();
    dialog.accept();
    QCOMPARE(dialog.result(), kIdOk);
    QCOMPARE(Slot(block->UploadFileName), QStringLiteral("inventor.csv"));
    QCOMPARE(block->OutputFormat, kOutputCsv);
  }

  // How OK treats the interval and the upload timer. `running` is the period
  // the timer runs with before OK (0: stopped); a shorter one than the
  // interval's stands for a countdown that has partly run. `choice` is the
  // entry chosen (-1: none touched, -2: text typed into the list's field).
  void okSetsIntervalAndTimer_data() {
    // The columns are: the interval stored before, the period the timer runs with before OK, the
    // choice, the interval the block must hold after OK, and the expected timer period in ms (0
    // means stopped).
    QTest::addColumn<int>("stored");
    QTest::addColumn<int>("running");
    QTest::addColumn<int>("choice");
    QTest::addColumn<int>("interval");
    QTest::addColumn<int>("period");
    // The period is the interval times 300000 ms, five minutes per step. So 1 gives 300000 and 3
    // gives 900000, and 7, though past the list's last entry, still gives 2100000.
    QTest::newRow("same interval restarts") << 1 << 1234 << -1 << 1 << 300000;
    QTest::newRow("20 minutes to Manual stops") << 4 << 1200000 << 0 << 0 << 0;
    QTest::newRow("Manual to 5 minutes starts") << 0 << 0 << 1 << 1 << 300000;
    QTest::newRow("typed text keeps old, restarts") << 3 << 1234 << -2 << 3 << 900000;
    QTest::newRow("out of range kept, restarts") << 7 << 1234 << -1 << 7 << 2100000;
    // INT_MAX × 300000 does not fit an int, so the period is held at INT_MAX instead of wrapping
    // round.
    QTest::newRow("huge interval clamped") << INT_MAX << 1234 << -1 << INT_MAX << INT_MAX;
    // A negative interval stays in the block as it was, but the timer is left stopped, as for
    // Manual.
    QTest::newRow("negative kept, stopped") << -1 << 1234 << -1 << -1 << 0;
    QTest::newRow("out of range to 10 minutes") << 9 << 1234 << 2 << 2 << 600000;
  }
  void okSetsIntervalAndTimer() {
    QFETCH(int, stored);
    QFETCH(int, running);
    QFETCH(int, choice);
    QFETCH(int, interval);
    QFETCH(int, period);
    auto block = NewBlock();
    block->UploadInterval = stored;
    QTimer timer;
    // QTimer::start sets the period and starts the countdown. A row with 0 leaves the timer
    // stopped, standing for Manual.
    if (running > 0) timer.start(running);
    ConfigurationDialog dialog(nullptr, *block, timer, kDataFolder);
    auto* list = FindControl<QComboBox>(dialog, kUploadInterval);
    // The list always has five entries. A stored interval outside 0 to 4 selects none of them,
    // which Qt reports as index -1.
    QCOMPARE(list->count(), 5);
    QCOMPARE(list->currentIndex(), stored >= 0 && stored <= 4 ? stored : -1);
    if (choice >= 0) list->setCurrentIndex(choice);
    // The list is editable. setEditText changes only the typed text and leaves the current index
    // as the dialog set it.
    if (choice == -2) list->setEditText(QStringLiteral("7 minutes"));

    dialog.accept();
    QCOMPARE(dialog.result(), kIdOk);
    QCOMPARE(block->UploadInterval, interval);
    // isActive and interval are checked separately, so a row that expects 0 also proves that OK
    // stopped a timer that had been running.
    QCOMPARE(timer.isActive(), period > 0);
    if (period > 0) QCOMPARE(timer.interval(), period);
    // Restarted: the countdown is back near its full period. (Near the
    // longest period Qt's rounding of coarse timers overflows remainingTime.)
    if (period > 0 && period < INT_MAX - 1000) {
      // The 60000 ms margin allows for the time the checks take and for coarse timer accuracy.
      QVERIFY2(timer.remainingTime() > period - 60000, qPrintable(QString::number(timer.remainingTime())));
    }
  }

  // A text typed into the list's field that matches an entry's name exactly counts as that entry.
  // "15 minutes" is entry 3, so 3 is stored with a 900000 ms period.
  void typedEntryNameCountsAsThatEntry() {
    auto block = NewBlock();
    block->UploadInterval = 1;
    QTimer timer;
    ConfigurationDialog dialog(nullptr, *block, timer, kDataFolder);
    FindControl<QComboBox>(dialog, kUploadInterval)->setEditText(QStringLiteral("15 minutes"));
    dialog.accept();
    QCOMPARE(block->UploadInterval, 3);
    QCOMPARE(timer.interval(), 900000);
  }

  // Typing into the list's field completes nothing: a typed text that is no
  // entry keeps the old interval, and the first Enter presses OK.
  void typedTextIsNotCompletedAndEnterPressesOk() {
    auto block = NewBlock();
    block->UploadInterval = 3;
    QTimer timer;
    ConfigurationDialog dialog(nullptr, *block, timer, kDataFolder);
    dialog.show();
    // Key events go to the focused widget only once the window is active, so the dialog must be
    // shown and active before any typing.
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    auto* list = FindControl<QComboBox>(dialog, kUploadInterval);
    list->setFocus();
    // Selecting the field's text first makes the typed "1" replace "15 minutes" rather than join
    // it.
    list->lineEdit()->selectAll();
    QTest::keyClicks(list, QStringLiteral("1"));
    // No completion took place: "1" stays as typed instead of growing into "10 minutes" or "15
    // minutes".
    QCOMPARE(list->currentText(), QStringLiteral("1"));
    QTest::keyClick(list, Qt::Key_Return);
    QCOMPARE(dialog.result(), kIdOk);
    QVERIFY(!dialog.isVisible());
    // "1" names no entry, so the stored interval 3 survives.
    QCOMPARE(block->UploadInterval, 3);
  }

  // Cancel drops both a changed interval and a changed switch. The running timer keeps its own
  // 1234 ms period, though choosing Manual would have stopped it on OK.
  void cancelLeavesTimerAndBlockAlone() {
    auto block = NewBlock();
    block->UploadInterval = 2;
    QTimer timer;
    timer.start(1234);
    ConfigurationDialog dialog(nullptr, *block, timer, kDataFolder);
    FindControl<QComboBox>(dialog, kUploadInterval)->setCurrentIndex(0);
    FindControl<QCheckBox>(dialog, kLocalOnly)->setChecked(true);
    dialog.reject();
    QCOMPARE(dialog.result(), kIdCancel);
    QCOMPARE(block->UploadInterval, 2);
    QCOMPARE(block->LocalOnly, 0);
    QVERIFY(timer.isActive());
    QCOMPARE(timer.interval(), 1234);
  }

  void okStoresTextsCutAndSwitchesAsZeroOrTwo() {
    auto block = NewBlock();
    block->LocalOnly = 5;     // any non-zero value shows checked
    block->OutputFormat = 1;  // anything but 0 shows "CSV"
    SetSlotText(block->FtpPassword, u"old");
    QTimer timer;
    ConfigurationDialog dialog(nullptr, *block, timer, kDataFolder);
    QVERIFY(FindControl<QCheckBox>(dialog, kLocalOnly)->isChecked());
    QVERIFY(FindControl<QRadioButton>(dialog, kCsv)->isChecked());
    QCOMPARE(FindControl<QLineEdit>(dialog, kFtpPassword)->text(), QStringLiteral("old"));

    // The text is 300 units long with a 'z' last, which shows where the cut falls.
    const QString long_text = QString(299, QChar(u'a')) + QChar(u'z');
    for (int id : {kFtpServer, kFtpUserName, kFtpPassword, kUploadFileName, kRemoteDirectory})
      FindControl<QLineEdit>(dialog, id)->setText(long_text);
    // Clearing one edit shows that an empty text is stored as an empty slot rather than leaving
    // the old value.
    FindControl<QLineEdit>(dialog, kFtpUserName)->clear();
    dialog.accept();
    // Each stored text keeps only its first 259 units, so the trailing 'z' is lost in every slot.
    const QString cut = long_text.left(259);
    QCOMPARE(Slot(block->FtpServer), cut);
    QCOMPARE(Slot(block->FtpUserName), QString());
    QCOMPARE(Slot(block->FtpPassword), cut);
    QCOMPARE(Slot(block->UploadFileName), cut);
    QCOMPARE(Slot(block->RemoteDirectory), cut);
    // The checked box is stored as kSwitchOn, not as the 5 it was opened with, and the format is
    // stored as kOutputCsv.
    QCOMPARE(block->LocalOnly, kSwitchOn);
    QCOMPARE(block->OutputFormat, kOutputCsv);

    // A second dialog over the same block checks the reverse case: unchecked and XML store
    // kSwitchOff and kOutputXml.
    ConfigurationDialog again(nullptr, *block, timer, kDataFolder);
    FindControl<QCheckBox>(again, kLocalOnly)->setChecked(false);
    FindControl<QRadioButton>(again, kXml)->setChecked(true);
    again.accept();
    QCOMPARE(block->LocalOnly, kSwitchOff);
    QCOMPARE(block->OutputFormat, kOutputXml);
  }

  // An upload file name that would reach out of the data folder (or the
  // remote folder), or name a file of the program's own, is refused with a
  // message, and nothing of the dialog is stored.
  void hostileUploadFileNameIsRefusedAndNothingStored() {
    auto block = NewBlock();
    SetSlotText(block->FtpServer, u"old.example");
    SetSlotText(block->UploadFileName, u"inventor.xml");
    QTimer timer;
    ConfigurationDialog dialog(nullptr, *block, timer, kDataFolder);
    dialog.show();
    FindControl<QLineEdit>(dialog, kFtpServer)->setText(QStringLiteral("new.example"));
    auto* name = FindControl<QLineEdit>(dialog, kUploadFileName);
    // One name climbs out of the folder with "..", and the other names the program's own
    // configuration file, ravelin.conf.
    for (const char* hostile : {"../escape.xml", "ravelin.conf"}) {
      name->setText(QString::fromLatin1(hostile));
      QString message;
      // accept() opens a modal message box. The function given here receives that box, keeps its
      // text and presses Return to close it, so that accept() can return.
      ModalAnswerer answer([&](QWidget* box) {
        message = qobject_cast<QMessageBox*>(box)->text();
        QTest::keyClick(box, Qt::Key_Return);
      });
      dialog.accept();
      // answered() confirms the box really appeared and the name was not taken silently.
      QVERIFY(answer.answered());
      QVERIFY2(message.startsWith(QStringLiteral("The upload file name \"") + QString::fromLatin1(hostile) +
                                  QStringLiteral("\" cannot be used: ")),
               qPrintable(message));
      // The dialog stays open, and even the valid server change is not stored: the refusal stops
      // the whole OK.
      QVERIFY(dialog.isVisible());
      QCOMPARE(Slot(block->FtpServer), QStringLiteral("old.example"));
      QCOMPARE(Slot(block->UploadFileName), QStringLiteral("inventor.xml"));
    }
    // An ordinary name then passes, and OK closes the dialog.
    name->setText(QStringLiteral("stock.xml"));
    dialog.accept();
    QCOMPARE(dialog.result(), int(kIdOk));
    QCOMPARE(Slot(block->UploadFileName), QStringLiteral("stock.xml"));
  }

  // A changed password leaves nothing of the old one behind its terminator
  // in the settings file; an unchanged one leaves the slot as it was.
  void changedPasswordLeavesNothingOfTheOldOne() {
    auto block = NewBlock();
    SetSlotText(block->FtpPassword, u"wrong");
    SetSlotText(block->FtpPassword, u"ok");  // "ok\0ng" as an older program left it
    // The whole slot is copied, including the units after the terminator, so the comparison below
    // also covers the leftover "ng".
    std::array<char16_t, kTextSlotUnits> before;
    std::copy(std::begin(block->FtpPassword), std::end(block->FtpPassword), before.begin());
    QTimer timer;
    {
      // Opening and accepting without touching the password leaves every unit as it was, leftovers
      // included.
      ConfigurationDialog same(nullptr, *block, timer, kDataFolder);
      same.accept();
      QVERIFY(std::equal(std::begin(before), std::end(before), std::begin(block->FtpPassword)));
    }
    ConfigurationDialog dialog(nullptr, *block, timer, kDataFolder);
    FindControl<QLineEdit>(dialog, kFtpPassword)->setText(QStringLiteral("pw"));
    dialog.accept();
    QCOMPARE(Slot(block->FtpPassword), QStringLiteral("pw"));
    // From the third unit on, every unit is zero, so writing "pw" cleared the rest of the slot and
    // not just the unit after the text.
    QVERIFY(std::all_of(std::begin(block->FtpPassword) + 2, std::end(block->FtpPassword),
                        [](char16_t unit) { return unit == u'\0'; }));
  }

  // The notes name the data folder in use, the home folder written as "~",
  // and tell how to see it when it is hidden; the texts fit their labels,
  // however long the folder's path.
  void notesNameTheDataFolder_data() {
    QTest::addColumn<QString>("home");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("shown");  // empty: the path is too long to show whole
    QTest::addColumn<bool>("hidden");
    // Under home the path starts with "~", and its ".config" part makes it a hidden folder, so the
    // Ctrl+H advice is expected.
    QTest::newRow("usual folder") << "/home/ann"
                                  << "/home/ann/.config/Quillet/Tillbook"
                                  << "~/.config/Quillet/Tillbook" << true;
    QTest::newRow("XDG_CONFIG_HOME elsewhere") << "/home/ann"
                                               << "/srv/shop/Quillet/Tillbook"
                                               << "/srv/shop/Quillet/Tillbook" << false;
    QTest::newRow("hidden folder outside home") << "/home/ann"
                                                << "/srv/.shops/Quillet/Tillbook"
                                                << "/srv/.shops/Quillet/Tillbook" << true;
    // "/home/anna" starts with the text "/home/ann" but is not inside that folder, so no "~" may
    // be put in.
    QTest::newRow("home's name as a prefix only") << "/home/ann"
                                                  << "/home/anna/Quillet/Tillbook"
                                                  << "/home/anna/Quillet/Tillbook" << false;
    // This path is over 160 characters long. The row leaves shown empty, so only the pieces at
    // both ends are checked and the middle may be shortened to fit.
    QTest::newRow("very long path") << "/home/ann"
                                    << "/data/" + QString(40, 'x') + "/" + QString(60, 'y') + "/" +
                                           QString(40, 'z') + "/Quillet/Tillbook"
                                    << "" << false;
  }
  void notesNameTheDataFolder() {
    QFETCH(QString, home);
    QFETCH(QString, folder);
    QFETCH(QString, shown);
    QFETCH(bool, hidden);
    // The dialog reads HOME while it is being built. HOME is restored right after the constructor,
    // yet the notes checked later still show the row's home as "~".
    const QByteArray saved_home = qgetenv("HOME");
    qputenv("HOME", home.toUtf8());
    auto block = NewBlock();
    QTimer timer;
    ConfigurationDialog dialog(nullptr, *block, timer, folder.toStdString());
    qputenv("HOME", saved_home);

    auto* note = FindControl<QLabel>(dialog, kDataFolderNote);
    QVERIFY(note != nullptr);
    QVERIFY2(
        note->text().startsWith(QStringLiteral("No server side configuration is required. A specimen web "
                                               "display page (inventor.htm) is included in the Tillbook "
                                               "data folder (")),
        qPrintable(note->text()));
    // When shown is given, the note must end with the path in parentheses followed by ". ".
    // Otherwise only its start and end pieces are checked.
    if (!shown.isEmpty()) {
      QVERIFY2(note->text().endsWith("(" + shown + "). "), qPrintable(note->text()));
    } else {
      QVERIFY(note->text().contains(QStringLiteral("/data/")));
      QVERIFY(note->text().endsWith(QStringLiteral("/Quillet/Tillbook). ")));
    }
    QVERIFY2(TextFits(*note), qPrintable(note->text()));

    // The advice label names Ctrl+H only for rows with a hidden folder, and it never names Folder
    // Options.
    auto* advice = FindControl<QLabel>(dialog, kHiddenFolderNote);
    QVERIFY(advice != nullptr);
    QCOMPARE(advice->text().contains(QStringLiteral("Ctrl+H")), hidden);
    QVERIFY(!advice->text().contains(QStringLiteral("Folder Options")));
    QVERIFY2(TextFits(*advice), qPrintable(advice->text()));
  }

  void tabOrderFocusAndKeys() {
    auto block = NewBlock();
    SetSlotText(block->FtpPassword, u"secret");
    QTimer timer;
    ConfigurationDialog dialog(nullptr, *block, timer, kDataFolder);
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Ravelin configuration"));
    QCOMPARE(FindControl<QLineEdit>(dialog, kFtpPassword)->echoMode(), QLineEdit::Password);
    auto* list = FindControl<QComboBox>(dialog, kUploadInterval);
    const QStringList names{"Manual", "5 minutes", "10 minutes", "15 minutes", "20 minutes"};
    // The entries' order matches the stored interval: entry i is interval i, with 0 as Manual.
    for (int i = 0; i < names.size(); ++i) QCOMPARE(list->itemText(i), names[i]);

    // Template order is the tab order; the radio buttons have no tab stop.
    QCOMPARE(ravelin::testing::TabChainIds(dialog, kIdOk),
             (std::vector<int>{kIdOk, kIdCancel, kFtpServer, kFtpUserName, kFtpPassword, kUploadFileName,
                               kUploadInterval, kRemoteDirectory, kLocalOnly}));

    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    // First focus falls on the server edit, which comes first after OK and Cancel in the tab
    // chain.
    QCOMPARE(dialog.focusWidget(), FindControl<QWidget>(dialog, kFtpServer));
    // Return in a line edit presses the default OK button and closes the dialog with kIdOk.
    QTest::keyClick(FindControl<QLineEdit>(dialog, kFtpServer), Qt::Key_Return);
    QCOMPARE(dialog.result(), kIdOk);
    QVERIFY(!dialog.isVisible());

    ConfigurationDialog second(nullptr, *block, timer, kDataFolder);
    second.show();
    QVERIFY(QTest::qWaitForWindowExposed(&second));
    // Escape closes the second dialog as Cancel.
    QTest::keyClick(FindControl<QLineEdit>(second, kFtpServer), Qt::Key_Escape);
    QCOMPARE(second.result(), kIdCancel);
  }
};

// QTEST_MAIN supplies main(). The .moc include is needed because a Q_OBJECT class is declared in
// this .cpp file.
QTEST_MAIN(ConfigurationDialogTest)
#include "configuration_dialog_test.moc"

// The Connection dialog driven as a user would: controls reached by id,
// results read from ravelin.conf.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

#include <sys/stat.h>

#include "core/common/utf.h"
#include "core/settings/connection_settings.h"
#include "core/transfer/transfer.h"
#include "support/data_folder.h"
#include "support/ftp_server.h"
#include "support/s3_server.h"
#include "support/temp_dir.h"
#include "ui/settings/connection_dialog.h"
#include "ui/settings/dialog_controls.h"

using namespace ravelin;
using ravelin::testing::ReadFile;
using ravelin::testing::TempDir;
using ravelin::testing::WriteFile;
using D = ConnectionDialog;

namespace {

// Returns the current entry's item data, which is the value as ravelin.conf spells it (such as
// "passive") and not the label shown.
QString Data(const QWidget& dialog, int id) {
  return FindControl<QComboBox>(dialog, id)->currentData().toString();
}

// setCurrentIndex alone does not emit activated, which Qt sends only for a choice made by the
// user. Emitting it here runs whatever the dialog connected to activated, so a chosen protocol
// brings its defaults along. QVERIFY fails the test when the value has no entry in the list.
void Choose(QWidget& dialog, int id, const char* value) {
  auto* box = FindControl<QComboBox>(dialog, id);
  const int index = box->findData(QString::fromLatin1(value));
  QVERIFY(index >= 0);
  box->setCurrentIndex(index);
  emit box->activated(index);  // as a choice made by the user
}

// The result label shows file faults, refused entries and connection test results.
QString Result(const QWidget& dialog) { return FindControl<QLabel>(dialog, D::kResult)->text(); }

// A pinned key in the sha256// form that the dialog accepts. A malformed value after the same
// prefix is refused further down.
const char kPin[] = "sha256//YhKJKSzoTt2b5FP18fvpHo7fJYqQCjAa3HWY3tvRMwE=";

}  // namespace

// Each private slot is one Qt Test function. The dialog's third constructor argument is the
// connection tester, left empty wherever no test connection is run.
class ConnectionDialogTest : public QObject {
  Q_OBJECT

 private slots:
  void valuesRoundTripKeepingComments() {
    TempDir dir;
    const std::string path = dir / "ravelin.conf";
    WriteFile(path,
              "# written by hand\n"
              "protocol = ftps-implicit\n"
              "\n"
              "   # a comment = not a key\n"
              "publish = rename\n"
              "skip_unchanged = yes\n"
              "tls_verify = no\n"
              "tls_pinned_key = " +
                  std::string(kPin) + "\n");
    // Passing {} leaves the dialog without a connection tester.
    D dialog(nullptr, path, {});
    QCOMPARE(Data(dialog, D::kProtocol), QStringLiteral("ftps-implicit"));
    // The file names no data connection, so the list shows passive, which ftps-implicit brings by
    // default.
    QCOMPARE(Data(dialog, D::kDataConnection), QStringLiteral("passive"));
    QCOMPARE(Data(dialog, D::kPublish), QStringLiteral("rename"));
    QVERIFY(FindControl<QCheckBox>(dialog, D::kSkipUnchanged)->isChecked());
    QVERIFY(!FindControl<QCheckBox>(dialog, D::kTlsVerify)->isChecked());
    QCOMPARE(FindControl<QLineEdit>(dialog, D::kPinnedKey)->text(), QString::fromLatin1(kPin));
    QVERIFY(FindControl<QLineEdit>(dialog, D::kPinnedKey)->isEnabled());
    // With an FTPS protocol the SSH host key field is off and the TLS pin field is on.
    QVERIFY(!FindControl<QLineEdit>(dialog, D::kHostKey)->isEnabled());
    QVERIFY(Result(dialog).isEmpty());

    // To SFTP: the TLS controls and the data connection step aside.
    Choose(dialog, D::kProtocol, "sftp");
    QVERIFY(!FindControl<QLineEdit>(dialog, D::kPinnedKey)->isEnabled());
    QVERIFY(!FindControl<QComboBox>(dialog, D::kDataConnection)->isEnabled());
    QVERIFY(FindControl<QLineEdit>(dialog, D::kHostKey)->isEnabled());
    FindControl<QLineEdit>(dialog, D::kHostKey)
        ->setText(QStringLiteral("SHA256:nThbg6kXUpJWGl7E1IGOCspRomTxdCARLviKw6E5SY8"));
    FindControl<QCheckBox>(dialog, D::kSkipUnchanged)->setChecked(false);
    dialog.accept();
    // 1 is QDialog::Accepted. Later checks use != 1 for an OK that was refused, leaving the dialog
    // open.
    QCOMPARE(dialog.result(), 1);

    // The file is rewritten in place: comments, the blank line and the key order stay, and values
    // change on their own lines. Keys the file lacked are appended at the end, the host key is
    // written without its "SHA256:" prefix, and sftp's data connection default, active, is written
    // out.
    QCOMPARE(QString::fromStdString(ReadFile(path)),
             QString::fromStdString("# written by hand\n"
                                    "protocol = sftp\n"
                                    "\n"
                                    "   # a comment = not a key\n"
                                    "publish = rename\n"
                                    "skip_unchanged = no\n"
                                    "tls_verify = no\n"
                                    "tls_pinned_key = " +
                                    std::string(kPin) +
                                    "\n"
                                    "data_connection = active\n"
                                    "ssh_host_key_sha256 = nThbg6kXUpJWGl7E1IGOCspRomTxdCARLviKw6E5SY8\n"
                                    "max_drop = 50\n"));
    struct stat st {};
    QCOMPARE(::stat(path.c_str(), &st), 0);
    // The written file is readable and writable by its owner only (0600).
    QCOMPARE(st.st_mode & 0777, 0600u);

    // Opened again, it shows what it wrote.
    D again(nullptr, path, {});
    // Shown() returns the settings the controls display, and these must equal what
    // LoadConnectionSettings reads from the file just written.
    QVERIFY(again.Shown() == LoadConnectionSettings(path).settings);
  }

  void withoutAFileShowsTodaysBehaviourAndFtpsTurnsPassive() {
    TempDir dir;
    const std::string path = dir / "ravelin.conf";
    D dialog(nullptr, path, {});
    ConnectionSettings expected;  // the defaults, the data connection and the publish mode written out
    expected.data_connection = DataConnection::kActive;
    expected.publish = PublishMode::kDirect;
    // With no file, the dialog shows the default settings, with the data connection and publish
    // mode made explicit as active and direct.
    QVERIFY(dialog.Shown() == expected);
    QVERIFY(FindControl<QCheckBox>(dialog, D::kTlsVerify)->isChecked());
    QVERIFY(!FindControl<QLineEdit>(dialog, D::kPinnedKey)->isEnabled());

    // Choosing ftps switches the data connection to passive and turns the pin field on.
    Choose(dialog, D::kProtocol, "ftps");
    QCOMPARE(Data(dialog, D::kDataConnection), QStringLiteral("passive"));
    QVERIFY(FindControl<QLineEdit>(dialog, D::kPinnedKey)->isEnabled());
    dialog.reject();
    QCOMPARE(dialog.result(), 2);
    QVERIFY(!std::filesystem::exists(path));  // Cancel writes nothing
  }

  void aFaultyFileIsNamedAndAFaultyEntryIsRefused() {
    TempDir dir;
    const std::string path = dir / "ravelin.conf";
    const std::string text = "publish = rename\nprotocol = ftpz\n";
    WriteFile(path, text);
    D dialog(nullptr, path, {});
    QCOMPARE(Result(dialog), QStringLiteral("Unable to use ravelin.conf: protocol = ftpz is not allowed"));
    QCOMPARE(Data(dialog, D::kPublish), QStringLiteral("rename"));  // read before the fault

    Choose(dialog, D::kProtocol, "ftps");
    FindControl<QLineEdit>(dialog, D::kPinnedKey)->setText(QStringLiteral("sha256//not-a-pin"));
    dialog.accept();
    // A value the parser refuses keeps the dialog open and shows the parser's message, and the
    // file stays byte for byte as it was.
    QVERIFY(dialog.result() != 1);
    QCOMPARE(Result(dialog),
             QStringLiteral("Unable to use ravelin.conf: tls_pinned_key = sha256//not-a-pin is not allowed"));
    QCOMPARE(ReadFile(path), text);

    FindControl<QLineEdit>(dialog, D::kPinnedKey)->setText(QString::fromLatin1(kPin));
    // The shrink guard: a percentage, 0 to 100; an empty entry is refused,
    // never taken for the default.
    auto* max_drop = FindControl<QLineEdit>(dialog, D::kMaxDrop);
    QCOMPARE(max_drop->text(), QStringLiteral("50"));
    max_drop->setText(QString());
    dialog.accept();
    QVERIFY(dialog.result() != 1);
    // An empty entry shows as nothing between "=" and "is", leaving two spaces.
    QCOMPARE(Result(dialog), QStringLiteral("Unable to use ravelin.conf: max_drop =  is not allowed"));
    max_drop->setText(QStringLiteral("30"));
    dialog.accept();
    QCOMPARE(dialog.result(), 1);
    // Once every entry is valid, OK writes the file, and the protocol and max_drop read back from
    // it.
    QCOMPARE(LoadConnectionSettings(path).settings.protocol, Protocol::kFtps);
    QCOMPARE(LoadConnectionSettings(path).settings.max_drop, 30);
  }

  // Which controls each protocol uses, and the data connection and publish
  // mode a protocol brings along when it is chosen.
  void controlsFollowTheProtocol_data() {
    // The columns say whether the data connection, publish, TLS, SSH and S3 controls are enabled
    // for the row's protocol, and give the data connection and publish values that protocol brings
    // along.
    QTest::addColumn<QString>("protocol");
    QTest::addColumn<bool>("data");
    QTest::addColumn<bool>("publish");
    QTest::addColumn<bool>("tls");
    QTest::addColumn<bool>("ssh");
    QTest::addColumn<bool>("s3");
    QTest::addColumn<QString>("data_default");
    QTest::addColumn<QString>("publish_default");
    QTest::newRow("ftp") << "ftp" << true << true << false << false << false << "active"
                         << "direct";
    QTest::newRow("ftps") << "ftps" << true << true << true << false << false << "passive"
                          << "rename";
    QTest::newRow("ftps-implicit") << "ftps-implicit" << true << true << true << false << false << "passive"
                                   << "rename";
    // sftp and https have no data connection list but keep publish, and their data connection
    // value still reads active.
    QTest::newRow("sftp") << "sftp" << false << true << false << true << false << "active"
                          << "rename";
    QTest::newRow("https") << "https" << false << true << true << false << false << "active"
                           << "rename";
    // s3 turns publish off as well, and it is the only protocol with the region and addressing
    // controls on.
    QTest::newRow("s3") << "s3" << false << false << true << false << true << "active"
                        << "direct";
  }
  void controlsFollowTheProtocol() {
    QFETCH(QString, protocol);
    QFETCH(QString, data_default);
    QFETCH(QString, publish_default);
    TempDir dir;
    D dialog(nullptr, dir / "ravelin.conf", {});
    // The lists set to the opposite of the defaults, so that each choice shows.
    const auto set_other = [&](int id, const QString& value) {
      auto* box = FindControl<QComboBox>(dialog, id);
      box->setCurrentIndex(box->findData(value) == 0 ? 1 : 0);
    };
    set_other(D::kDataConnection, data_default);
    set_other(D::kPublish, publish_default);
    Choose(dialog, D::kProtocol, protocol.toLatin1().constData());
    // Controls are looked up by the object name that ControlName gives each id.
    const auto enabled = [&](int id) { return dialog.findChild<QWidget*>(ControlName(id))->isEnabled(); };
    // QTEST compares the value with the named column of the current row.
    QTEST(enabled(D::kDataConnection), "data");
    QTEST(enabled(D::kPublish), "publish");
    QTEST(enabled(D::kTlsVerify), "tls");
    // The pin field follows the same tls column as the verify box.
    QTEST(enabled(D::kPinnedKey), "tls");
    QTEST(enabled(D::kHostKey), "ssh");
    QTEST(enabled(D::kS3Region), "s3");
    QTEST(enabled(D::kS3Addressing), "s3");
    QCOMPARE(Data(dialog, D::kDataConnection), data_default);
    QCOMPARE(Data(dialog, D::kPublish), publish_default);
  }

  void s3KeysRoundTripAndABadRegionIsRefused() {
    TempDir dir;
    const std::string path = dir / "ravelin.conf";
    WriteFile(path, "# shop bucket\nprotocol = https\nmax_drop = 20\n");
    D dialog(nullptr, path, {});
    auto* region = FindControl<QLineEdit>(dialog, D::kS3Region);
    // Region and addressing show their defaults, us-east-1 and path, even while the protocol is
    // https.
    QCOMPARE(region->text(), QStringLiteral("us-east-1"));
    QCOMPARE(Data(dialog, D::kS3Addressing), QStringLiteral("path"));
    Choose(dialog, D::kProtocol, "s3");

    // A region as the stores never spell one: refused with the parser's
    // words, and nothing written.
    region->setText(QStringLiteral("EU_Central"));
    dialog.accept();
    QVERIFY(dialog.result() != 1);
    QCOMPARE(Result(dialog),
             QStringLiteral("Unable to use ravelin.conf: s3_region = EU_Central is not allowed"));
    QCOMPARE(ReadFile(path), std::string("# shop bucket\nprotocol = https\nmax_drop = 20\n"));

    // Spaces around the region are trimmed, so it is stored as "auto".
    region->setText(QStringLiteral(" auto "));
    Choose(dialog, D::kS3Addressing, "virtual");
    dialog.accept();
    QCOMPARE(dialog.result(), 1);
    const ConnectionSettings saved = LoadConnectionSettings(path).settings;
    QCOMPARE(saved.protocol, Protocol::kS3);
    QCOMPARE(saved.s3_region, std::string("auto"));
    QCOMPARE(saved.s3_addressing, S3Addressing::kVirtual);
    QCOMPARE(saved.max_drop, 20);  // the shrink guard kept as the file had it
    // Only the protocol line changed in place, and the comment stays first.
    QVERIFY(ReadFile(path).starts_with("# shop bucket\nprotocol = s3\n"));

    // Opened again, it shows the bucket's keys; back to https they stay in
    // the file as they were, for the next time s3 is chosen.
    D again(nullptr, path, {});
    QCOMPARE(FindControl<QLineEdit>(again, D::kS3Region)->text(), QStringLiteral("auto"));
    QCOMPARE(Data(again, D::kS3Addressing), QStringLiteral("virtual"));
    QVERIFY(FindControl<QLineEdit>(again, D::kS3Region)->isEnabled());
    // Going back to https leaves the s3 keys in the file, and the publish mode in effect becomes
    // rename, which is https's default.
    Choose(again, D::kProtocol, "https");
    again.accept();
    QCOMPARE(again.result(), 1);
    const ConnectionSettings https = LoadConnectionSettings(path).settings;
    QCOMPARE(https.protocol, Protocol::kHttps);
    QCOMPARE(https.EffectivePublish(), PublishMode::kRename);
    QCOMPARE(https.s3_region, std::string("auto"));
    QCOMPARE(https.s3_addressing, S3Addressing::kVirtual);
  }

  void aLineTheDialogCannotMendKeepsItOpen() {
    TempDir dir;
    const std::string path = dir / "ravelin.conf";
    // A misspelt key on the second line, which the dialog has no control for.
    WriteFile(path, "protocol = ftps\nprotocl = sftp\n");
    D dialog(nullptr, path, {});
    QCOMPARE(Result(dialog),
             QStringLiteral("Unable to use ravelin.conf: line 2 gives the unknown key protocl"));
    // OK writes the values shown, but the misspelt key would still fail every
    // pass: the dialog says so instead of closing as if all were well.
    FindControl<QCheckBox>(dialog, D::kSkipUnchanged)->setChecked(true);
    dialog.accept();
    QVERIFY(dialog.result() != 1);
    QCOMPARE(Result(dialog),
             QStringLiteral("Unable to use ravelin.conf: line 2 gives the unknown key protocl"));
    // The values shown are written, yet the file still starts with both of its lines, the misspelt
    // one included.
    QVERIFY(ReadFile(path).starts_with("protocol = ftps\nprotocl = sftp\n"));

    // Once the file is mended outside the dialog, the same dialog's OK succeeds and writes
    // skip_unchanged.
    WriteFile(path, "protocol = ftps\n");  // mended by hand
    dialog.accept();
    QCOMPARE(dialog.result(), 1);
    QVERIFY(LoadConnectionSettings(path).settings.skip_unchanged);
  }

  void testConnectionRunsOffTheWindowThreadAndEndsWithTheDialog() {
    TempDir dir;
    std::atomic<bool> aborted{false};
    std::atomic<int> calls{0};
    // seen records the settings the tester was given, so the checks can see what the dialog passes
    // on.
    ConnectionSettings seen;
    // A server that never answers: the test login waits until it is aborted.
    D dialog(nullptr, dir / "ravelin.conf", [&](const ConnectionSettings& s, TransferAbort& abort) {
      seen = s;
      // The first call succeeds at once. Each later call polls every 5 ms until the dialog
      // requests an abort.
      if (calls++ == 0) return ConnectionCheck{true, "Logged in; the remote directory is there.", ""};
      while (!abort.requested()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
      aborted = true;
      return ConnectionCheck{false, "aborted", ""};
    });
    Choose(dialog, D::kProtocol, "ftps");
    auto* button = FindControl<QPushButton>(dialog, D::kTestConnection);
    button->click();
    // QTRY_COMPARE keeps the event loop turning until the label changes, because the result comes
    // from a test run off the window thread.
    QTRY_COMPARE(Result(dialog), QStringLiteral("Logged in; the remote directory is there."));
    QCOMPARE(seen.protocol, Protocol::kFtps);
    // The data connection in effect is passive, the value ftps brought when it was chosen.
    QCOMPARE(seen.EffectiveDataConnection(), DataConnection::kPassive);
    // The button is enabled again once a test has ended.
    QVERIFY(button->isEnabled());

    // The second test hangs; the dialog keeps answering, and Cancel ends it.
    button->click();
    // While a test runs, testing() is true and the button is off, so a second test cannot start.
    QVERIFY(dialog.testing());
    QVERIFY(!button->isEnabled());
    QCOMPARE(Result(dialog), QStringLiteral("Testing the connection..."));
    // qWait keeps events flowing: the dialog still answers, and the test is still running
    // afterwards.
    QTest::qWait(50);
    QVERIFY(dialog.testing());
    dialog.reject();
    // aborted is already true when reject() returns, so reject() waited for the hanging test to
    // see the abort and end.
    QVERIFY(aborted);
    QVERIFY(!dialog.testing());
    QTest::qWait(20);  // the stopped test's late result changes nothing
    QCOMPARE(Result(dialog), QStringLiteral("Testing the connection..."));
  }

  void testConnectionAgainstARealServerLogsInAndChangesDirectoryOnly() {
    testing::FtpServer server;
    testing::TempDataFolder folder;
    // The data folder's settings point at the local FTP server and its account, and the remote
    // directory is set to "sub".
    folder.SetFtpAccount(server.address(), u"shop", u"s3cret pass");
    SetSlotText(folder.settings->RemoteDirectory, u"sub");
    // MakeConnectionTester is built from the settings block and paths as they stand at this
    // moment.
    D dialog(nullptr, folder.Path("ravelin.conf"), MakeConnectionTester(*folder.settings, folder.paths));
    FindControl<QPushButton>(dialog, D::kTestConnection)->click();
    QTRY_COMPARE_WITH_TIMEOUT(
        Result(dialog), QStringLiteral("Connected and logged in; the remote directory is there."), 30000);

    // The configuration as it is when the dialog opens counts.
    SetSlotText(folder.settings->RemoteDirectory, u"no such folder");
    // This tester is built after the remote directory changed, so it tries "no such folder" and
    // the server answers 550.
    D other(nullptr, folder.Path("ravelin.conf"), MakeConnectionTester(*folder.settings, folder.paths));
    FindControl<QPushButton>(other, D::kTestConnection)->click();
    QTRY_COMPARE_WITH_TIMEOUT(
        Result(other),
        QStringLiteral(
            "Logged in, but the remote directory no such folder could not be set (error 550). The remote "
            "folder does not exist."),
        30000);

    // With a wrong password the login fails, and the dialog shows error 67 with the reason.
    SetSlotText(folder.settings->FtpPassword, u"wrong");
    D refused(nullptr, folder.Path("ravelin.conf"), MakeConnectionTester(*folder.settings, folder.paths));
    FindControl<QPushButton>(refused, D::kTestConnection)->click();
    QTRY_COMPARE_WITH_TIMEOUT(
        Result(refused),
        QStringLiteral("Could not connect or log in (error 67). The user name or password was not accepted."),
        30000);
    // Nothing was stored, and the test wrote nothing into the data folder.
    QCOMPARE(server.received_count(), 0);
    QVERIFY(!std::filesystem::exists(folder.Path("ravelin.conf")));
  }

  // s3 through the dialog: the region typed is the one the request is signed
  // for, and a pinned key is trust enough for a store that no CA of this
  // computer vouches for.
  void testConnectionReachesAnS3BucketWithTheRegionAndPinTyped() {
    testing::S3Server::Options options;
    // The server expects requests signed for eu-central-1.
    options.region = "eu-central-1";
    testing::S3Server s3(options);
    testing::TempDataFolder folder;
    // The S3 access key and secret go into the FTP account fields of the settings.
    folder.SetFtpAccount(s3.address(), Utf8ToUtf16(s3.access_key()), Utf8ToUtf16(s3.secret()));
    SetSlotText(folder.settings->RemoteDirectory, u"shop-bucket/stock");
    D dialog(nullptr, folder.Path("ravelin.conf"), MakeConnectionTester(*folder.settings, folder.paths));
    Choose(dialog, D::kProtocol, "s3");
    // The server's pinned key is given, so the TLS connection is accepted on the pin.
    FindControl<QLineEdit>(dialog, D::kPinnedKey)->setText(QString::fromStdString(s3.pinned_key()));
    auto* button = FindControl<QPushButton>(dialog, D::kTestConnection);
    button->click();  // signed for us-east-1, the default
    // The server refuses a request signed for another region, and the result says so.
    QTRY_VERIFY_WITH_TIMEOUT(Result(dialog).startsWith(QStringLiteral("S3 refused the request: the region")),
                             30000);
    FindControl<QLineEdit>(dialog, D::kS3Region)->setText(QStringLiteral("eu-central-1"));
    button->click();
    QTRY_COMPARE_WITH_TIMEOUT(
        Result(dialog), QStringLiteral("Connected and logged in; the remote directory is there."), 30000);
    // Every request the server logged is a HEAD, so the tests only look at the bucket and write
    // nothing to it.
    for (const testing::LoggedRequest& r : s3.Requests()) QCOMPARE(r.method, std::string("HEAD"));
    // Testing does not create ravelin.conf either.
    QVERIFY(!std::filesystem::exists(folder.Path("ravelin.conf")));
  }
};

QTEST_MAIN(ConnectionDialogTest)
#include "connection_dialog_test.moc"

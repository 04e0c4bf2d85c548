/*
 * Builds the Connection dialog from fixed controls, fills them from the connection file at
 * conf_path_, and keeps the enabled controls in step with the chosen protocol. Every read of the
 * controls goes through Typed(), which writes them into a ConnectionFile whose Parse() decides the
 * settings, so enabling, testing and saving all see the same values. A test runs the given tester
 * on one worker thread and posts its result back to the dialog's thread. There a test id and
 * test_done_ drop the results of tests already stopped. OK saves only when both the typed values
 * and the rewritten file parse without a fault.
 */
#include "ui/settings/connection_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "core/app/paths.h"
#include "core/settings/settings_block.h"
#include "core/transfer/transfer.h"
#include "ui/settings/dialog_controls.h"

namespace ravelin {
namespace {

// The view need not end in a null character, so its length is passed explicitly.
QString Latin1(std::string_view text) {
  return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

// Adds a drop-down whose items show `text` and carry `value` as item data; Select and Value look
// items up by that data, never by the shown text. Its height is fixed at 14 units.
QComboBox* AddList(QDialog& dialog, int id, int x, int y, int w,
                   std::initializer_list<std::pair<std::string_view, const char*>> entries) {
  auto* box = new QComboBox(&dialog);
  SetControlId(*box, id);
  for (const auto& [value, text] : entries) box->addItem(QString::fromUtf8(text), Latin1(value));
  PlaceControl(*box, x, y, w, 14);
  return box;
}

// When no item carries `value`, findData gives -1 and the list is left with no current item; Value
// then reads an empty string.
void Select(QComboBox& box, std::string_view value) { box.setCurrentIndex(box.findData(Latin1(value))); }

std::string Value(const QComboBox& box) { return box.currentData().toString().toStdString(); }

}  // namespace

ConnectionDialog::ConnectionDialog(QWidget* owner, std::string conf_path, ConnectionTester tester)
    : QDialog(owner), conf_path_(std::move(conf_path)), tester_(std::move(tester)) {
  // Runs before any control is placed, since PlaceControl measures with the dialog font that this
  // sets.
  SetUpDialogFrame(*this, QStringLiteral("Connection"), 260, 304);

  AddLabel(*this, QStringLiteral("Protocol"), 7, 9, 60, 8);
  protocol_ =
      AddList(*this, kProtocol, 72, 7, 181,
              {{ProtocolValue(Protocol::kFtp), "ftp (plain FTP)"},
               {ProtocolValue(Protocol::kFtps), "ftps (FTP over TLS, explicit)"},
               {ProtocolValue(Protocol::kFtpsImplicit), "ftps-implicit (TLS from the start, port 990)"},
               {ProtocolValue(Protocol::kSftp), "sftp (SSH, port 22)"},
               {ProtocolValue(Protocol::kHttps), "https (HTTP PUT / WebDAV over TLS)"},
               {ProtocolValue(Protocol::kS3), "s3 (Amazon S3 or a compatible bucket)"}});
  AddLabel(*this, QStringLiteral("Note that ftp sends the password unencrypted."), 72, 24, 181, 8);

  AddLabel(*this, QStringLiteral("Data connection"), 7, 40, 60, 8);
  data_ = AddList(*this, kDataConnection, 72, 38, 181,
                  {{DataConnectionValue(DataConnection::kPassive), "passive (EPSV, then PASV)"},
                   {DataConnectionValue(DataConnection::kActive), "active (PORT)"}});
  AddLabel(*this, QStringLiteral("Publish"), 7, 58, 60, 8);
  publish_ = AddList(*this, kPublish, 72, 56, 181,
                     {{PublishValue(PublishMode::kDirect), "direct (store under the file name)"},
                      {PublishValue(PublishMode::kRename), "rename (temporary name, then rename)"}});
  skip_ = AddCheckBox(*this, kSkipUnchanged, QStringLiteral("Skip the upload when the file is unchanged"), 7,
                      75, 246, 10);
  AddLabel(*this, QStringLiteral("Hold back a timed upload whose list shrank by"), 7, 91, 168, 8);
  max_drop_ = AddEdit(*this, kMaxDrop, 177, 89, 22, 14);
  // The validator limits typing to whole numbers up to 100, but an empty field can still reach
  // Typed().
  max_drop_->setValidator(new QIntValidator(0, 100, max_drop_));
  AddLabel(*this, QStringLiteral("% or more"), 202, 91, 51, 8);

  AddLabel(*this, QStringLiteral("TLS (ftps, ftps-implicit, https, s3)"), 7, 109, 246, 8);
  verify_ = AddCheckBox(*this, kTlsVerify, QStringLiteral("Verify the server's certificate and host name"),
                        16, 121, 237, 10);
  AddLabel(*this, QStringLiteral("Pinned key"), 16, 137, 51, 8);
  pin_ = AddEdit(*this, kPinnedKey, 72, 135, 181, 14);
  pin_->setPlaceholderText(QStringLiteral("sha256//..."));

  AddLabel(*this, QStringLiteral("SSH (sftp)"), 7, 155, 246, 8);
  AddLabel(*this, QStringLiteral("Host key SHA256"), 16, 169, 55, 8);
  host_key_ = AddEdit(*this, kHostKey, 72, 167, 181, 14);
  host_key_->setPlaceholderText(QStringLiteral("recorded at the first login"));

  AddLabel(*this, QStringLiteral("S3 bucket (s3)"), 7, 187, 246, 8);
  AddLabel(*this, QStringLiteral("Region"), 16, 201, 51, 8);
  region_ = AddEdit(*this, kS3Region, 72, 199, 80, 14);
  // The default region is only greyed placeholder text; the field's own text stays empty.
  region_->setPlaceholderText(Latin1(kDefaultS3Region));
  AddLabel(*this, QStringLiteral("Addressing"), 16, 217, 51, 8);
  addressing_ = AddList(*this, kS3Addressing, 72, 215, 181,
                        {{S3AddressingValue(S3Addressing::kPath), "path (endpoint/bucket/file)"},
                         {S3AddressingValue(S3Addressing::kVirtual), "virtual (bucket.endpoint/file)"}});

  test_ = AddPushButton(*this, kTestConnection, QStringLiteral("Test connection"), 7, 236, 62, 14);
  // The wrapped result line, 42 units high, shows test outcomes and load or save faults alike.
  result_ = AddLabel(*this, QString(), 72, 235, 181, 42, Qt::AlignLeft, true);
  // Given an id here because AddLabel gives labels none.
  SetControlId(*result_, kResult);

  QPushButton* ok = AddPushButton(*this, kIdOk, QStringLiteral("OK"), 150, 283, 50, 14, true);
  QPushButton* cancel = AddPushButton(*this, kIdCancel, QStringLiteral("Cancel"), 203, 283, 50, 14);
  ChainTabOrder({protocol_, data_, publish_, skip_, max_drop_, verify_, pin_, host_key_, region_, addressing_,
                 test_, ok, cancel});

  connect(ok, &QPushButton::clicked, this, &ConnectionDialog::accept);
  connect(cancel, &QPushButton::clicked, this, &ConnectionDialog::reject);
  connect(test_, &QPushButton::clicked, this, &ConnectionDialog::StartTest);
  // A protocol chosen by the user brings its own data connection and publish
  // mode with it: FTPS is passive, and everything but plain FTP publishes by
  // rename, unless told otherwise.
  connect(protocol_, &QComboBox::activated, this, [this] {
    // A fresh ConnectionSettings with only the protocol set yields that protocol's default data
    // connection and publish mode, replacing what the two lists showed. Qt emits `activated` only
    // for a user's choice, so Show() setting the protocol does not reset loaded values.
    ConnectionSettings s;
    s.protocol = Shown().protocol;
    Select(*data_, DataConnectionValue(s.EffectiveDataConnection()));
    Select(*publish_, PublishValue(s.EffectivePublish()));
    FollowProtocol();
  });

  // Read before loaded_host_key_ is set, so that accept() can later tell whether the user changed
  // the host key.
  const ConnectionLoad load = LoadConnectionSettings(conf_path_);
  Show(load.settings);
  loaded_host_key_ = load.settings.ssh_host_key_sha256;
  // The values read before the fault are shown; OK replaces the faulty
  // value, and a line that is no setting at all stays for the user to mend.
  ShowFault(load);
  protocol_->setFocus();
}

// Joins any running test, first requesting an abort, so the worker never outlives the controls and
// the abort object it uses.
ConnectionDialog::~ConnectionDialog() { StopTest(); }

// Shows effective values rather than stored ones, so an unset data connection or publish mode
// appears as the protocol's default; FollowProtocol then works from the values just shown.
void ConnectionDialog::Show(const ConnectionSettings& s) {
  Select(*protocol_, ProtocolValue(s.protocol));
  Select(*data_, DataConnectionValue(s.EffectiveDataConnection()));
  Select(*publish_, PublishValue(s.EffectivePublish()));
  skip_->setChecked(s.skip_unchanged);
  max_drop_->setText(QString::number(s.max_drop));
  verify_->setChecked(s.tls_verify);
  pin_->setText(QString::fromStdString(s.tls_pinned_key));
  host_key_->setText(QString::fromStdString(s.ssh_host_key_sha256));
  region_->setText(QString::fromStdString(s.s3_region));
  Select(*addressing_, S3AddressingValue(s.s3_addressing));
  FollowProtocol();
}

void ConnectionDialog::FollowProtocol() {
  // Parses the controls through Shown(), so the enabled set follows the protocol as displayed.
  // Example: with sftp the data list is disabled and the host key edit enabled; with s3 publish is
  // disabled and region and addressing are enabled.
  const Protocol p = Shown().protocol;
  const bool ftp = p == Protocol::kFtp || p == Protocol::kFtps || p == Protocol::kFtpsImplicit;
  const bool tls = UsesTls(p);
  const bool s3 = p == Protocol::kS3;
  data_->setEnabled(ftp);
  publish_->setEnabled(!s3);  // an object is always replaced whole
  verify_->setEnabled(tls);
  pin_->setEnabled(tls);
  host_key_->setEnabled(p == Protocol::kSftp);
  region_->setEnabled(s3);
  addressing_->setEnabled(s3);
}

ConnectionFile ConnectionDialog::Typed() const {
  // Every value goes through the file's own parser, so the dialog and a pass
  // agree on every value and refuse the same ones.
  const auto text = [](const QLineEdit* edit) { return edit->text().trimmed().toStdString(); };
  // Combo values are written as their item data, check boxes as yes or no, and edits trimmed of
  // surrounding spaces; nothing is checked until Parse().
  ConnectionFile file;
  file.Set("protocol", Value(*protocol_));
  file.Set("data_connection", Value(*data_));
  file.Set("publish", Value(*publish_));
  file.Set("skip_unchanged", skip_->isChecked() ? "yes" : "no");
  file.Set("tls_verify", verify_->isChecked() ? "yes" : "no");
  file.Set("tls_pinned_key", text(pin_));
  file.Set("ssh_host_key_sha256", text(host_key_));
  file.Set("max_drop", text(max_drop_));
  file.Set("s3_region", text(region_));
  file.Set("s3_addressing", Value(*addressing_));
  return file;
}

// Parse faults are dropped here; callers that must report them call Typed().Parse() themselves.
ConnectionSettings ConnectionDialog::Shown() const { return Typed().Parse().settings; }

bool ConnectionDialog::ShowFault(const ConnectionLoad& load) {
  // With no fault the result line is left untouched, so an earlier test result stays visible.
  if (load.ok()) return false;
  const std::u16string message = ConnectionLoadMessage(load);
  result_->setText(QString::fromUtf16(message.data(), static_cast<qsizetype>(message.size())));
  return true;
}

void ConnectionDialog::StartTest() {
  // A second click during a test is ignored, as is a dialog built without a tester. StopTest()
  // joins an earlier worker still held, because assigning to a joinable std::thread calls
  // std::terminate.
  if (testing() || !tester_) return;
  StopTest();
  // The typed keys are checked as a pass checks them, before anything is sent.
  const ConnectionLoad load = Typed().Parse();
  if (ShowFault(load)) return;
  result_->setText(QStringLiteral("Testing the connection..."));
  test_->setEnabled(false);
  // A fresh abort object for each test. The worker gets a raw pointer to it, which stays valid
  // because abort_ is reset only after the worker has been joined.
  abort_ = std::make_unique<TransferAbort>();
  test_done_ = false;
  // Example: a test with id 1 is stopped and a new one takes id 2; the queued FinishTest(1) then
  // fails the id check and is dropped.
  const int id = ++test_id_;
  // Settings and tester are copied into the thread, so later edits to the controls or to tester_
  // do not reach a running test.
  worker_ = std::thread([this, id, settings = load.settings, abort = abort_.get(), tester = tester_] {
    const ConnectionCheck check = tester(settings, *abort);
    // Queued to this dialog: dropped if the dialog is gone by then.
    QMetaObject::invokeMethod(
        this, [this, id, check] { FinishTest(id, check); }, Qt::QueuedConnection);
  });
}

void ConnectionDialog::FinishTest(int id, const ConnectionCheck& check) {
  // test_done_ also drops the current test's result once StopTest() has joined it.
  if (id != test_id_ || test_done_) return;  // a test stopped by closing the dialog
  test_done_ = true;
  // The worker posts this call as its last step, so the join only waits for the thread to return.
  if (worker_.joinable()) worker_.join();
  abort_.reset();
  test_->setEnabled(true);
  result_->setText(QString::fromUtf8(check.text.data(), static_cast<qsizetype>(check.text.size())));
  // A host key seen on first use is shown, and recorded by OK.
  if (!check.host_key.empty() && host_key_->text().trimmed().isEmpty())
    host_key_->setText(QString::fromStdString(check.host_key));
}

void ConnectionDialog::StopTest() {
  // Without a joinable worker there is nothing to stop. The abort request lets the tester end
  // early rather than the join waiting out its timeouts.
  if (!worker_.joinable()) return;
  if (abort_) abort_->Request();
  worker_.join();
  // Marks the test done so that its result, possibly still queued, is dropped by FinishTest().
  test_done_ = true;
  abort_.reset();
  test_->setEnabled(true);
}

void ConnectionDialog::accept() {
  // The typed values are checked before anything is written, and the file is read again after
  // writing, so a fault at either step keeps the dialog open with the message in the result line.
  ConnectionFile typed = Typed();
  // A host key left as it was shown keeps what the file holds now: a pass may
  // have recorded one on first use while the dialog was open.
  if (host_key_->text().trimmed().toStdString() == loaded_host_key_) {
    // If this read fails, the typed value, equal to the one first loaded, is kept.
    const ConnectionLoad now = LoadConnectionSettings(conf_path_);
    if (now.ok()) typed.Set("ssh_host_key_sha256", now.settings.ssh_host_key_sha256);
  }
  const ConnectionLoad load = typed.Parse();
  if (ShowFault(load)) return;
  if (!SaveConnectionSettings(conf_path_, load.settings)) {
    result_->setText(QStringLiteral("Unable to write ravelin.conf"));
    return;
  }
  // A line the dialog does not set (an unknown key, a line that is no
  // setting) would still fail every pass: the dialog stays open and names it.
  if (ShowFault(LoadConnectionSettings(conf_path_))) return;
  // The test is stopped only once the dialog is sure to close, so a failed save leaves a running
  // test alone.
  StopTest();
  done(kIdOk);
}

void ConnectionDialog::reject() {
  StopTest();
  done(kIdCancel);
}

ConnectionTester MakeConnectionTester(const SettingsBlock& settings, const Paths& paths) {
  const TransferJob job = MakeTransferJob(settings, paths);
  TransferTimeouts timeouts;
  // One exchange may take as long as a connect plus a reply; the other timeouts keep their
  // defaults.
  timeouts.exchange = timeouts.connect + timeouts.reply;
  return [job, timeouts](const ConnectionSettings& connection, TransferAbort& abort) {
    // Each call copies the captured job, so a test changes only its own copy's connection
    // settings.
    TransferJob test = job;
    test.Options.connection = connection;
    return TestConnection(test, timeouts, &abort);
  };
}

int RunConnectionDialog(QWidget* owner, const SettingsBlock& settings, const Paths& paths) {
  ConnectionDialog dialog(owner, JoinPath(paths.DataFolder, kConnectionFileName),
                          MakeConnectionTester(settings, paths));
  // exec() returns the value passed to done(): kIdOk or kIdCancel.
  return dialog.exec();
}

}  // namespace ravelin

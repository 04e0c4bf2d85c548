#pragma once
// The "Connection" dialog: edits ravelin.conf (protocol, data connection,
// publish mode, skip-unchanged, the shrink guard, the TLS, SSH and S3
// settings) and tests a login with the values shown.
#include <QDialog>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "core/settings/connection_settings.h"
#include "core/transfer/connection_test.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

namespace ravelin {

class TransferAbort;
struct Paths;
struct SettingsBlock;

// Logs in with `settings` (and the server, account and folder of the
// configuration), changes to the remote directory and ends. Runs on a worker
// thread; `abort` ends it early.
using ConnectionTester =
    std::function<ConnectionCheck(const ConnectionSettings& settings, TransferAbort& abort)>;

// The dialog, usable without exec(): constructing it reads the file at
// `conf_path` into the controls; accept() writes the file (keeping its other
// lines) and closes with 1; reject() closes with 2.
class ConnectionDialog : public QDialog {
  Q_OBJECT

 public:
  // Control ids.
  static constexpr int kProtocol = 1100;
  static constexpr int kDataConnection = 1101;
  static constexpr int kPublish = 1102;
  static constexpr int kSkipUnchanged = 1103;
  static constexpr int kTlsVerify = 1104;
  static constexpr int kPinnedKey = 1105;
  static constexpr int kHostKey = 1106;
  static constexpr int kTestConnection = 1107;
  static constexpr int kResult = 1108;
  static constexpr int kMaxDrop = 1109;
  static constexpr int kS3Region = 1110;
  static constexpr int kS3Addressing = 1111;

  ConnectionDialog(QWidget* owner, std::string conf_path, ConnectionTester tester);
  ~ConnectionDialog() override;

  // The settings the controls show now (up to the first value that is not
  // allowed; the defaults from there on).
  ConnectionSettings Shown() const;
  // True while a test login runs.
  bool testing() const { return worker_.joinable() && !test_done_; }

  void accept() override;
  void reject() override;

 private:
  void Show(const ConnectionSettings& settings);
  // The controls' values as ravelin.conf lines, as typed.
  ConnectionFile Typed() const;
  // Shows `load`'s fault in the result line; false when there is none.
  bool ShowFault(const ConnectionLoad& load);
  void FollowProtocol();
  void StartTest();
  void FinishTest(int id, const ConnectionCheck& check);
  void StopTest();

  std::string conf_path_;
  std::string loaded_host_key_;  // as the file held it when the dialog opened
  ConnectionTester tester_;
  std::thread worker_;
  std::unique_ptr<TransferAbort> abort_;  // of the test under way
  bool test_done_ = true;
  int test_id_ = 0;  // counts the tests started, so a late result of a stopped one is dropped

  QComboBox* protocol_ = nullptr;
  QComboBox* data_ = nullptr;
  QComboBox* publish_ = nullptr;
  QCheckBox* skip_ = nullptr;
  QLineEdit* max_drop_ = nullptr;
  QCheckBox* verify_ = nullptr;
  QLineEdit* pin_ = nullptr;
  QLineEdit* host_key_ = nullptr;
  QLineEdit* region_ = nullptr;
  QComboBox* addressing_ = nullptr;
  QPushButton* test_ = nullptr;
  QLabel* result_ = nullptr;
};

// The test login of the dialog: to the server, with the account and remote
// directory, that `settings` holds now, within the connect and reply
// timeouts.
ConnectionTester MakeConnectionTester(const SettingsBlock& settings, const Paths& paths);

// Runs the dialog modally over `owner` for the ravelin.conf of the data folder
// of `paths`; Test connection logs in to the server, with the account and
// remote directory, that `settings` holds. Returns 1 for OK and 2 for Cancel.
int RunConnectionDialog(QWidget* owner, const SettingsBlock& settings, const Paths& paths);

}  // namespace ravelin

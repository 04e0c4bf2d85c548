#pragma once
// The configuration dialog: FTP account, upload file name, interval, output
// format and the local-only switch. Edits the settings block in place.
#include <QDialog>
#include <string>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QRadioButton;
class QTimer;
class QWidget;

namespace ravelin {
struct SettingsBlock;

// The ids of the dialog's controls (OK and Cancel: kIdOk, kIdCancel).
namespace configuration_ids {
inline constexpr int kFtpServer = 1000;
inline constexpr int kFtpUserName = 1001;
inline constexpr int kUploadInterval = 1002;
inline constexpr int kRemoteDirectory = 1003;
inline constexpr int kFtpPassword = 1006;
inline constexpr int kUploadFileName = 1007;
inline constexpr int kLocalOnly = 1008;
inline constexpr int kXml = 1051;
inline constexpr int kCsv = 1052;
// The two notes about the data folder, labels that the template leaves
// without an id, numbered here so that they can be found.
inline constexpr int kDataFolderNote = 2000;
inline constexpr int kHiddenFolderNote = 2001;
}  // namespace configuration_ids

// Runs the dialog modally over `owner`. OK stores at once and stops/restarts
// `upload_timer`; returns kIdOk or kIdCancel (Escape, close box). The notes
// name `data_folder` as the folder that holds the web page.
int RunConfigurationDialog(QWidget* owner, SettingsBlock& settings, QTimer& upload_timer,
                           const std::string& data_folder);

// The dialog itself, usable without exec(): constructing it fills the
// controls from the block (and stores the default upload file name when the
// block has none); accept() stores and closes with kIdOk, reject() closes
// with kIdCancel.
class ConfigurationDialog : public QDialog {
  Q_OBJECT

 public:
  ConfigurationDialog(QWidget* owner, SettingsBlock& settings, QTimer& upload_timer,
                      const std::string& data_folder);

  void accept() override;
  void reject() override;

 private:
  void FollowFormat(char16_t last_char_upper, char16_t last_char_lower, const char16_t* ext);
  int SelectedInterval() const;

  SettingsBlock& settings_;
  QTimer& upload_timer_;
  QLineEdit* server_ = nullptr;
  QLineEdit* user_ = nullptr;
  QLineEdit* password_ = nullptr;
  QLineEdit* file_name_ = nullptr;
  QLineEdit* directory_ = nullptr;
  QComboBox* interval_ = nullptr;
  QCheckBox* local_only_ = nullptr;
  QRadioButton* xml_ = nullptr;
  QRadioButton* csv_ = nullptr;
};

}  // namespace ravelin

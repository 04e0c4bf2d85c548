#include "ui/settings/configuration_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <algorithm>
#include <cstdint>
#include <string_view>

#include "core/app/upload_file_name_check.h"
#include "core/export/upload_file_name.h"
#include "core/settings/settings_block.h"
#include "ui/settings/dialog_controls.h"

namespace ravelin {
namespace {

using namespace configuration_ids;
using K = ControlKind;

// The controls in template order, which is also the tab order. The texts of
// the two notes about the data folder are made when the dialog opens.
constexpr ControlTemplate kControls[] = {
    {K::kDefaultButton, kIdOk, "OK", 7, 298, 50, 26},
    {K::kButton, kIdCancel, "Cancel", 259, 298, 50, 26},
    {K::kLabel, kNoId, "FTP server", 7, 19, 42, 8},
    {K::kEdit, kFtpServer, nullptr, 52, 17, 257, 14},
    {K::kEdit, kFtpUserName, nullptr, 74, 51, 235, 14},
    {K::kPasswordEdit, kFtpPassword, nullptr, 74, 69, 235, 14},
    {K::kEdit, kUploadFileName, nullptr, 74, 158, 235, 14},
    {K::kLabel, kNoId, "For example ftp.example.com", 63, 34, 111, 8},
    {K::kLabel, kNoId, "Upload interval", 7, 178, 59, 8},
    {K::kComboBox, kUploadInterval, nullptr, 74, 176, 141, 102},
    {K::kCentredLabel, kDataFolderNote, nullptr, 7, 237, 302, 24},
    {K::kLabel, kNoId, "FTP username", 7, 54, 59, 8},
    {K::kLabel, kNoId, "FTP password", 7, 71, 59, 8},
    {K::kLabel, kNoId, "Default remote directory", 7, 86, 59, 19},
    {K::kEdit, kRemoteDirectory, nullptr, 74, 87, 235, 14},
    {K::kLabel, kNoId, "Upload filename", 7, 160, 59, 8},
    {K::kCentredLabel, kNoId,
     "The inventory is uploaded at the specified interval. Tillbook is not required to be active.", 7, 221,
     302, 16},
    {K::kCheckBox, kLocalOnly, "Local file only", 7, 202, 101, 10},
    {K::kCentredLabel, kNoId,
     "The Local file only option is for when the file is to be produced but not uploaded. ", 75, 279, 164,
     18},
    {K::kCentredLabel, kNoId,
     "Say for use by staff with a browser on the local network (the local file is also always produced if "
     "the upload is used). The browser is pointed at inventor.htm in the Tillbook data folder.",
     79, 295, 157, 37},
    {K::kLabel, kNoId,
     "For example data or data\\shop \nNormally not required if the ftp logon is to the web server HTML "
     "folder",
     75, 103, 227, 27},
    {K::kRadioButton, kXml, "XML", 249, 179, 29, 10},
    {K::kRadioButton, kCsv, "CSV", 249, 192, 29, 10},
    {K::kCentredLabel, kHiddenFolderNote, nullptr, 10, 253, 295, 19},
};

void ToSlot(TextSlot& slot, const QString& text) { SetSlotText(slot, Utf16View(text)); }

constexpr char kDataFolderNoteStart[] =
    "No server side configuration is required. A specimen web display page (inventor.htm) is included in "
    "the Tillbook data folder (";
constexpr char kDataFolderNoteEnd[] = "). ";
constexpr char kHiddenFolderAdvice[] =
    "Note that the file manager may need to be set to show hidden folders (Ctrl+H in most file managers) "
    "to make the above folder visible.";

// The data folder as the user knows it: the home folder written as "~".
QString FolderForNote(const std::string& data_folder) {
  QString folder = QFile::decodeName(QByteArray::fromStdString(data_folder));
  const QString home = QDir::homePath();
  if (home.size() > 1 && (folder == home || folder.startsWith(home + QLatin1Char('/'))))
    folder.replace(0, home.size(), QStringLiteral("~"));
  return folder;
}

// True when a folder on the way is hidden from file managers: its name
// starts with a full stop.
bool IsHiddenFolder(const QString& folder) {
  const QStringList parts = folder.split(QLatin1Char('/'), Qt::SkipEmptyParts);
  return std::any_of(parts.begin(), parts.end(), [](const QString& part) {
    return part.startsWith(QLatin1Char('.')) && part != QLatin1String(".") && part != QLatin1String("..");
  });
}

bool TextFits(const QLabel& label, const QString& text) {
  const QRect room = label.contentsRect();
  return room.contains(
      label.fontMetrics().boundingRect(room, int(label.alignment()) | Qt::TextWordWrap, text));
}

// `start` + `folder` + `end`, with the folder's path shortened in the middle
// as far as needed for the whole text to fit `label`.
QString FittedNote(const QLabel& label, const QString& start, const QString& folder, const QString& end) {
  QString text = start + folder + end;
  const QFontMetrics metrics = label.fontMetrics();
  const int step = std::max(1, metrics.averageCharWidth());
  for (int width = label.contentsRect().width(); width > 0 && !TextFits(label, text); width -= step)
    text = start + metrics.elidedText(folder, Qt::ElideMiddle, width) + end;
  return text;
}

}  // namespace

ConfigurationDialog::ConfigurationDialog(QWidget* owner, SettingsBlock& settings, QTimer& upload_timer,
                                         const std::string& data_folder)
    : QDialog(owner), settings_(settings), upload_timer_(upload_timer) {
  SetUpDialogFrame(*this, QStringLiteral("Ravelin configuration"), 316, 332);
  CentreOnScreen(*this);
  AddControls(*this, kControls);

  server_ = FindControl<QLineEdit>(*this, kFtpServer);
  user_ = FindControl<QLineEdit>(*this, kFtpUserName);
  password_ = FindControl<QLineEdit>(*this, kFtpPassword);
  file_name_ = FindControl<QLineEdit>(*this, kUploadFileName);
  directory_ = FindControl<QLineEdit>(*this, kRemoteDirectory);
  interval_ = FindControl<QComboBox>(*this, kUploadInterval);
  interval_->setMaxVisibleItems(kIntervalCount);
  local_only_ = FindControl<QCheckBox>(*this, kLocalOnly);
  xml_ = FindControl<QRadioButton>(*this, kXml);
  csv_ = FindControl<QRadioButton>(*this, kCsv);

  // The folder this program uses, and how to see it where it is hidden.
  auto* note = FindControl<QLabel>(*this, kDataFolderNote);
  const QString folder = FolderForNote(data_folder);
  note->setText(FittedNote(*note, QString::fromLatin1(kDataFolderNoteStart), folder,
                           QString::fromLatin1(kDataFolderNoteEnd)));
  if (IsHiddenFolder(folder))
    FindControl<QLabel>(*this, kHiddenFolderNote)->setText(QString::fromLatin1(kHiddenFolderAdvice));

  connect(FindControl<QPushButton>(*this, kIdOk), &QPushButton::clicked, this, &ConfigurationDialog::accept);
  connect(FindControl<QPushButton>(*this, kIdCancel), &QPushButton::clicked, this,
          &ConfigurationDialog::reject);
  connect(xml_, &QRadioButton::clicked, this, [this] { FollowFormat(u'V', u'v', u"xml"); });
  connect(csv_, &QRadioButton::clicked, this, [this] { FollowFormat(u'L', u'l', u"csv"); });

  // Fill the controls from the block.
  server_->setText(SlotQString(settings_.FtpServer));
  user_->setText(SlotQString(settings_.FtpUserName));
  password_->setText(SlotQString(settings_.FtpPassword));
  // An empty name gets the XML default, whatever the format: this changes the
  // setting itself and stays even when the dialog is cancelled.
  if (SlotEmpty(settings_.UploadFileName))
    SetSlotText(settings_.UploadFileName, DefaultUploadFileName(kOutputXml));
  file_name_->setText(SlotQString(settings_.UploadFileName));
  directory_->setText(SlotQString(settings_.RemoteDirectory));
  for (int i = 0; i < kIntervalCount; ++i) {
    const std::u16string_view name = IntervalName(i);
    interval_->addItem(QString::fromUtf16(name.data(), static_cast<qsizetype>(name.size())));
  }
  const std::int32_t stored = settings_.UploadInterval;
  interval_->setCurrentIndex(stored >= 0 && stored < kIntervalCount ? stored : -1);
  local_only_->setChecked(settings_.LocalOnly != 0);
  (settings_.OutputFormat == kOutputXml ? xml_ : csv_)->setChecked(true);

  server_->setFocus();
}

int ConfigurationDialog::SelectedInterval() const {
  // Text typed into the list's edit field counts as a selection only when it
  // is one of the entries; anything else is no selection.
  const int index = interval_->currentIndex();
  if (index >= 0 && interval_->currentText() == interval_->itemText(index)) return index;
  return interval_->findText(interval_->currentText(), Qt::MatchExactly);
}

void ConfigurationDialog::FollowFormat(char16_t last_char_upper, char16_t last_char_lower,
                                       const char16_t* ext) {
  // The name is read as into a 260-unit buffer: at most 259 units.
  QString name = file_name_->text().left(static_cast<qsizetype>(kTextSlotUnits - 1));
  if (name.size() <= 3) return;
  const char16_t last = name.back().unicode();
  if (last != last_char_upper && last != last_char_lower) return;
  name.replace(name.size() - 3, 3, QString::fromUtf16(ext, 3));
  file_name_->setText(name);
}

void ConfigurationDialog::accept() {
  // The name is the local file and the remote file alike: one that reaches
  // out of its folder or names a file of the program's own is refused, and
  // nothing is stored.
  const QString name = file_name_->text().left(kTextSlotUnits - 1);
  if (const FileNameProblem problem = CheckUploadFileName(Utf16View(name));
      problem != FileNameProblem::kNone) {
    const std::u16string text = UploadFileNameRefusal(Utf16View(name), problem);
    QMessageBox::warning(this, windowTitle(),
                         QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size())));
    file_name_->setFocus();
    file_name_->selectAll();
    return;
  }
  const std::int32_t old_interval = settings_.UploadInterval;
  ToSlot(settings_.FtpServer, server_->text());
  ToSlot(settings_.FtpUserName, user_->text());
  SetSecretSlotText(settings_.FtpPassword, Utf16View(password_->text()));
  ToSlot(settings_.UploadFileName, file_name_->text());
  ToSlot(settings_.RemoteDirectory, directory_->text());
  const int selected = SelectedInterval();
  if (selected >= 0 && selected < kIntervalCount) settings_.UploadInterval = selected;
  // Every OK with an interval restarts the countdown, changed or not.
  if (old_interval != 0) upload_timer_.stop();
  if (settings_.UploadInterval > 0) upload_timer_.start(UploadPeriod(settings_.UploadInterval));
  settings_.LocalOnly = local_only_->isChecked() ? kSwitchOn : kSwitchOff;
  settings_.OutputFormat = csv_->isChecked() ? kOutputCsv : kOutputXml;
  done(kIdOk);
}

void ConfigurationDialog::reject() { done(kIdCancel); }

int RunConfigurationDialog(QWidget* owner, SettingsBlock& settings, QTimer& upload_timer,
                           const std::string& data_folder) {
  ConfigurationDialog dialog(owner, settings, upload_timer, data_folder);
  return dialog.exec();
}

}  // namespace ravelin

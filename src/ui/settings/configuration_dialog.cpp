#include "ui/settings/configuration_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <cstdint>
#include <limits>
#include <string_view>

#include "core/settings/settings_block.h"
#include "ui/settings/dialog_controls.h"

namespace ravelin {
namespace {

constexpr std::u16string_view kDefaultUploadFileName = u"inventor.xml";

void ToSlot(TextSlot& slot, const QString& text) { SetSlotText(slot, Utf16View(text)); }

}  // namespace

int UploadTimerPeriodMs(std::int32_t upload_interval) {
  if (upload_interval <= 0) return 0;
  const std::int64_t period = std::int64_t{upload_interval} * kIntervalUnitMs;
  constexpr std::int64_t kLongest = std::numeric_limits<int>::max();
  return static_cast<int>(period < kLongest ? period : kLongest);
}

ConfigurationDialog::ConfigurationDialog(QWidget* owner, SettingsBlock& settings, QTimer& upload_timer)
    : QDialog(owner), settings_(settings), upload_timer_(upload_timer) {
  SetUpDialogFrame(*this, QStringLiteral("Ravelin configuration"), 316, 332);

  // Controls in template order, which is also the order of their stacking.
  QPushButton* ok = AddPushButton(*this, 1, QStringLiteral("OK"), 7, 298, 50, 26, true);
  QPushButton* cancel = AddPushButton(*this, 2, QStringLiteral("Cancel"), 259, 298, 50, 26);
  AddLabel(*this, QStringLiteral("FTP server"), 7, 19, 42, 8);
  server_ = AddEdit(*this, 1000, 52, 17, 257, 14);
  user_ = AddEdit(*this, 1001, 74, 51, 235, 14);
  password_ = AddEdit(*this, 1006, 74, 69, 235, 14);
  password_->setEchoMode(QLineEdit::Password);
  file_name_ = AddEdit(*this, 1007, 74, 158, 235, 14);
  AddLabel(*this, QStringLiteral("For example ftp.example.com"), 63, 34, 111, 8);
  AddLabel(*this, QStringLiteral("Upload interval"), 7, 178, 59, 8);

  interval_ = new QComboBox(this);
  SetControlId(*interval_, 1002);
  interval_->setEditable(true);
  interval_->setInsertPolicy(QComboBox::NoInsert);
  interval_->setMaxVisibleItems(kIntervalCount);
  // The template's height of 102 units is that of the dropped-down list; the
  // closed box is as high as an edit.
  PlaceControl(*interval_, 74, 176, 141, 14);

  // The example folder is the data folder of this platform.
  AddLabel(*this,
           QStringLiteral("No server side configuration is required. A specimen web display "
                          "page (inventor.htm) is included in the Tillbook data folder "
                          "(~/.config/Quillet/Tillbook). "),
           7, 237, 302, 24, Qt::AlignHCenter, true);
  AddLabel(*this, QStringLiteral("FTP username"), 7, 54, 59, 8);
  AddLabel(*this, QStringLiteral("FTP password"), 7, 71, 59, 8);
  AddLabel(*this, QStringLiteral("Default remote directory"), 7, 86, 59, 19, Qt::AlignLeft, true);
  directory_ = AddEdit(*this, 1003, 74, 87, 235, 14);
  AddLabel(*this, QStringLiteral("Upload filename"), 7, 160, 59, 8);
  AddLabel(*this,
           QStringLiteral("The inventory is uploaded at the specified interval. Tillbook is "
                          "not required to be active."),
           7, 221, 302, 16, Qt::AlignHCenter, true);
  local_only_ = AddCheckBox(*this, 1008, QStringLiteral("Local file only"), 7, 202, 101, 10);
  AddLabel(*this,
           QStringLiteral("The Local file only option is for when the file is to be produced "
                          "but not uploaded. "),
           75, 279, 164, 18, Qt::AlignHCenter, true);
  AddLabel(*this,
           QStringLiteral("Say for use by staff with a browser on the local network (the local "
                          "file is also always produced if the upload is used). The browser "
                          "is pointed at inventor.htm in the Tillbook data folder."),
           79, 295, 157, 37, Qt::AlignHCenter, true);
  AddLabel(*this,
           QStringLiteral("For example data or data\\shop \nNormally not required if the ftp "
                          "logon is to the web server HTML folder"),
           75, 103, 227, 27, Qt::AlignLeft, true);

  xml_ = new QRadioButton(QStringLiteral("XML"), this);
  SetControlId(*xml_, 1051);
  xml_->setFocusPolicy(Qt::ClickFocus);  // no tab stop
  PlaceControl(*xml_, 249, 179, 29, 10);
  csv_ = new QRadioButton(QStringLiteral("CSV"), this);
  SetControlId(*csv_, 1052);
  csv_->setFocusPolicy(Qt::ClickFocus);
  PlaceControl(*csv_, 249, 192, 29, 10);

  AddLabel(*this,
           QStringLiteral("Note that the Folder Options, View settings may need to be set to "
                          "show hidden files to make the above folder visible."),
           10, 253, 295, 19, Qt::AlignHCenter, true);

  ChainTabOrder(
      {ok, cancel, server_, user_, password_, file_name_, interval_, directory_, local_only_, xml_, csv_});

  connect(ok, &QPushButton::clicked, this, &ConfigurationDialog::accept);
  connect(cancel, &QPushButton::clicked, this, &ConfigurationDialog::reject);
  connect(xml_, &QRadioButton::clicked, this, [this] { FollowFormat(u'V', u'v', u"xml"); });
  connect(csv_, &QRadioButton::clicked, this, [this] { FollowFormat(u'L', u'l', u"csv"); });

  // Fill the controls from the block.
  server_->setText(SlotQString(settings_.FtpServer));
  user_->setText(SlotQString(settings_.FtpUserName));
  password_->setText(SlotQString(settings_.FtpPassword));
  // An empty name gets the XML default, whatever the format: this changes the
  // setting itself and stays even when the dialog is cancelled.
  if (SlotEmpty(settings_.UploadFileName)) SetSlotText(settings_.UploadFileName, kDefaultUploadFileName);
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
  const std::int32_t old_interval = settings_.UploadInterval;
  ToSlot(settings_.FtpServer, server_->text());
  ToSlot(settings_.FtpUserName, user_->text());
  ToSlot(settings_.FtpPassword, password_->text());
  ToSlot(settings_.UploadFileName, file_name_->text());
  ToSlot(settings_.RemoteDirectory, directory_->text());
  const int selected = SelectedInterval();
  if (selected >= 0 && selected < kIntervalCount) settings_.UploadInterval = selected;
  // Every OK with an interval restarts the countdown, changed or not.
  if (old_interval != 0) upload_timer_.stop();
  if (settings_.UploadInterval > 0) upload_timer_.start(UploadTimerPeriodMs(settings_.UploadInterval));
  settings_.LocalOnly = local_only_->isChecked() ? kSwitchOn : kSwitchOff;
  settings_.OutputFormat = csv_->isChecked() ? kOutputCsv : kOutputXml;
  done(1);
}

void ConfigurationDialog::reject() { done(2); }

int RunConfigurationDialog(QWidget* owner, SettingsBlock& settings, QTimer& upload_timer) {
  ConfigurationDialog dialog(owner, settings, upload_timer);
  return dialog.exec();
}

}  // namespace ravelin

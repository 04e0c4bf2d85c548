// Saves the configuration, selection and element-name dialogs as PNG files
// (screenshot-configuration.png, screenshot-selection.png,
// screenshot-tagnames.png) into the folder given as the only argument.
// Runs on any Qt platform, the offscreen one included.
#include <QApplication>
#include <QDir>
#include <QPixmap>
#include <QTimer>
#include <cstdio>

#include "core/settings/settings_block.h"
#include "ui/settings/configuration_dialog.h"
#include "ui/settings/field_selection_dialog.h"
#include "ui/settings/tag_names_dialog.h"

namespace {

bool Save(QDialog& dialog, const QDir& folder, const char* name) {
  dialog.show();
  QApplication::processEvents();
  const QString path = folder.filePath(QString::fromLatin1(name));
  if (!dialog.grab().save(path, "PNG")) {
    std::fprintf(stderr, "dialog_screenshots: cannot write %s\n", qPrintable(path));
    return false;
  }
  dialog.hide();
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: dialog_screenshots <folder>\n");
    return 2;
  }
  const QDir folder(QString::fromLocal8Bit(argv[1]));
  if (!folder.exists() && !QDir().mkpath(folder.path())) {
    std::fprintf(stderr, "dialog_screenshots: cannot create %s\n", argv[1]);
    return 1;
  }

  auto settings = std::make_unique<ravelin::SettingsBlock>();
  ravelin::LoadDefaultTagNames(*settings);
  ravelin::SetSlotText(settings->FtpServer, u"ftp.myshop.example");
  ravelin::SetSlotText(settings->FtpUserName, u"myshop");
  ravelin::SetSlotText(settings->FtpPassword, u"secret");
  ravelin::SetSlotText(settings->RemoteDirectory, u"data");
  ravelin::SetSlotText(settings->UploadFileName, u"inventor.xml");
  settings->UploadInterval = 2;
  for (int f = 0; f < ravelin::kExportFieldCount; ++f)
    settings->ExcludeFlags[f] = (f % 3 == 2) ? ravelin::kFieldLeftOut : ravelin::kFieldExported;

  QTimer upload_timer;
  bool ok = true;
  {
    ravelin::ConfigurationDialog dialog(nullptr, *settings, upload_timer);
    ok = Save(dialog, folder, "screenshot-configuration.png") && ok;
  }
  {
    ravelin::FieldSelectionDialog dialog(nullptr, *settings);
    ok = Save(dialog, folder, "screenshot-selection.png") && ok;
  }
  {
    ravelin::TagNamesDialog dialog(nullptr, *settings);
    ok = Save(dialog, folder, "screenshot-tagnames.png") && ok;
  }
  return ok ? 0 : 1;
}

#include "ui/settings/about_dialog.h"

#include <QLabel>
#include <QMainWindow>
#include <QPushButton>

#include "ui/resources/image_resources.h"
#include "ui/settings/dialog_controls.h"
#include "ui/settings/dialog_units.h"

namespace ravelin {
namespace {

constexpr QSize kIconSize(32, 32);

// The screen position of the top-left corner of `owner`'s client area: the
// central widget of a main window, the widget itself otherwise.
QPoint OwnerClientOrigin(const QWidget* owner) {
  if (const auto* main = qobject_cast<const QMainWindow*>(owner); main && main->centralWidget())
    return main->centralWidget()->mapToGlobal(QPoint(0, 0));
  return owner->mapToGlobal(QPoint(0, 0));
}

// A picture at (x, y) dialog units, at the picture's own size, as picture
// controls show their image.
QLabel* AddPicture(QDialog& dialog, const char* name, const QPixmap& picture, int x, int y) {
  auto* label = new QLabel(&dialog);
  label->setObjectName(QString::fromLatin1(name));
  label->setPixmap(picture);
  PlaceControl(*label, x, y, 0, 0);
  label->resize(picture.size());
  return label;
}

}  // namespace

AboutDialog::AboutDialog(QWidget* owner) : QDialog(owner) {
  SetUpDialogFrame(*this, QStringLiteral("About Ravelin"), 236, 116);

  AddPicture(*this, "picture", LoadImageResource(kImageAbout), 17, 16);
  AddLabel(*this, QStringLiteral("Version 2.0"), 115, 38, 114, 8);
  AddLabel(*this, QStringLiteral("Your stock list, live"), 115, 50, 114, 8);
  QPushButton* ok = AddPushButton(*this, kIdOk, QStringLiteral("OK"), 179, 81, 50, 29, true);
  connect(ok, &QPushButton::clicked, this, [this] { done(kIdOk); });
  AddPicture(*this, "icon", LoadImageResource(kImageProgramIcon, kIconSize), 16, 88);
  AddLabel(*this, QStringLiteral("Made for shops"), 42, 94, 73, 8);
  AddLabel(*this, QStringLiteral("on your shop's web site."), 115, 62, 114, 8);

  if (owner != nullptr) move(OwnerClientOrigin(owner));
}

void AboutDialog::reject() { done(kIdCancel); }

int RunAboutDialog(QWidget* owner) {
  AboutDialog dialog(owner);
  return dialog.exec();
}

}  // namespace ravelin

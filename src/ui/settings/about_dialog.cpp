#include "ui/settings/about_dialog.h"

#include <QFontMetrics>
#include <QLabel>
#include <QMainWindow>
#include <QPushButton>

#include "ui/resources/image_resources.h"
#include "ui/settings/dialog_controls.h"
#include "ui/settings/dialog_units.h"

namespace ravelin {
namespace {

constexpr int kDialogWidth = 236;  // dialog units
constexpr int kDialogHeight = 116;

QLabel* AddLabel(QWidget* dialog, const QFontMetrics& metrics, const QString& text, int x, int y, int w,
                 int h) {
  auto* label = new QLabel(text, dialog);
  label->setGeometry(DialogUnitRect(metrics, x, y, w, h));
  return label;
}

// The screen position of the top-left corner of `owner`'s client area: the
// central widget of a main window, the widget itself otherwise.
QPoint OwnerClientOrigin(const QWidget* owner) {
  if (const auto* main = qobject_cast<const QMainWindow*>(owner); main && main->centralWidget())
    return main->centralWidget()->mapToGlobal(QPoint(0, 0));
  return owner->mapToGlobal(QPoint(0, 0));
}

}  // namespace

AboutDialog::AboutDialog(QWidget* owner) : QDialog(owner) {
  setWindowTitle(QStringLiteral("About Ravelin"));
  const QFontMetrics metrics(font());
  setFixedSize(DialogUnitSize(metrics, kDialogWidth, kDialogHeight));

  // Pictures keep their own size, as picture controls do.
  auto* picture = new QLabel(this);
  picture->setObjectName(QStringLiteral("picture"));
  const QPixmap about = LoadImageResource(kImageAbout);
  picture->setPixmap(about);
  picture->setGeometry(QRect(DialogUnitRect(metrics, 17, 16, 87, 60).topLeft(), about.size()));

  AddLabel(this, metrics, QStringLiteral("Version 2.0"), 115, 38, 114, 8);
  AddLabel(this, metrics, QStringLiteral("Your stock list, live"), 115, 50, 114, 8);
  AddLabel(this, metrics, QStringLiteral("on your shop's web site."), 115, 62, 114, 8);

  auto* ok = new QPushButton(QStringLiteral("OK"), this);
  ok->setGeometry(DialogUnitRect(metrics, 179, 81, 50, 29));
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, [this] { done(kIdOk); });

  auto* icon = new QLabel(this);
  icon->setObjectName(QStringLiteral("icon"));
  icon->setPixmap(LoadImageResource(kImageProgramIcon, QSize(32, 32)));
  icon->setGeometry(QRect(DialogUnitRect(metrics, 16, 88, 20, 20).topLeft(), QSize(32, 32)));

  AddLabel(this, metrics, QStringLiteral("Made for shops"), 42, 94, 73, 8);

  if (owner != nullptr) move(OwnerClientOrigin(owner));
}

void AboutDialog::reject() { done(kIdCancel); }

int RunAboutDialog(QWidget* owner) {
  AboutDialog dialog(owner);
  return dialog.exec();
}

}  // namespace ravelin

#include "ui/resources/image_resources.h"

#include <QPainter>
#include <QString>
#include <QSvgRenderer>

// The images live in a resource file of the static window library: it is
// registered by hand, as nothing else pulls its object file into the program.
static void RegisterImageResources() {
  static const bool registered = [] {
    Q_INIT_RESOURCE(ravelin);
    return true;
  }();
  (void)registered;
}

namespace ravelin {
namespace {

// The size an image is drawn at; an empty size for an unknown number.
QSize ImageNominalSize(int number) {
  switch (number) {
    case kImageConfiguration:
    case kImageManualUpload:
    case kImageFieldSelection:
    case kImageTagNames:
    case kImagePressed:
      return {80, 80};
    case kImageLogo:
      return {85, 50};
    case kImageAbout:
      return {130, 98};
    case kImageProgramIcon:
      return {48, 48};
    default:
      return {};
  }
}

}  // namespace

QPixmap LoadImageResource(int number) { return LoadImageResource(number, ImageNominalSize(number)); }

QPixmap LoadImageResource(int number, QSize size) {
  if (ImageNominalSize(number).isEmpty() || size.isEmpty()) return {};
  RegisterImageResources();
  QSvgRenderer renderer(QStringLiteral(":/images/%1.svg").arg(number));
  if (!renderer.isValid()) return {};
  QPixmap pixmap(size);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(size)));
  return pixmap;
}

QIcon LoadProgramIcon() {
  QIcon icon;
  for (const int side : {48, 32, 24, 16})
    icon.addPixmap(LoadImageResource(kImageProgramIcon, QSize(side, side)));
  return icon;
}

}  // namespace ravelin

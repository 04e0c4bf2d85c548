// Renders an SVG image into a square PNG of the given size, for the program's
// icon in the icon theme's fixed sizes:
//   render_icon <in.svg> <out.png> <size>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: render_icon <in.svg> <out.png> <size>\n");
    return 2;
  }
  // No display is needed to draw into an image.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);

  const int size = std::atoi(argv[3]);
  if (size <= 0 || size > 1024) {
    std::fprintf(stderr, "render_icon: bad size %s\n", argv[3]);
    return 2;
  }
  QSvgRenderer svg(QString::fromLocal8Bit(argv[1]));
  if (!svg.isValid()) {
    std::fprintf(stderr, "render_icon: cannot read %s\n", argv[1]);
    return 1;
  }
  QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  {
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // Keep the drawing's proportions, centred in the square.
    QSizeF drawn = svg.defaultSize().isEmpty() ? QSizeF(size, size) : QSizeF(svg.defaultSize());
    drawn.scale(size, size, Qt::KeepAspectRatio);
    svg.render(&painter, QRectF((size - drawn.width()) / 2, (size - drawn.height()) / 2, drawn.width(),
                                drawn.height()));
  }
  if (!image.save(QString::fromLocal8Bit(argv[2]), "PNG")) {
    std::fprintf(stderr, "render_icon: cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}

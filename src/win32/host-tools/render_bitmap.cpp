// Renders the program's SVG images into the files the Windows resource script
// takes: device-independent bitmaps and the icon.
//   render_bitmap <in.svg> <out.bmp> bmp <width> <height> <24|8>
//   render_bitmap <in.svg> <out.ico> ico <size>... [--badge uploading|failed]
// Bitmaps are opaque, drawn on white (the window background they stand on).
// A badge in the icon's lower right corner marks the tray's pictures of an
// upload under way (amber, an upward arrow) and of a failed pass (red, "!"),
// as the Linux tray draws them.
// An 8-bit bitmap carries a palette of the colours it uses. Icon images are
// 32-bit with alpha, each with its AND mask, largest first. The files are
// written byte by byte here, so their layout does not depend on the Qt version.
#include <QColor>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "artwork/tray_badge.h"

namespace {

using ravelin::TrayBadge;

using Bytes = std::vector<std::uint8_t>;

void Put16(Bytes& b, unsigned v) {
  b.push_back(static_cast<std::uint8_t>(v));
  b.push_back(static_cast<std::uint8_t>(v >> 8));
}
void Put32(Bytes& b, std::uint32_t v) {
  Put16(b, v & 0xFFFF);
  Put16(b, v >> 16);
}

QImage Render(QSvgRenderer& svg, int width, int height, bool opaque) {
  QImage image(width, height, QImage::Format_ARGB32);
  image.fill(opaque ? QColor(Qt::white) : QColor(Qt::transparent));
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  svg.render(&painter, QRectF(0, 0, width, height));
  painter.end();
  return image;
}

// The tray's badge on an icon image, if any.
void DrawBadge(QImage& image, std::optional<TrayBadge> badge) {
  if (!badge) return;
  QPainter painter(&image);
  ravelin::DrawTrayBadge(painter, image.width(), *badge);
}

// BITMAPINFOHEADER for a bottom-up image.
void PutInfoHeader(Bytes& b, int width, int height, int bits, std::uint32_t image_size, int colours) {
  Put32(b, 40);
  Put32(b, static_cast<std::uint32_t>(width));
  Put32(b, static_cast<std::uint32_t>(height));
  Put16(b, 1);
  Put16(b, static_cast<unsigned>(bits));
  Put32(b, 0);  // BI_RGB
  Put32(b, image_size);
  Put32(b, 2835);  // 72 dots per inch
  Put32(b, 2835);
  Put32(b, static_cast<std::uint32_t>(colours));
  Put32(b, 0);
}

Bytes Bitmap(const QImage& argb, int bits) {
  const int w = argb.width(), h = argb.height();
  const int stride = ((w * bits + 31) / 32) * 4;
  Bytes pixels;
  std::vector<QRgb> palette;
  if (bits == 8) {
    // A palette of the colours the picture uses, at most 256, without
    // dithering, so the same drawing always gives the same file.
    const QImage indexed =
        argb.convertToFormat(QImage::Format_Indexed8, Qt::ThresholdDither | Qt::AvoidDither);
    const QList<QRgb> table = indexed.colorTable();
    palette.assign(table.begin(), table.end());
    for (int y = h - 1; y >= 0; --y) {
      const uchar* row = indexed.constScanLine(y);
      pixels.insert(pixels.end(), row, row + w);
      pixels.resize(pixels.size() + static_cast<std::size_t>(stride - w), 0);
    }
  } else {
    for (int y = h - 1; y >= 0; --y) {
      const auto* row = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
      for (int x = 0; x < w; ++x) {
        pixels.push_back(static_cast<std::uint8_t>(qBlue(row[x])));
        pixels.push_back(static_cast<std::uint8_t>(qGreen(row[x])));
        pixels.push_back(static_cast<std::uint8_t>(qRed(row[x])));
      }
      pixels.resize(pixels.size() + static_cast<std::size_t>(stride - w * 3), 0);
    }
  }
  const std::uint32_t header_size = 14 + 40 + static_cast<std::uint32_t>(palette.size()) * 4;
  Bytes out;
  out.push_back('B');
  out.push_back('M');
  Put32(out, header_size + static_cast<std::uint32_t>(pixels.size()));
  Put32(out, 0);
  Put32(out, header_size);
  PutInfoHeader(out, w, h, bits, static_cast<std::uint32_t>(pixels.size()), static_cast<int>(palette.size()));
  for (QRgb c : palette) {
    out.push_back(static_cast<std::uint8_t>(qBlue(c)));
    out.push_back(static_cast<std::uint8_t>(qGreen(c)));
    out.push_back(static_cast<std::uint8_t>(qRed(c)));
    out.push_back(0);
  }
  out.insert(out.end(), pixels.begin(), pixels.end());
  return out;
}

// One icon image: the 32-bit XOR bitmap (height counted twice, for the mask)
// followed by the 1-bit AND mask, set where the image is fully transparent.
Bytes IconImage(const QImage& argb) {
  const int s = argb.width();
  Bytes b;
  const int mask_stride = ((s + 31) / 32) * 4;
  PutInfoHeader(b, s, 2 * s, 32, static_cast<std::uint32_t>(s * s * 4 + mask_stride * s), 0);
  for (int y = s - 1; y >= 0; --y) {
    const auto* row = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
    for (int x = 0; x < s; ++x) {
      b.push_back(static_cast<std::uint8_t>(qBlue(row[x])));
      b.push_back(static_cast<std::uint8_t>(qGreen(row[x])));
      b.push_back(static_cast<std::uint8_t>(qRed(row[x])));
      b.push_back(static_cast<std::uint8_t>(qAlpha(row[x])));
    }
  }
  for (int y = s - 1; y >= 0; --y) {
    const auto* row = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
    std::vector<std::uint8_t> mask(static_cast<std::size_t>(mask_stride), 0);
    for (int x = 0; x < s; ++x)
      if (qAlpha(row[x]) == 0)
        mask[static_cast<std::size_t>(x / 8)] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
    b.insert(b.end(), mask.begin(), mask.end());
  }
  return b;
}

Bytes Icon(QSvgRenderer& svg, const std::vector<int>& sizes, std::optional<TrayBadge> badge) {
  std::vector<Bytes> images;
  for (int s : sizes) {
    QImage image = Render(svg, s, s, false);
    DrawBadge(image, badge);
    images.push_back(IconImage(image));
  }
  Bytes out;
  Put16(out, 0);
  Put16(out, 1);  // icon
  Put16(out, static_cast<unsigned>(sizes.size()));
  std::uint32_t offset = 6 + 16 * static_cast<std::uint32_t>(sizes.size());
  for (std::size_t i = 0; i < sizes.size(); ++i) {
    out.push_back(static_cast<std::uint8_t>(sizes[i] >= 256 ? 0 : sizes[i]));
    out.push_back(static_cast<std::uint8_t>(sizes[i] >= 256 ? 0 : sizes[i]));
    out.push_back(0);  // no palette
    out.push_back(0);
    Put16(out, 1);   // planes
    Put16(out, 32);  // bits per pixel
    Put32(out, static_cast<std::uint32_t>(images[i].size()));
    Put32(out, offset);
    offset += static_cast<std::uint32_t>(images[i].size());
  }
  for (const Bytes& image : images) out.insert(out.end(), image.begin(), image.end());
  return out;
}

int Usage() {
  std::fprintf(stderr,
               "usage: render_bitmap <in.svg> <out.bmp> bmp <width> <height> <24|8>\n"
               "       render_bitmap <in.svg> <out.ico> ico <size>... [--badge uploading|failed]\n");
  return 2;
}

int ParseSize(const char* text) {
  const int v = std::atoi(text);
  return v > 0 && v <= 256 ? v : 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5) return Usage();
  // No display is needed to draw into an image.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  QSvgRenderer svg(QString::fromLocal8Bit(argv[1]));
  if (!svg.isValid()) {
    std::fprintf(stderr, "render_bitmap: cannot read %s\n", argv[1]);
    return 1;
  }
  const std::string kind = argv[3];
  Bytes out;
  if (kind == "bmp" && argc == 7) {
    const int w = ParseSize(argv[4]), h = ParseSize(argv[5]), bits = std::atoi(argv[6]);
    if (w == 0 || h == 0 || (bits != 24 && bits != 8)) return Usage();
    out = Bitmap(Render(svg, w, h, true), bits);
  } else if (kind == "ico") {
    std::vector<int> sizes;
    std::optional<TrayBadge> badge;
    for (int i = 4; i < argc; ++i) {
      const std::string arg = argv[i];
      if (arg == "--badge" && i + 1 < argc) {
        const std::string which = argv[++i];
        if (which != "uploading" && which != "failed") return Usage();
        badge = which == "failed" ? TrayBadge::kFailed : TrayBadge::kUploading;
      } else if (ParseSize(argv[i]) == 0) {
        return Usage();
      } else {
        sizes.push_back(ParseSize(argv[i]));
      }
    }
    out = Icon(svg, sizes, badge);
  } else {
    return Usage();
  }
  std::FILE* f = std::fopen(argv[2], "wb");
  if (f == nullptr || std::fwrite(out.data(), 1, out.size(), f) != out.size() || std::fclose(f) != 0) {
    std::fprintf(stderr, "render_bitmap: cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}

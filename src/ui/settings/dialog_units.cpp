#include "ui/settings/dialog_units.h"

#include <QString>

namespace ravelin {
namespace {

// `value` * `base` / `divisor`, rounded to the nearest integer (halves away
// from zero), computed in 64 bits.
int ScaleRounded(int value, int base, int divisor) {
  const long long product = static_cast<long long>(value) * base;
  const long long half = divisor / 2;
  const long long q = product >= 0 ? (product + half) / divisor : (product - half) / divisor;
  return static_cast<int>(q);
}

}  // namespace

QSize DialogBaseUnits(const QFontMetrics& metrics) {
  // The average width is taken over the 52 Latin letters, rounded to the
  // nearest pixel: a figure that describes running text better than the
  // font's nominal average width, which some fonts leave unset.
  static const QString kAlphabet = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
  int width = ScaleRounded(metrics.horizontalAdvance(kAlphabet), 1, 52);
  if (width < 1) width = 1;
  int height = metrics.height();
  if (height < 1) height = 1;
  return {width, height};
}

QRect DialogUnitRect(const QFontMetrics& metrics, int x, int y, int w, int h) {
  const QSize base = DialogBaseUnits(metrics);
  const int left = ScaleRounded(x, base.width(), 4);
  const int top = ScaleRounded(y, base.height(), 8);
  const int right = ScaleRounded(x + w, base.width(), 4);
  const int bottom = ScaleRounded(y + h, base.height(), 8);
  return {QPoint(left, top), QSize(right - left, bottom - top)};
}

QSize DialogUnitSize(const QFontMetrics& metrics, int w, int h) {
  const QSize base = DialogBaseUnits(metrics);
  return {ScaleRounded(w, base.width(), 4), ScaleRounded(h, base.height(), 8)};
}

}  // namespace ravelin

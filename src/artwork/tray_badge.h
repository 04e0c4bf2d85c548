#pragma once
// The badge of the tray's pictures, in the lower right corner of the program
// icon: amber with an upward arrow while an upload is under way, red with "!"
// after a failed pass, on a white ring so that it stands out from the icon
// below it. Header-only, so that the Windows build's image tool (a program of
// the build machine, without the window layer's library) draws the very same
// badge into the tray icons of its resources.
#include <QColor>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QRectF>

#include <algorithm>

namespace ravelin {

enum class TrayBadge { kUploading, kFailed };

// Draws `badge` onto a square picture `side` pixels wide.
inline void DrawTrayBadge(QPainter& painter, int side, TrayBadge badge) {
  const qreal diameter = side * 0.6;
  const QRectF circle(side - diameter, side - diameter, diameter, diameter);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(Qt::white, std::max(1.0, side / 24.0)));
  painter.setBrush(badge == TrayBadge::kFailed ? QColor(0xd0, 0x20, 0x20) : QColor(0xf0, 0x9a, 0x10));
  painter.drawEllipse(circle.adjusted(0.5, 0.5, -0.5, -0.5));

  painter.setPen(Qt::NoPen);
  painter.setBrush(Qt::white);
  const QPointF c = circle.center();
  const qreal u = diameter / 10;  // a tenth of the badge
  if (badge == TrayBadge::kFailed) {
    painter.drawRect(QRectF(c.x() - u * 0.9, c.y() - u * 3.6, u * 1.8, u * 4.4));  // "!"
    painter.drawEllipse(QRectF(c.x() - u, c.y() + u * 1.6, u * 2, u * 2));
  } else {
    QPainterPath arrow;  // an upward arrow
    arrow.moveTo(c.x(), c.y() - u * 3.8);
    arrow.lineTo(c.x() + u * 3.2, c.y() - u * 0.4);
    arrow.lineTo(c.x() + u * 1.1, c.y() - u * 0.4);
    arrow.lineTo(c.x() + u * 1.1, c.y() + u * 3.6);
    arrow.lineTo(c.x() - u * 1.1, c.y() + u * 3.6);
    arrow.lineTo(c.x() - u * 1.1, c.y() - u * 0.4);
    arrow.lineTo(c.x() - u * 3.2, c.y() - u * 0.4);
    arrow.closeSubpath();
    painter.drawPath(arrow);
  }
}

}  // namespace ravelin

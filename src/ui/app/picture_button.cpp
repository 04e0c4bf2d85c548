/*
 * Paints the face for the current state (normal or pressed), scaled smoothly over the whole
 * button. The text is set but never painted, and keyboard focus is refused.
 */
#include "ui/app/picture_button.h"

#include <QPainter>

namespace ravelin {

PictureButton::PictureButton(const QString& text, QPixmap face, QPixmap pressed_face, QWidget* parent)
    : QAbstractButton(parent), face_(std::move(face)), pressed_face_(std::move(pressed_face)) {
  setFocusPolicy(Qt::NoFocus);
  setText(text);
}

void PictureButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.drawPixmap(rect(), current_face());
}

}  // namespace ravelin

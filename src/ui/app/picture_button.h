#pragma once
// A push button that shows a picture instead of a text: its face stretched
// to the button's rectangle, or the shared pressed face while it is held
// down. It draws no focus rectangle and never takes the keyboard focus.
#include <QAbstractButton>
#include <QPixmap>

namespace ravelin {

class PictureButton : public QAbstractButton {
  Q_OBJECT

 public:
  // `text` is never shown; it names the button for accessibility tools.
  PictureButton(const QString& text, QPixmap face, QPixmap pressed_face, QWidget* parent = nullptr);

  // The face shown in the button's current state.
  const QPixmap& current_face() const { return isDown() ? pressed_face_ : face_; }

  QSize sizeHint() const override { return {80, 80}; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QPixmap face_;
  QPixmap pressed_face_;
};

}  // namespace ravelin

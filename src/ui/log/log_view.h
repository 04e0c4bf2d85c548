#pragma once
// The log view: the child window that paints the session log, one row per
// line, black on the window background, with a vertical scroll bar, a sunken
// edge and the logo in its lower right corner. It shows the newest lines
// unless the user scrolled since the last repaint. The scroll bar and the
// mouse wheel scroll it; it never takes the keyboard focus.
#include <QAbstractScrollArea>
#include <QPixmap>
#include <atomic>

#include "core/log/log_view_geometry.h"

namespace ravelin {

class SessionLog;

// The wheel: one notch is 120 units of a wheel event's angle and scrolls
// three lines.
inline constexpr int kWheelUnitsPerNotch = 120;
inline constexpr int kWheelLinesPerNotch = 3;

class LogView : public QAbstractScrollArea {
  Q_OBJECT

 public:
  // Installs itself as `log`'s append hook; the destructor removes the hook
  // before anything of the view goes away.
  LogView(SessionLog& log, QPixmap logo, QWidget* parent = nullptr);
  ~LogView() override;

  // One scroll request (ScrollRequest); `thumb` is the thumb position for a
  // thumb-track request. The scroll bar's actions all come through here.
  void Scroll(int request, int thumb = 0);

  const LogViewGeometry& geometry_state() const { return geometry_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;
  void wheelEvent(QWheelEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void OnScrollBarAction(int action);
  void MeasureFont();
  void SetScrollBox();

  SessionLog& log_;
  QPixmap logo_;
  LogViewGeometry geometry_;
  // Set while a repaint request from the log is queued, so that a burst of
  // appends from any thread queues one repaint.
  std::atomic<bool> repaint_queued_{false};
  // Wheel units not yet amounting to a notch; negative: towards the user.
  int wheel_units_ = 0;
};

}  // namespace ravelin

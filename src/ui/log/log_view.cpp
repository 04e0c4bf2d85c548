#include "ui/log/log_view.h"

#include <QEvent>
#include <QFontMetrics>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QString>
#include <QWheelEvent>
#include <cstdlib>

#include "core/log/session_log.h"

namespace ravelin {

LogView::LogView(SessionLog& log, QPixmap logo, QWidget* parent)
    : QAbstractScrollArea(parent), log_(log), logo_(std::move(logo)) {
  setFrameStyle(QFrame::WinPanel | QFrame::Sunken);
  setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // The view never takes the keyboard focus: keys stay with the main window.
  setFocusPolicy(Qt::NoFocus);
  viewport()->setFocusPolicy(Qt::NoFocus);
  verticalScrollBar()->setFocusPolicy(Qt::NoFocus);
  viewport()->setBackgroundRole(QPalette::Base);
  viewport()->setAutoFillBackground(true);
  MeasureFont();

  QScrollBar* bar = verticalScrollBar();
  connect(bar, &QAbstractSlider::actionTriggered, this, &LogView::OnScrollBarAction);
  // Letting go of the thumb ends the drag where the view already is.
  connect(bar, &QAbstractSlider::sliderReleased, this, [this] {
    Scroll(kScrollThumbPosition, verticalScrollBar()->sliderPosition());
    Scroll(kScrollEnd, 0);
  });

  // Appends may come from any thread; the hook only queues one repaint for
  // the window thread, however many lines arrive before it runs.
  log_.SetAppendHook([this](std::u16string_view) {
    if (repaint_queued_.exchange(true)) return;
    QMetaObject::invokeMethod(
        this,
        [this] {
          repaint_queued_.store(false);
          viewport()->update();
        },
        Qt::QueuedConnection);
  });
}

LogView::~LogView() {
  // After this returns no append can reach the view any more.
  log_.SetAppendHook(nullptr);
}

void LogView::MeasureFont() {
  const QFontMetrics metrics(font());
  geometry_.SetFontMetrics(metrics.height() + metrics.leading(), metrics.averageCharWidth());
}

void LogView::SetScrollBox() {
  QScrollBar* bar = verticalScrollBar();
  bar->setRange(0, geometry_.ScrollMax());
  bar->setPageStep(geometry_.RowsFit() > 0 ? geometry_.RowsFit() : 1);
  bar->setValue(geometry_.TopLine());
}

void LogView::Scroll(int request, int thumb) {
  if (geometry_.Scroll(request, thumb) == 0) return;
  SetScrollBox();
  viewport()->update();
}

void LogView::OnScrollBarAction(int action) {
  QScrollBar* bar = verticalScrollBar();
  int request = kScrollEnd;
  switch (action) {
    case QAbstractSlider::SliderSingleStepSub:
      request = kScrollLineUp;
      break;
    case QAbstractSlider::SliderSingleStepAdd:
      request = kScrollLineDown;
      break;
    case QAbstractSlider::SliderPageStepSub:
      request = kScrollPageUp;
      break;
    case QAbstractSlider::SliderPageStepAdd:
      request = kScrollPageDown;
      break;
    case QAbstractSlider::SliderMove:
      request = kScrollThumbTrack;
      break;
    case QAbstractSlider::SliderToMinimum:
      request = kScrollTop;
      break;
    case QAbstractSlider::SliderToMaximum:
      request = kScrollBottom;
      break;
    default:
      break;
  }
  Scroll(request, bar->sliderPosition());
  // The bar moved its thumb by its own rules; put it where the view is.
  bar->setSliderPosition(geometry_.TopLine());
}

void LogView::resizeEvent(QResizeEvent*) {
  geometry_.Resize(viewport()->width(), viewport()->height());
  SetScrollBox();
}

void LogView::changeEvent(QEvent* event) {
  if (event->type() == QEvent::FontChange) {
    MeasureFont();
    geometry_.Resize(viewport()->width(), viewport()->height());
    SetScrollBox();
    viewport()->update();
  }
  QAbstractScrollArea::changeEvent(event);
}

void LogView::scrollContentsBy(int, int) {
  // Scrolling is handled in Scroll(); every move repaints the whole view.
}

void LogView::wheelEvent(QWheelEvent* event) {
  // A notch (120 units) moves as three line steps of the scroll bar. Finer
  // wheels send parts of a notch; they add up until a whole one is reached.
  const int delta = event->angleDelta().y();
  if ((delta > 0 && wheel_units_ < 0) || (delta < 0 && wheel_units_ > 0)) wheel_units_ = 0;
  wheel_units_ += delta;
  const int notches = wheel_units_ / kWheelUnitsPerNotch;
  wheel_units_ -= notches * kWheelUnitsPerNotch;
  const int request = notches > 0 ? kScrollLineUp : kScrollLineDown;
  for (int step = 0; step < std::abs(notches) * kWheelLinesPerNotch; ++step) Scroll(request);
  event->accept();
}

void LogView::paintEvent(QPaintEvent* event) {
  const bool follow_end = !geometry_.ScrollRepaintPending();
  const QRect area = event->rect();
  const LogViewGeometry::Rows rows = geometry_.ChooseRows(log_.LineCount(), area.top(), area.bottom() + 1);
  if (follow_end) SetScrollBox();

  QPainter painter(viewport());
  painter.setFont(font());
  painter.setPen(Qt::black);
  const int ascent = QFontMetrics(font()).ascent();
  const int x = geometry_.TextX();
  log_.VisitLines(rows.first, rows.end, [&](int index, std::u16string_view text) {
    if (text.empty()) return;
    painter.drawText(QPoint(x, geometry_.RowTop(index) + ascent),
                     QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size())));
  });
  painter.drawPixmap(geometry_.LogoX(), geometry_.LogoY(), logo_);
}

}  // namespace ravelin

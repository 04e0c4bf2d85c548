// The log view as a real widget: what it paints where, its scroll bar, and
// new lines from another thread bringing it back to the end.
#include <QLineEdit>
#include <QScrollBar>
#include <QSignalSpy>
#include <QWheelEvent>
#include <QtTest>
#include <string>
#include <thread>

#include "core/common/utf.h"
#include "core/log/session_log.h"
#include "ui/log/log_view.h"

namespace ravelin {
namespace {

QPixmap Logo() {
  QPixmap logo(85, 50);
  logo.fill(QColor(0, 0, 255));
  return logo;
}

// True when some pixel of `image` in the rectangle is darker than mid grey.
bool HasInk(const QImage& image, const QRect& area) {
  // Clamping the rectangle to the image lets callers pass areas that reach past the viewport's
  // edge without reading outside the picture; if the two do not overlap, the loops never run and
  // the result is false.
  const QRect r = area.intersected(image.rect());
  // QRect's bottom() and right() are inclusive, so the loops use <= to cover the last row and
  // column as well.
  for (int y = r.top(); y <= r.bottom(); ++y)
    for (int x = r.left(); x <= r.right(); ++x)
      if (qGray(image.pixel(x, y)) < 128) return true;
  return false;
}

// One turn of the wheel over `widget` by `delta` (120 is one notch away from
// the user), delivered as the window system delivers it.
void Wheel(QWidget* widget, int delta) {
  // The turn lands at the widget's centre, using integer division, so it is over the text area
  // rather than an edge.
  const QPointF at(widget->width() / 2, widget->height() / 2);
  // Only the angle delta is set and the pixel delta stays empty, so the view can only use notches
  // of 120. A positive y scrolls toward the start of the log.
  QWheelEvent event(at, widget->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                    Qt::NoScrollPhase, false);
  // sendEvent delivers the event synchronously, so the caller can check the top line as soon as
  // this returns.
  QApplication::sendEvent(widget, &event);
}

void AppendNumbered(SessionLog& log, int from, int to) {
  for (int i = from; i <= to; ++i) log.AppendLogLine(Utf8ToUtf16("line " + std::to_string(i)));
}

}  // namespace

class LogViewTest : public QObject {
  Q_OBJECT

 private slots:
  void PaintsEachLineInItsRowAndTheLogoInTheCorner();
  void ScrollBarFollowsTheEndAndMapsItsActions();
  void ThumbDragMovesTheViewAndLettingGoDoesNot();
  void LineFromAnotherThreadBringsTheViewBackToTheEnd();
  void WheelScrollsThreeLinesANotchWithoutTakingTheFocus();
  void NeverTakesTheKeyboardFocus();
};

// Rows 0 and 2 hold wide glyphs and row 1 holds only spaces, so ink must appear in the first and
// third rows and nowhere in the second.
void LogViewTest::PaintsEachLineInItsRowAndTheLogoInTheCorner() {
  SessionLog log;
  log.AppendLogLine(u"WWWWWWWW");
  log.AppendLogLine(u"  ");
  log.AppendLogLine(u"WWWWWWWW");
  LogView view(log, Logo());
  view.resize(400, 300);
  view.show();
  QVERIFY(QTest::qWaitForWindowExposed(&view));

  const QImage image = view.viewport()->grab().toImage();
  const LogViewGeometry& g = view.geometry_state();
  const int h = g.LineHeight();
  const int x = g.TextX();
  QVERIFY(HasInk(image, QRect(x, g.RowTop(0), 80, h)));
  // Shrinking the blank row by two pixels at the top and bottom keeps the edges of the
  // neighbouring rows' glyphs out of the check.
  QVERIFY(!HasInk(image, QRect(x, g.RowTop(1) + 2, 80, h - 4)));
  QVERIFY(HasInk(image, QRect(x, g.RowTop(2), 80, h)));
  // The strip from x 0 to one pixel before the text column, down to the top of row 3, must stay
  // blank.
  QVERIFY(!HasInk(image, QRect(0, 0, x - 1, g.RowTop(3))));  // nothing left of the text column
  // The logo is 85 by 50, so placing it 90 from the right and 56 from the bottom leaves 5 pixels
  // to the right and 6 below it.
  QCOMPARE(g.LogoX(), view.viewport()->width() - 90);
  QCOMPARE(g.LogoY(), view.viewport()->height() - 56);
  // The point (40, 25) inside the logo is near the middle of the 85 by 50 picture, so it must show
  // the pure blue fill.
  QCOMPARE(image.pixelColor(g.LogoX() + 40, g.LogoY() + 25), QColor(0, 0, 255));
  // Two pixels left of the logo the viewport's Base colour shows, so the logo is painted at its
  // own width and not stretched.
  QCOMPARE(image.pixelColor(g.LogoX() - 2, g.LogoY() + 25), view.viewport()->palette().color(QPalette::Base));
}

void LogViewTest::ScrollBarFollowsTheEndAndMapsItsActions() {
  SessionLog log;
  AppendNumbered(log, 1, 99);
  LogView view(log, Logo());
  view.show();
  QVERIFY(QTest::qWaitForWindowExposed(&view));
  const int line = view.geometry_state().LineHeight();
  // The height is 20 line heights plus whatever the frame adds around the viewport, so exactly 20
  // rows fit.
  view.resize(400, 20 * line + view.height() - view.viewport()->height());
  // The resize reaches the view through events, so the row count is polled until it settles.
  QTRY_COMPARE(view.geometry_state().RowsFit(), 20);
  view.viewport()->repaint();

  QScrollBar* bar = view.verticalScrollBar();
  QCOMPARE(view.geometry_state().TopLine(), 79);
  QCOMPARE(bar->maximum(), 81);
  QCOMPARE(bar->value(), 79);

  struct Step {
    QAbstractSlider::SliderAction action;
    int expected;
  };
  // A single step moves one line and a page step moves 20 rows: 79 - 1 = 78, 78 - 20 = 58, 58 + 1
  // = 59, 59 + 20 = 79.
  const Step steps[] = {
      {QAbstractSlider::SliderSingleStepSub, 78}, {QAbstractSlider::SliderPageStepSub, 58},
      {QAbstractSlider::SliderSingleStepAdd, 59}, {QAbstractSlider::SliderPageStepAdd, 79},
      {QAbstractSlider::SliderToMinimum, 0},      {QAbstractSlider::SliderToMaximum, 81},
  };
  for (const Step& s : steps) {
    bar->triggerAction(s.action);
    QCOMPARE(view.geometry_state().TopLine(), s.expected);
    QCOMPARE(bar->value(), s.expected);
    view.viewport()->repaint();  // the scroll's own repaint keeps the place
    QCOMPARE(view.geometry_state().TopLine(), s.expected);
  }
  view.viewport()->repaint();  // any other repaint returns to the end
  QCOMPARE(view.geometry_state().TopLine(), 79);
  QCOMPARE(bar->value(), 79);
}

// A drag moves the view while the thumb is down. The request that comes on release, and any
// thumb-position request, must leave the top line where the drag put it.
void LogViewTest::ThumbDragMovesTheViewAndLettingGoDoesNot() {
  SessionLog log;
  AppendNumbered(log, 1, 99);
  LogView view(log, Logo());
  view.resize(400, 200);
  view.show();
  QVERIFY(QTest::qWaitForWindowExposed(&view));
  view.viewport()->repaint();
  const int end = view.geometry_state().TopLine();
  QScrollBar* bar = view.verticalScrollBar();

  bar->setSliderDown(true);
  bar->setSliderPosition(12);  // dragging: a thumb-track request
  QCOMPARE(view.geometry_state().TopLine(), 12);
  view.viewport()->repaint();
  bar->setSliderDown(false);  // letting go: a thumb-position request
  QCOMPARE(view.geometry_state().TopLine(), 12);
  // After the release, no repaint caused by a scroll is left waiting to hold the place.
  QVERIFY(!view.geometry_state().ScrollRepaintPending());
  view.Scroll(kScrollThumbPosition, 30);
  QCOMPARE(view.geometry_state().TopLine(), 12);
  view.Scroll(kScrollThumbTrack, 30);
  QCOMPARE(view.geometry_state().TopLine(), 30);
  QCOMPARE(bar->value(), 30);
  // The top line at the end differs from 30, so the 30 seen above came from the track request and
  // not from a return to the end.
  QVERIFY(end != 30);
}

void LogViewTest::LineFromAnotherThreadBringsTheViewBackToTheEnd() {
  SessionLog log;
  AppendNumbered(log, 1, 60);
  LogView view(log, Logo());
  view.resize(400, 300);
  view.show();
  QVERIFY(QTest::qWaitForWindowExposed(&view));
  view.viewport()->repaint();
  const int rows = view.geometry_state().RowsFit();
  view.Scroll(kScrollTop);
  view.viewport()->repaint();
  QCOMPARE(view.geometry_state().TopLine(), 0);

  // The 20 lines are appended on another thread while the view stays at the top. Then 60 + 20 = 80
  // lines exist, and the end's top line is 80 minus the rows that fit.
  std::thread writer([&log] {
    for (int i = 0; i < 20; ++i) log.AppendLogLine(u"from the transfer");
  });
  // Joining first means all 20 lines are in the log before the wait starts. The view still learns
  // of them through the event loop, hence QTRY below.
  writer.join();
  QTRY_COMPARE(view.geometry_state().TopLine(), 80 - rows);
  QCOMPARE(view.verticalScrollBar()->value(), 80 - rows);
}

void LogViewTest::WheelScrollsThreeLinesANotchWithoutTakingTheFocus() {
  SessionLog log;
  AppendNumbered(log, 1, 99);
  QWidget window;
  auto* edit = new QLineEdit(&window);
  auto* view = new LogView(log, Logo(), &window);
  const int line = view->geometry_state().LineHeight();
  // The height is 20 line heights plus the frame on both edges, so 20 rows fit below the line
  // edit, which keeps the focus.
  view->setGeometry(0, 30, 400, 20 * line + view->frameWidth() * 2);
  window.resize(400, view->geometry().bottom() + 1);
  window.show();
  QVERIFY(QTest::qWaitForWindowActive(&window));
  edit->setFocus();
  QTRY_COMPARE(view->geometry_state().RowsFit(), 20);
  view->viewport()->repaint();
  QCOMPARE(view->geometry_state().TopLine(), 79);

  struct Turn {
    int delta;
    int top_line;
  };
  // 120 per notch gives three lines: 79 - 3 = 76, then 76 - 6 = 70, 70 + 3 = 73. The two halves of
  // 60 add up to one notch before any move. The last two rows are held at 81 and 0, the bar's
  // range.
  const Turn turns[] = {
      {120, 76},        // one notch up: three lines
      {240, 70},        // two notches
      {-120, 73},       // one notch down
      {60, 73},         // half a notch (a fine-grained wheel) moves nothing yet...
      {60, 70},         // ...the other half does
      {-120 * 10, 81},  // down to the bottom of the range
      {120 * 40, 0},    // up to the top
  };
  for (const Turn& turn : turns) {
    Wheel(view->viewport(), turn.delta);
    QCOMPARE(view->geometry_state().TopLine(), turn.top_line);
    QCOMPARE(view->verticalScrollBar()->value(), turn.top_line);
    QApplication::processEvents();  // the scroll's own repaint keeps the place
    QCOMPARE(view->geometry_state().TopLine(), turn.top_line);
    QVERIFY(!view->geometry_state().ScrollRepaintPending());
  }
  // After every wheel turn, the keyboard focus is still in the line edit.
  QCOMPARE(QApplication::focusWidget(), edit);
}

void LogViewTest::NeverTakesTheKeyboardFocus() {
  SessionLog log;
  AppendNumbered(log, 1, 99);
  QWidget window;
  auto* edit = new QLineEdit(&window);
  auto* view = new LogView(log, Logo(), &window);
  view->setGeometry(0, 30, 400, 200);
  window.resize(400, 230);
  window.show();
  QVERIFY(QTest::qWaitForWindowActive(&window));
  edit->setFocus();
  QCOMPARE(QApplication::focusWidget(), edit);

  QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, QPoint(50, 50));
  QScrollBar* bar = view->verticalScrollBar();
  // The click goes to the middle of the bar, 3 pixels from its top.
  QTest::mouseClick(bar, Qt::LeftButton, {}, QPoint(bar->width() / 2, 3));
  QTest::mouseClick(view, Qt::LeftButton, {}, QPoint(1, 1));  // the sunken edge
  QCOMPARE(QApplication::focusWidget(), edit);
}

}  // namespace ravelin

QTEST_MAIN(ravelin::LogViewTest)
#include "log_view_test.moc"

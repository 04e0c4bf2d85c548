// The log view's row choice, scroll range, step table and follow-the-end rule.
#include <gtest/gtest.h>

#include "core/log/log_view_geometry.h"

namespace ravelin {
namespace {

constexpr int kLine = 16;  // row height used throughout

LogViewGeometry Sized(int rows_of_height, int extra_pixels = 0) {
  LogViewGeometry g;
  g.SetFontMetrics(kLine, 7);
  g.Resize(400, rows_of_height * kLine + extra_pixels);
  return g;
}

TEST(LogViewGeometry, FewLinesStartAtTheTop) {
  LogViewGeometry g = Sized(30);
  const auto rows = g.ChooseRows(10, 0, g.ClientHeight());
  EXPECT_EQ(rows.first, 0);
  EXPECT_EQ(g.TopLine(), 0);
  EXPECT_EQ(g.ScrollMax(), 71);
  EXPECT_EQ(g.TextX(), 11);
  EXPECT_EQ(g.RowTop(0), kLine - 10);
  EXPECT_EQ(g.RowTop(9), 10 * kLine - 10);
}

TEST(LogViewGeometry, FullLogShowsItsLastRowsAndBottomLeavesTwoEmptyRows) {
  LogViewGeometry g = Sized(20, 7);  // 20 whole rows and a part
  auto rows = g.ChooseRows(99, 0, g.ClientHeight());
  EXPECT_EQ(rows.first, 79);
  EXPECT_EQ(rows.end, 99);
  EXPECT_EQ(g.TopLine(), 79);
  EXPECT_EQ(g.ScrollMax(), 81);

  EXPECT_EQ(g.Scroll(kScrollBottom, 0), 2);
  rows = g.ChooseRows(99, 0, g.ClientHeight());
  EXPECT_EQ(g.TopLine(), 81);
  // The line above the first row peeks in at y -10; no row is drawn past 98.
  EXPECT_EQ(rows.first, 80);
  EXPECT_EQ(g.RowTop(80), -10);
  EXPECT_EQ(rows.end, 99);
  EXPECT_EQ(g.RowTop(98), 18 * kLine - 10);  // row 18 of 0..19: rows 18 and 19 stay empty
}

TEST(LogViewGeometry, RoomForTheWholeRangeLeavesNothingToScroll) {
  for (const int rows : {101, 102, 150}) {
    LogViewGeometry g = Sized(rows);
    EXPECT_EQ(g.ScrollMax(), 0) << rows;
    EXPECT_EQ(g.Scroll(kScrollBottom, 0), 0) << rows;
    EXPECT_EQ(g.Scroll(kScrollThumbTrack, 40), 0) << rows;
  }
  EXPECT_EQ(Sized(100).ScrollMax(), 1);
}

TEST(LogViewGeometry, StepTable) {
  struct Case {
    int request;
    int thumb;
    int expected_top;
  };
  // From line 40 of a 20-row view (scroll range 0..81).
  const Case cases[] = {
      {kScrollLineUp, 0, 39},       {kScrollLineDown, 0, 41},      {kScrollPageUp, 0, 20},
      {kScrollPageDown, 0, 60},     {kScrollThumbPosition, 7, 40}, {kScrollThumbTrack, 7, 7},
      {kScrollThumbTrack, 500, 81}, {kScrollThumbTrack, -3, 0},    {kScrollTop, 0, 0},
      {kScrollBottom, 0, 81},       {kScrollEnd, 0, 40},           {99, 0, 40},
  };
  for (const Case& c : cases) {
    LogViewGeometry g = Sized(20);
    g.Scroll(kScrollThumbTrack, 40);
    g.ChooseRows(99, 0, g.ClientHeight());  // consume the scroll repaint
    const int step = g.Scroll(c.request, c.thumb);
    EXPECT_EQ(g.TopLine(), c.expected_top) << "request " << c.request << " thumb " << c.thumb;
    EXPECT_EQ(step, c.expected_top - 40);
    EXPECT_EQ(g.ScrollRepaintPending(), step != 0) << "request " << c.request;
  }
}

TEST(LogViewGeometry, StepsStopAtTheEndsOfTheRange) {
  LogViewGeometry g = Sized(20);
  EXPECT_EQ(g.Scroll(kScrollLineUp, 0), 0);
  EXPECT_EQ(g.Scroll(kScrollPageUp, 0), 0);
  EXPECT_FALSE(g.ScrollRepaintPending());
  g.Scroll(kScrollBottom, 0);
  EXPECT_EQ(g.Scroll(kScrollPageDown, 0), 0);
  EXPECT_EQ(g.TopLine(), 81);
}

TEST(LogViewGeometry, PagingWithoutAWholeRowMovesOneLine) {
  LogViewGeometry g = Sized(0, kLine - 1);  // rowsFit 0
  EXPECT_EQ(g.ScrollMax(), 101);
  g.ChooseRows(50, 0, g.ClientHeight());
  EXPECT_EQ(g.TopLine(), 50);
  EXPECT_EQ(g.Scroll(kScrollPageUp, 0), -1);
  EXPECT_EQ(g.Scroll(kScrollPageDown, 0), 1);
  EXPECT_EQ(g.TopLine(), 50);
}

TEST(LogViewGeometry, GrowingPullsTheFirstLineDownIntoTheNewRange) {
  LogViewGeometry g = Sized(20);
  g.Scroll(kScrollBottom, 0);
  ASSERT_EQ(g.TopLine(), 81);
  g.Resize(400, 50 * kLine);
  EXPECT_EQ(g.ScrollMax(), 51);
  EXPECT_EQ(g.TopLine(), 51);
  g.Resize(400, 10 * kLine);  // shrinking leaves the first line where it is
  EXPECT_EQ(g.ScrollMax(), 91);
  EXPECT_EQ(g.TopLine(), 51);
}

TEST(LogViewGeometry, OnlyTheRepaintOfAScrollKeepsThePosition) {
  LogViewGeometry g = Sized(20);
  g.ChooseRows(99, 0, g.ClientHeight());
  g.Scroll(kScrollTop, 0);
  auto rows = g.ChooseRows(99, 0, g.ClientHeight());
  EXPECT_EQ(g.TopLine(), 0);
  EXPECT_EQ(rows.first, 0);
  EXPECT_EQ(rows.end, 20);
  // A partial scroll repaint draws the rows its area touches, one line early.
  g.Scroll(kScrollLineDown, 0);
  rows = g.ChooseRows(99, 5 * kLine, 8 * kLine);
  EXPECT_EQ(rows.first, 5);
  EXPECT_EQ(rows.end, 9);
  // Any later repaint (a new line, a resize, an uncovered window) goes back
  // to the end.
  rows = g.ChooseRows(99, 0, g.ClientHeight());
  EXPECT_EQ(g.TopLine(), 79);
  EXPECT_EQ(rows.first, 79);
}

TEST(LogViewGeometry, DegenerateSizesDoNotBreakTheArithmetic) {
  LogViewGeometry g;
  g.SetFontMetrics(0, -3);
  g.Resize(-5, -20);
  EXPECT_EQ(g.LineHeight(), 1);
  EXPECT_EQ(g.RowsFit(), 0);
  EXPECT_EQ(g.ScrollMax(), 101);
  const auto rows = g.ChooseRows(0, 0, 0);
  EXPECT_EQ(rows.first, 0);
  EXPECT_EQ(rows.end, 0);
  EXPECT_EQ(g.LogoX(), -90);
}

}  // namespace
}  // namespace ravelin

#pragma once
// The geometry of the log view, kept apart from any drawing: which log lines
// go into which rows, the scroll position and range, and how scroll requests
// move the view.
//
// The view shows one row per log line. Every repaint that scrolling did not
// cause jumps to the end of the log; a scroll request moves the first shown
// line and marks the next repaint as its own, which keeps that position.

namespace ravelin {

// The scroll requests, numbered as the classic scroll bar requests.
enum ScrollRequest : int {
  kScrollLineUp = 0,
  kScrollLineDown = 1,
  kScrollPageUp = 2,
  kScrollPageDown = 3,
  kScrollThumbPosition = 4,  // the thumb was let go: moves nothing
  kScrollThumbTrack = 5,     // the thumb is being dragged
  kScrollTop = 6,
  kScrollBottom = 7,
  kScrollEnd = 8,  // end of a scroll gesture: moves nothing
};

// Lines index 0..98: the most the session log holds.
inline constexpr int kLogViewLastSlots = 99;
// The upper end of the scroll range counts two rows more than the log holds,
// so that at the bottom of the range the last two rows stay empty.
inline constexpr int kLogViewScrollRows = 101;

// Where the logo goes, measured from the right and bottom edges.
inline constexpr int kLogoRightOffset = 90;
inline constexpr int kLogoBottomOffset = 56;

class LogViewGeometry {
 public:
  // The lines [first, end) to draw.
  struct Rows {
    int first = 0;
    int end = 0;
  };

  // The font's row height (height plus leading) and average character width;
  // a row height below 1 counts as 1.
  void SetFontMetrics(int line_height, int char_width);

  // A new client size: sets the scroll range and pulls the first shown line
  // back into it. Negative sizes count as 0.
  void Resize(int client_width, int client_height);

  // Chooses the lines of a repaint whose update area spans the pixel rows
  // [update_top, update_bottom). A repaint caused by scrolling keeps the scroll
  // position and draws the rows the area touches; any other repaint first
  // moves to the end of a log of `line_count` lines.
  Rows ChooseRows(int line_count, int update_top, int update_bottom);

  // Handles one scroll request; `thumb` is the thumb position for
  // kScrollThumbTrack. Returns the number of lines moved (negative is up); when
  // it is not 0 the next repaint counts as caused by scrolling.
  int Scroll(int request, int thumb);

  // The x of every row's text, and the y of the top of line `index`'s text.
  int TextX() const { return char_width_ + 4; }
  int RowTop(int index) const { return line_height_ * (index - top_line_ + 1) - 10; }
  int LogoX() const { return client_width_ - kLogoRightOffset; }
  int LogoY() const { return client_height_ - kLogoBottomOffset; }

  int RowsFit() const { return client_height_ / line_height_; }
  int LineHeight() const { return line_height_; }
  int CharWidth() const { return char_width_; }
  int ClientWidth() const { return client_width_; }
  int ClientHeight() const { return client_height_; }
  int TopLine() const { return top_line_; }
  int ScrollMax() const { return scroll_max_; }
  bool ScrollRepaintPending() const { return scroll_repaint_; }

 private:
  int line_height_ = 1;
  int char_width_ = 0;
  int client_width_ = 0;
  int client_height_ = 0;
  int top_line_ = 0;
  int scroll_max_ = 0;
  bool scroll_repaint_ = false;
};

}  // namespace ravelin

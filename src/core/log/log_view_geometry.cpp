#include "core/log/log_view_geometry.h"

#include <algorithm>

namespace ravelin {

void LogViewGeometry::SetFontMetrics(int line_height, int char_width) {
  line_height_ = std::max(1, line_height);
  char_width_ = std::max(0, char_width);
}

void LogViewGeometry::Resize(int client_width, int client_height) {
  client_width_ = std::max(0, client_width);
  client_height_ = std::max(0, client_height);
  scroll_max_ = std::max(0, kLogViewScrollRows - RowsFit());
  top_line_ = std::min(top_line_, scroll_max_);
}

LogViewGeometry::Rows LogViewGeometry::ChooseRows(int line_count, int update_top, int update_bottom) {
  Rows rows;
  if (scroll_repaint_) {
    rows.first = std::max(0, update_top / line_height_ + top_line_ - 1);
    rows.end = std::min(kLogViewLastSlots, update_bottom / line_height_ + top_line_);
    scroll_repaint_ = false;
  } else {
    const int rows_fit = RowsFit();
    top_line_ = line_count > rows_fit ? line_count - rows_fit : 0;
    rows.first = top_line_;
    rows.end = std::min(kLogViewLastSlots, top_line_ + rows_fit);
  }
  return rows;
}

int LogViewGeometry::Scroll(int request, int thumb) {
  const int rows_fit = RowsFit();
  int step = 0;
  switch (request) {
    case kScrollLineUp:
      step = -1;
      break;
    case kScrollLineDown:
      step = 1;
      break;
    case kScrollPageUp:
      step = -std::max(1, rows_fit);
      break;
    case kScrollPageDown:
      step = std::max(1, rows_fit);
      break;
    case kScrollThumbTrack:
      step = thumb - top_line_;
      break;
    case kScrollTop:
      step = -top_line_;
      break;
    case kScrollBottom:
      step = scroll_max_ - top_line_;
      break;
    default:
      step = 0;
      break;  // thumb position, end of scroll, unknown
  }
  step = std::max(-top_line_, std::min(step, scroll_max_ - top_line_));
  if (step == 0) return 0;
  top_line_ += step;
  scroll_repaint_ = true;
  return step;
}

}  // namespace ravelin

#pragma once
// What a shop owner sees of the uploads at a glance, without reading the
// session log: whether a pass is under way, whether the last one failed, the
// last successful one (when, how many items, how many bytes), when the next
// timed one runs; and when to say so by a desktop notification: once when
// timed passes start failing after one succeeded, once when they work again,
// never once per failing pass.
#include <cstdint>
#include <optional>
#include <string>

#include "core/log/session_log.h"

namespace ravelin {

// How one pass ended.
struct PassEnd {
  bool ok = false;
  bool uploaded = false;    // the file went to the server; false for "Local file only"
  bool timed = false;       // the timer started it, not the user
  LocalDateTime at;         // when it ended
  std::uint64_t items = 0;  // live items in the export file, for a pass that succeeded
  std::uint64_t bytes = 0;  // the export file's size, for a pass that succeeded
};

// A desktop notification: its summary line and its body.
struct NoticeText {
  std::u16string summary;
  std::u16string body;
};

class UploadStatus {
 public:
  enum class Activity { kIdle, kUploading, kFailed };
  enum class Notice { kNone, kFailing, kWorkingAgain };

  // A pass began: it runs until PassEnded().
  void PassStarted() { under_way_ = true; }
  // A pass ended; returns the notification to show, if any.
  Notice PassEnded(const PassEnd& end);
  // A pass was skipped, as another one was at work on the data folder: it
  // neither worked nor failed, and the state stays as before it.
  void PassSkipped() { under_way_ = false; }

  // Under way while a pass runs; otherwise failed when the last pass failed.
  Activity activity() const;
  const std::optional<PassEnd>& last_success() const { return last_success_; }
  const std::optional<PassEnd>& last_failure() const { return last_failure_; }

  // The lines of the tray's tooltip, joined by "\n". `next_timed_pass` is
  // when the timer runs the next pass; none while the interval is "Manual".
  std::u16string Summary(const std::optional<LocalDateTime>& next_timed_pass) const;

  // The text of the notification `notice` (not kNone) that the last pass
  // brought.
  NoticeText Text(Notice notice) const;

 private:
  bool under_way_ = false;
  bool last_failed_ = false;
  bool failing_told_ = false;  // a "failing" notice is out and not yet answered
  std::optional<PassEnd> last_success_;
  std::optional<PassEnd> last_failure_;
};

// The live items (the records an export writes) of the inventory file or
// working copy at `path`; none when it cannot be read.
std::optional<std::uint64_t> LiveItemCount(const std::string& path);

// "1 item", "312 items".
std::u16string ItemCountText(std::uint64_t items);
// "812 bytes", "85.2 kB", "12.0 MB", "1.3 GB" (powers of 1000, one decimal).
std::u16string ByteCountText(std::uint64_t bytes);

}  // namespace ravelin

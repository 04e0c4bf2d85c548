#pragma once
// What a shop owner sees of the uploads at a glance, without reading the
// session log: whether a pass is under way, whether the last one failed, the
// last successful one (when, how many items, how many bytes), when the next
// timed one runs; and when to say so by a desktop notification: once when
// timed passes start failing after one succeeded, once when they work again,
// never once per failing pass.
//
// It follows the pass state of the data folder (pass_state.h) through the
// starts and ends of the passes of this program, and through the state file
// for the passes of others.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "core/upload/pass_state.h"

namespace ravelin {

// How often a window reads the data folder's pass state file to see the
// passes of other programs (UploadStatus::Follow).
inline constexpr std::chrono::seconds kPassStatePollPeriod{5};

// The most a tray tooltip says: the notification area's tooltip holds 128
// UTF-16 units with its terminator.
inline constexpr std::size_t kTooltipUnits = 127;
// The most a notification's summary and body say: a notification balloon
// holds 64 and 256 units with their terminators.
inline constexpr std::size_t kNoticeSummaryUnits = 63;
inline constexpr std::size_t kNoticeBodyUnits = 255;

// A desktop notification: its summary line and its body.
struct NoticeText {
  std::u16string summary;
  std::u16string body;
};

class UploadStatus {
 public:
  enum class Activity { kIdle, kUploading, kFailed };
  enum class Notice { kNone, kFailing, kWorkingAgain };
  // The text of a moment given in seconds since 1970-01-01 UTC, in local time
  // as the session log writes it ("9:05 Sun Dec 6 2026").
  using TimeText = std::function<std::u16string(std::int64_t seconds)>;

  // `state`: the data folder's pass state when the program started.
  explicit UploadStatus(PassState state = {}) : state_(std::move(state)) {}

  // A pass of this program began; `timed` when the timer started it.
  void PassStarted(bool timed);
  // A pass of this program ended, and the data folder's state is now
  // `state`; returns the notification to show, if any. A timed pass that
  // fails after a success tells (only the timer's passes tell: a pass the
  // user started is watched anyway), and a pass that works after that told.
  Notice PassEnded(const PassState& state);

  // The data folder's state as its file holds it now, read by the window
  // every few seconds: passes of another program (ravelin-pass) end there
  // too. Taken only while no pass of this program is under way, whose end
  // PassEnded() tells; it never brings a notification. True when it changed
  // what the status shows.
  bool Follow(const PassState& state);

  // Under way while a pass runs; otherwise failed when the last pass failed.
  Activity activity() const;
  const PassState& state() const { return state_; }

  // The lines of the tray's tooltip, joined by "\n", at most kTooltipUnits
  // long, the essentials first: what is under way or why the last pass
  // failed, the last successful pass, the next timed one.
  // `next_timed_pass` is when the timer runs the next pass; none while the
  // interval is "Manual".
  std::u16string Summary(std::optional<std::int64_t> next_timed_pass, const TimeText& time_text) const;

  // The text of the notification `notice` (not kNone) that the last pass
  // brought, within kNoticeSummaryUnits and kNoticeBodyUnits.
  NoticeText Text(Notice notice, const TimeText& time_text) const;

 private:
  PassState state_;
  int under_way_ = 0;                // passes started and not yet ended
  bool last_started_timed_ = false;  // how the latest pass began
  bool failing_told_ = false;        // a "failing" notice is out and not yet answered
};

// Why a pass failed: its record (the last line it logged that is not blank)
// and the plain sentence for it (failure_reasons.h), empty when none.
struct FailureReason {
  std::string record;
  std::string_view sentence;
};
FailureReason ReasonOf(const PassFailure& failure);

// The sentence beside its record: "The server refused the connection
// (Internet ftp connect error 12029)."; the record alone when there is no
// sentence.
std::u16string ReasonText(const FailureReason& reason);

// `text` whole when it has at most `units` UTF-16 units; otherwise cut at
// the end of a word and ended with "\u2026" (an ellipsis), within `units`.
std::u16string FitText(std::u16string_view text, std::size_t units);

// "1 item", "312 items".
std::u16string ItemCountText(std::uint64_t items);
// "812 bytes", "85.2 kB", "12.0 MB", "1.3 GB" (powers of 1000, one decimal).
std::u16string ByteCountText(std::uint64_t bytes);

}  // namespace ravelin

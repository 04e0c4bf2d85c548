/*
 * Turns the data folder's pass state into what the tray shows. UploadStatus counts this program's
 * passes between PassStarted and PassEnded, keeps the latest PassState and decides the one-time
 * failing and working-again notices. Follow takes state read from the file only while none of this
 * program's passes runs. The free functions pick a failure's reason and shorten texts to the
 * tooltip and notification limits.
 */
#include "core/upload/upload_status.h"

#include <cstdio>
#include <string_view>

#include "core/common/utf.h"
#include "core/transfer/failure_reasons.h"

namespace ravelin {
namespace {

// Widens each byte to one UTF-16 unit, which keeps the text only for ASCII input, as the digits
// and unit names passed here are.
std::u16string Ascii(std::string_view text) { return std::u16string(text.begin(), text.end()); }

// "9:05 Sun Dec 6 2026, 312 items, 85.2 kB"
std::u16string Details(const PassSuccess& success, const UploadStatus::TimeText& time_text) {
  return time_text(success.time) + u", " + ItemCountText(success.items) + u", " +
         ByteCountText(success.bytes);
}

// The time of day that begins a time text ("9:05" of "9:05 Sun Dec 6 2026").
std::u16string ClockOf(const std::u16string& time_text) { return time_text.substr(0, time_text.find(u' ')); }

}  // namespace

void UploadStatus::PassStarted(bool timed) {
  ++under_way_;
  last_started_timed_ = timed;
}

UploadStatus::Notice UploadStatus::PassEnded(const PassState& state) {
  if (under_way_ > 0) --under_way_;
  state_ = state;
  if (!state_.last_failed) {
    // A success brings a notice only as the answer to a failing notice still out, and it clears
    // that notice.
    if (!failing_told_) return Notice::kNone;
    failing_told_ = false;
    return Notice::kWorkingAgain;
  }
  // A failure tells once: only after a timed start, only with a success on record, and not again
  // until a success answers it. For example, three failing timed passes give kFailing, kNone,
  // kNone.
  if (!last_started_timed_ || !state_.success || failing_told_) return Notice::kNone;
  failing_told_ = true;
  return Notice::kFailing;
}

bool UploadStatus::Follow(const PassState& state) {
  // While one of this program's passes runs, its end brings the state, so file reads are ignored;
  // an unchanged state reports false.
  if (under_way_ > 0 || state == state_) return false;
  state_ = state;
  return true;
}

UploadStatus::Activity UploadStatus::activity() const {
  if (under_way_ > 0) return Activity::kUploading;
  return state_.last_failed ? Activity::kFailed : Activity::kIdle;
}

std::u16string UploadStatus::Summary(std::optional<std::int64_t> next_timed_pass,
                                     const TimeText& time_text) const {
  std::u16string text = u"Ravelin";
  if (under_way_ > 0) {
    text += u": uploading now";
  } else if (state_.last_failed && state_.failure) {
    const FailureReason reason = ReasonOf(*state_.failure);
    if (!reason.sentence.empty())
      text = u"Failed: " + Utf8ToUtf16(reason.sentence);
    else if (!reason.record.empty())
      text = u"Failed: " + Utf8ToUtf16(reason.record);
    else
      text += u": the last pass failed";
  }
  if (const auto& success = state_.success) {
    text += success->server.empty() ? u"\nLast local file: " : u"\nLast upload: ";
    text += Details(*success, time_text);
  } else {
    text += u"\nNo successful upload yet.";
  }
  // The next timed pass is at most 20 minutes away: its time of day says it.
  text +=
      next_timed_pass ? u"\nNext upload at " + ClockOf(time_text(*next_timed_pass)) : u"\nNo timed uploads";
  return FitText(text, kTooltipUnits);
}

NoticeText UploadStatus::Text(Notice notice, const TimeText& time_text) const {
  NoticeText text;
  if (notice == Notice::kFailing && state_.failure) {
    text.summary = u"Ravelin: uploads are failing";
    text.body = u"The timed upload of " + time_text(state_.failure->time) + u" failed.";
    const std::u16string reason = ReasonText(ReasonOf(*state_.failure));
    text.body += reason.empty() ? u" The session log in the Ravelin window says why." : u" " + reason;
    if (state_.success)
      text.body += u" The last one that worked was at " + time_text(state_.success->time) + u".";
  } else if (notice == Notice::kWorkingAgain && state_.success) {
    const PassSuccess& success = *state_.success;
    text.summary = u"Ravelin: uploads work again";
    text.body = u"The upload of " + time_text(success.time) + u" worked: " + ItemCountText(success.items) +
                u", " + ByteCountText(success.bytes) + u".";
  }
  return {FitText(text.summary, kNoticeSummaryUnits), FitText(text.body, kNoticeBodyUnits)};
}

FailureReason ReasonOf(const PassFailure& failure) {
  for (auto line = failure.lines.rbegin(); line != failure.lines.rend(); ++line) {
    // Walks back from the last line; the first line with anything but spaces is the record, and
    // PlainReason gives its sentence.
    if (line->find_first_not_of(' ') != std::string::npos) return {*line, PlainReason(*line)};
  }
  return {};
}

std::u16string ReasonText(const FailureReason& reason) {
  std::u16string record = Utf8ToUtf16(reason.record);
  if (reason.sentence.empty()) return record;
  std::u16string sentence = Utf8ToUtf16(reason.sentence);
  // Drops the sentence's own full stop, so the text ends with a single one after the parenthesis.
  if (!sentence.empty() && sentence.back() == u'.') sentence.pop_back();
  return sentence + u" (" + record + u").";
}

std::u16string FitText(std::u16string_view text, std::size_t units) {
  if (text.size() <= units) return std::u16string(text);
  if (units == 0) return {};
  constexpr char16_t kEllipsis = u'\u2026';
  // Room for the words and the ellipsis; cut where a word ends.
  std::size_t end = text.substr(0, units).find_last_of(u" \n");
  // With no break, or only one at the very start, the cut falls one unit short of the room, to
  // leave space for the ellipsis.
  if (end == std::u16string_view::npos || end == 0) {
    end = units - 1;  // one word longer than the room
    if (end > 0 && text[end - 1] >= 0xD800 && text[end - 1] <= 0xDBFF) --end;  // never half a character
  }
  // Trailing spaces and punctuation are dropped, so the ellipsis never follows ", " or ": ".
  while (end > 0 && (text[end - 1] == u' ' || text[end - 1] == u'\n' || text[end - 1] == u',' ||
                     text[end - 1] == u':' || text[end - 1] == u';'))
    --end;
  std::u16string cut(text.substr(0, end));
  cut += kEllipsis;
  return cut;
}

std::u16string ItemCountText(std::uint64_t items) {
  return Ascii(std::to_string(items)) + (items == 1 ? u" item" : u" items");
}

std::u16string ByteCountText(std::uint64_t bytes) {
  if (bytes < 1000) return Ascii(std::to_string(bytes)) + (bytes == 1 ? u" byte" : u" bytes");
  static constexpr const char* kUnits[] = {"kB", "MB", "GB", "TB", "PB", "EB"};
  constexpr int kUnitCount = sizeof kUnits / sizeof kUnits[0];
  std::uint64_t unit = 1000;
  int index = 0;
  // The next unit once the value, rounded to tenths, would read 1000.0.
  while (index + 1 < kUnitCount && bytes >= unit * 1000 - unit / 20) {
    unit *= 1000;
    ++index;
  }
  // Rounds to the nearest tenth, halves up. For example, 85 249 bytes is 852 tenths of a kB, "85.2
  // kB"; 999 950 bytes has passed the MB threshold and gives 10 tenths, "1.0 MB".
  const std::uint64_t tenth = unit / 10;
  const std::uint64_t tenths = bytes / tenth + (bytes % tenth >= tenth / 2 ? 1 : 0);
  char text[40];
  std::snprintf(text, sizeof text, "%llu.%llu %s", static_cast<unsigned long long>(tenths / 10),
                static_cast<unsigned long long>(tenths % 10), kUnits[index]);
  return Ascii(text);
}

}  // namespace ravelin

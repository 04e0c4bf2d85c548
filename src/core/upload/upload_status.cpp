#include "core/upload/upload_status.h"

#include <cstdio>
#include <string_view>

namespace ravelin {
namespace {

std::u16string Ascii(std::string_view text) { return std::u16string(text.begin(), text.end()); }

// "9:05 Sun Dec 6 2026, 312 items, 85.2 kB"
std::u16string Details(const PassSuccess& success, const UploadStatus::TimeText& time_text) {
  return time_text(success.time) + u", " + ItemCountText(success.items) + u", " +
         ByteCountText(success.bytes);
}

}  // namespace

void UploadStatus::PassStarted(bool timed) {
  ++under_way_;
  last_started_timed_ = timed;
}

UploadStatus::Notice UploadStatus::PassEnded(const PassState& state) {
  if (under_way_ > 0) --under_way_;
  state_ = state;
  if (!state_.last_failed) {
    if (!failing_told_) return Notice::kNone;
    failing_told_ = false;
    return Notice::kWorkingAgain;
  }
  if (!last_started_timed_ || !state_.success || failing_told_) return Notice::kNone;
  failing_told_ = true;
  return Notice::kFailing;
}

bool UploadStatus::Follow(const PassState& state) {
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
  if (under_way_ > 0) text += u"\nUploading now.";
  if (const auto& success = state_.success) {
    text += success->server.empty() ? u"\nLast local file: " : u"\nLast upload: ";
    text += Details(*success, time_text);
  } else {
    text += u"\nNo successful upload yet.";
  }
  if (state_.last_failed && state_.failure) text += u"\nLast pass failed: " + time_text(state_.failure->time);
  if (next_timed_pass)
    text += u"\nNext timed upload: " + time_text(*next_timed_pass);
  else
    text += u"\nNo timed uploads (interval Manual).";
  return text;
}

NoticeText UploadStatus::Text(Notice notice, const TimeText& time_text) const {
  if (notice == Notice::kFailing && state_.failure) {
    std::u16string body = u"The timed upload of " + time_text(state_.failure->time) + u" failed.";
    if (state_.success) body += u" The last one that worked was at " + time_text(state_.success->time) + u".";
    body += u" The session log in the Ravelin window says why.";
    return {u"Ravelin: uploads are failing", body};
  }
  if (notice == Notice::kWorkingAgain && state_.success) {
    const PassSuccess& success = *state_.success;
    return {u"Ravelin: uploads work again", u"The upload of " + time_text(success.time) + u" worked: " +
                                                ItemCountText(success.items) + u", " +
                                                ByteCountText(success.bytes) + u"."};
  }
  return {};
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
  const std::uint64_t tenth = unit / 10;
  const std::uint64_t tenths = bytes / tenth + (bytes % tenth >= tenth / 2 ? 1 : 0);
  char text[40];
  std::snprintf(text, sizeof text, "%llu.%llu %s", static_cast<unsigned long long>(tenths / 10),
                static_cast<unsigned long long>(tenths % 10), kUnits[index]);
  return Ascii(text);
}

}  // namespace ravelin

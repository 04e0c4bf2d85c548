#include "core/upload/upload_status.h"

#include <cstdio>
#include <string_view>

#include "core/export/inventory_record.h"
#include "core/export/record_reader.h"
#include "core/platform/file.h"

namespace ravelin {
namespace {

std::u16string Ascii(std::string_view text) { return std::u16string(text.begin(), text.end()); }

// "9:05 Sun Dec 6 2026, 312 items, 85.2 kB"
std::u16string Details(const PassEnd& end) {
  return FormatTimestamp(end.at) + u", " + ItemCountText(end.items) + u", " + ByteCountText(end.bytes);
}

}  // namespace

UploadStatus::Notice UploadStatus::PassEnded(const PassEnd& end) {
  under_way_ = false;
  last_failed_ = !end.ok;
  if (end.ok) {
    last_success_ = end;
    if (!failing_told_) return Notice::kNone;
    failing_told_ = false;
    return Notice::kWorkingAgain;
  }
  last_failure_ = end;
  // Only the timer's passes tell: a pass the user started is watched anyway.
  if (!end.timed || !last_success_ || failing_told_) return Notice::kNone;
  failing_told_ = true;
  return Notice::kFailing;
}

UploadStatus::Activity UploadStatus::activity() const {
  if (under_way_) return Activity::kUploading;
  return last_failed_ ? Activity::kFailed : Activity::kIdle;
}

std::u16string UploadStatus::Summary(const std::optional<LocalDateTime>& next_timed_pass) const {
  std::u16string text = u"Ravelin";
  if (under_way_) text += u"\nUploading now.";
  if (last_success_) {
    text += last_success_->uploaded ? u"\nLast upload: " : u"\nLast local file: ";
    text += Details(*last_success_);
  } else {
    text += u"\nNo successful upload yet.";
  }
  if (last_failed_ && last_failure_) text += u"\nLast pass failed: " + FormatTimestamp(last_failure_->at);
  if (next_timed_pass)
    text += u"\nNext timed upload: " + FormatTimestamp(*next_timed_pass);
  else
    text += u"\nNo timed uploads (interval Manual).";
  return text;
}

NoticeText UploadStatus::Text(Notice notice) const {
  if (notice == Notice::kFailing && last_failure_) {
    std::u16string body = u"The timed upload of " + FormatTimestamp(last_failure_->at) + u" failed.";
    if (last_success_)
      body += u" The last one that worked was at " + FormatTimestamp(last_success_->at) + u".";
    body += u" The session log in the Ravelin window says why.";
    return {u"Ravelin: uploads are failing", body};
  }
  if (notice == Notice::kWorkingAgain && last_success_) {
    return {u"Ravelin: uploads work again", u"The upload of " + FormatTimestamp(last_success_->at) +
                                                u" worked: " + ItemCountText(last_success_->items) + u", " +
                                                ByteCountText(last_success_->bytes) + u"."};
  }
  return {};
}

std::optional<std::uint64_t> LiveItemCount(const std::string& path) {
  const platform::File file = platform::OpenRegularFileForReading(path);
  if (!file.is_open()) return std::nullopt;
  RecordReader records(file);
  std::uint64_t live = 0;
  while (const unsigned char* record = records.Next())
    if (IsLiveRecord(record)) ++live;
  return live;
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

// The uploads at a glance: the state the tray shows and the notifications,
// fed pass by pass as the window runs them.
#include "core/upload/upload_status.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/common/utf.h"
#include "support/fixed_clock.h"
#include "support/record_builder.h"
#include "support/temp_dir.h"

namespace ravelin {
namespace {

using Notice = UploadStatus::Notice;
using Activity = UploadStatus::Activity;

LocalDateTime At(int hour, int minute) {
  LocalDateTime t = testing::kFixedTime;
  t.hour = hour;
  t.minute = minute;
  return t;
}

PassEnd Ok(int hour, int minute, bool timed = true) {
  return {.ok = true, .uploaded = true, .timed = timed, .at = At(hour, minute), .items = 312, .bytes = 85201};
}
PassEnd Failed(int hour, int minute, bool timed = true) {
  return {.ok = false, .uploaded = false, .timed = timed, .at = At(hour, minute)};
}

std::string Stamp(int hour, int minute) { return Utf16ToUtf8(FormatTimestamp(At(hour, minute))); }

// A day of passes and the notice each one brings.
TEST(UploadStatusTest, TellsOnceWhenTimedPassesStartFailingAndOnceWhenTheyWorkAgain) {
  struct Step {
    const char* what;
    PassEnd end;
    Notice notice;
  };
  const std::vector<Step> day = {
      {"first pass fails: nothing worked yet to compare with", Failed(8, 0), Notice::kNone},
      {"a success after failures never told of", Ok(8, 5), Notice::kNone},
      {"a success", Ok(8, 10), Notice::kNone},
      {"the user's own pass fails: the user is watching", Failed(8, 12, false), Notice::kNone},
      {"a timed pass fails after the last success", Failed(8, 15), Notice::kFailing},
      {"it goes on failing: no more notices", Failed(8, 20), Notice::kNone},
      {"still failing", Failed(8, 25), Notice::kNone},
      {"works again", Ok(8, 30), Notice::kWorkingAgain},
      {"and goes on working", Ok(8, 35), Notice::kNone},
      {"fails again", Failed(8, 40), Notice::kFailing},
      {"the user's pass works: that answers it", Ok(8, 42, false), Notice::kWorkingAgain},
  };
  UploadStatus status;
  for (const Step& step : day) {
    status.PassStarted();
    EXPECT_EQ(status.activity(), Activity::kUploading) << step.what;
    EXPECT_EQ(status.PassEnded(step.end), step.notice) << step.what;
    EXPECT_EQ(status.activity(), step.end.ok ? Activity::kIdle : Activity::kFailed) << step.what;
  }
}

TEST(UploadStatusTest, ASkippedPassChangesNothing) {
  UploadStatus status;
  status.PassEnded(Ok(8, 0));
  status.PassStarted();
  status.PassSkipped();  // ravelin-pass was at work on the data folder
  EXPECT_EQ(status.activity(), Activity::kIdle);
  EXPECT_EQ(status.PassEnded(Failed(8, 5)), Notice::kFailing);
  status.PassStarted();
  status.PassSkipped();
  EXPECT_EQ(status.activity(), Activity::kFailed);
  EXPECT_EQ(status.PassEnded(Ok(8, 10)), Notice::kWorkingAgain);
}

TEST(UploadStatusTest, SummarySaysWhatTheTrayTooltipShows) {
  UploadStatus status;
  EXPECT_EQ(Utf16ToUtf8(status.Summary(std::nullopt)),
            "Ravelin\nNo successful upload yet.\nNo timed uploads (interval Manual).");

  status.PassStarted();
  status.PassEnded(Ok(9, 5));
  EXPECT_EQ(
      Utf16ToUtf8(status.Summary(At(9, 20))),
      "Ravelin\nLast upload: " + Stamp(9, 5) + ", 312 items, 85.2 kB\nNext timed upload: " + Stamp(9, 20));
  status.PassStarted();
  EXPECT_EQ(Utf16ToUtf8(status.Summary(At(9, 35))),
            "Ravelin\nUploading now.\nLast upload: " + Stamp(9, 5) +
                ", 312 items, 85.2 kB\nNext timed upload: " + Stamp(9, 35));
  status.PassEnded(Failed(9, 20));
  EXPECT_EQ(Utf16ToUtf8(status.Summary(At(9, 35))),
            "Ravelin\nLast upload: " + Stamp(9, 5) + ", 312 items, 85.2 kB\nLast pass failed: " +
                Stamp(9, 20) + "\nNext timed upload: " + Stamp(9, 35));

  PassEnd local = Ok(9, 40, false);
  local.uploaded = false;
  local.items = 1;
  local.bytes = 1;
  status.PassEnded(local);
  EXPECT_EQ(
      Utf16ToUtf8(status.Summary(std::nullopt)),
      "Ravelin\nLast local file: " + Stamp(9, 40) + ", 1 item, 1 byte\nNo timed uploads (interval Manual).");
}

TEST(UploadStatusTest, NoticesNameTheirPasses) {
  UploadStatus status;
  status.PassEnded(Ok(9, 5));
  const Notice failing = status.PassEnded(Failed(9, 20));
  const NoticeText told = status.Text(failing);
  EXPECT_EQ(Utf16ToUtf8(told.summary), "Ravelin: uploads are failing");
  EXPECT_EQ(Utf16ToUtf8(told.body), "The timed upload of " + Stamp(9, 20) +
                                        " failed. The last one that worked was at " + Stamp(9, 5) +
                                        ". The session log in the Ravelin window says why.");
  const Notice again = status.PassEnded(Ok(9, 35));
  const NoticeText good = status.Text(again);
  EXPECT_EQ(Utf16ToUtf8(good.summary), "Ravelin: uploads work again");
  EXPECT_EQ(Utf16ToUtf8(good.body), "The upload of " + Stamp(9, 35) + " worked: 312 items, 85.2 kB.");
}

TEST(UploadStatusTest, ByteCountsReadAsAShopOwnerReadsThem) {
  const std::pair<std::uint64_t, const char*> cases[] = {
      {0, "0 bytes"},
      {1, "1 byte"},
      {999, "999 bytes"},
      {1000, "1.0 kB"},
      {85201, "85.2 kB"},
      {85250, "85.3 kB"},  // halves round up
      {999949, "999.9 kB"},
      {999950, "1.0 MB"},  // would read 1000.0 kB
      {12345678, "12.3 MB"},
      {1300000000, "1.3 GB"},
      {18446744073709551615u, "18.4 EB"},  // the largest count, without overflow
  };
  for (const auto& [bytes, text] : cases) EXPECT_EQ(Utf16ToUtf8(ByteCountText(bytes)), text) << bytes;
  EXPECT_EQ(Utf16ToUtf8(ItemCountText(0)), "0 items");
  EXPECT_EQ(Utf16ToUtf8(ItemCountText(1)), "1 item");
}

TEST(UploadStatusTest, LiveItemsAreTheRecordsWithAPositiveNumber) {
  testing::TempDir dir;
  std::string bytes;
  for (const std::int64_t number : {1, 0, 7, -3, 12})
    bytes += testing::RecordBuilder().Number(number).bytes();
  bytes += std::string(100, 'x');  // a partial record at the end counts for nothing
  testing::WriteFile(dir / "inventory.dat", bytes);
  EXPECT_EQ(LiveItemCount(dir / "inventory.dat"), 3u);
  testing::WriteFile(dir / "empty.dat", "");
  EXPECT_EQ(LiveItemCount(dir / "empty.dat"), 0u);
  EXPECT_EQ(LiveItemCount(dir / "missing.dat"), std::nullopt);
}

}  // namespace
}  // namespace ravelin

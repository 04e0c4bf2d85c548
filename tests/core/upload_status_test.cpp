// The uploads at a glance: the state the tray shows and the notifications,
// fed with the data folder's pass state as the passes of the window start
// and end.
#include "core/upload/upload_status.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/common/utf.h"

namespace ravelin {
namespace {

using Notice = UploadStatus::Notice;
using Activity = UploadStatus::Activity;

// Moments as minutes of the day, shown as "h:mm".
std::int64_t At(int hour, int minute) { return hour * 3600 + minute * 60; }
std::u16string TimeText(std::int64_t seconds) {
  const std::string text = std::to_string(seconds / 3600) + ":" + (seconds / 60 % 60 < 10 ? "0" : "") +
                           std::to_string(seconds / 60 % 60);
  return Utf8ToUtf16(text);
}

PassSuccess Uploaded(std::int64_t time) { return {time, 312, 85201, "ftp.shop.example", "inventor.xml"}; }

// The state of the data folder after a pass that worked at `time`.
PassState Worked(PassState state, std::int64_t time) {
  state.last_failed = false;
  state.success = Uploaded(time);
  return state;
}
PassState Failed(PassState state, std::int64_t time, const char* record = "Transfer failed.") {
  state.last_failed = true;
  state.failure = PassFailure{time, {"8:15", "Upload initiated.", "    ", "8:15", record, "  "}};
  return state;
}

// A day of passes and the notice each one brings.
TEST(UploadStatusTest, TellsOnceWhenTimedPassesStartFailingAndOnceWhenTheyWorkAgain) {
  struct Step {
    const char* what;
    bool timed;
    bool works;
    Notice notice;
  };
  const std::vector<Step> day = {
      {"first pass fails: nothing worked yet to compare with", true, false, Notice::kNone},
      {"a success after failures never told of", true, true, Notice::kNone},
      {"a success", true, true, Notice::kNone},
      {"the user's own pass fails: the user is watching", false, false, Notice::kNone},
      {"a timed pass fails after a success", true, false, Notice::kFailing},
      {"it goes on failing: no more notices", true, false, Notice::kNone},
      {"still failing", true, false, Notice::kNone},
      {"works again", true, true, Notice::kWorkingAgain},
      {"and goes on working", true, true, Notice::kNone},
      {"fails again", true, false, Notice::kFailing},
      {"the user's pass works: that answers it", false, true, Notice::kWorkingAgain},
  };
  UploadStatus status;
  PassState folder;
  int minute = 0;
  for (const Step& step : day) {
    status.PassStarted(step.timed);
    EXPECT_EQ(status.activity(), Activity::kUploading) << step.what;
    folder = step.works ? Worked(folder, At(8, minute)) : Failed(folder, At(8, minute));
    minute += 5;
    EXPECT_EQ(status.PassEnded(folder), step.notice) << step.what;
    EXPECT_EQ(status.activity(), step.works ? Activity::kIdle : Activity::kFailed) << step.what;
  }
}

TEST(UploadStatusTest, StartsFromTheStateTheDataFolderHolds) {
  // Uploads were failing when the window started: the first timed failure
  // it sees tells, once.
  UploadStatus status(Failed(Worked({}, At(7, 0)), At(7, 5)));
  EXPECT_EQ(status.activity(), Activity::kFailed);
  status.PassStarted(true);
  EXPECT_EQ(status.PassEnded(Failed(status.state(), At(8, 0))), Notice::kFailing);
  status.PassStarted(true);
  EXPECT_EQ(status.PassEnded(Failed(status.state(), At(8, 5))), Notice::kNone);
}

TEST(UploadStatusTest, OverlappingPassesKeepItUploadingUntilTheLastEnds) {
  UploadStatus status;
  status.PassStarted(true);
  status.PassStarted(false);  // the user's pass while the timer's transfer runs
  status.PassEnded(Worked({}, At(9, 0)));
  EXPECT_EQ(status.activity(), Activity::kUploading);
  status.PassEnded(Worked(status.state(), At(9, 1)));
  EXPECT_EQ(status.activity(), Activity::kIdle);
}

TEST(UploadStatusTest, FollowsThePassesOfOtherProgramsBetweenItsOwn) {
  UploadStatus status(Worked({}, At(7, 0)));
  // ravelin-pass failed meanwhile: shown, without a notification.
  const PassState failed = Failed(status.state(), At(7, 5));
  EXPECT_TRUE(status.Follow(failed));
  EXPECT_EQ(status.activity(), Activity::kFailed);
  EXPECT_FALSE(status.Follow(failed));  // read again, nothing new
  // While a pass of this program runs, the file may already hold its end:
  // the pass's own report tells it, and the status stays "uploading" until
  // then.
  status.PassStarted(true);
  const PassState worked = Worked(failed, At(7, 10));
  EXPECT_FALSE(status.Follow(worked));
  EXPECT_EQ(status.activity(), Activity::kUploading);
  EXPECT_EQ(status.PassEnded(worked), Notice::kNone);
  EXPECT_EQ(status.activity(), Activity::kIdle);
  EXPECT_EQ(status.state(), worked);
}

TEST(UploadStatusTest, SummarySaysWhatTheTrayTooltipShows) {
  UploadStatus status;
  EXPECT_EQ(Utf16ToUtf8(status.Summary(std::nullopt, TimeText)),
            "Ravelin\nNo successful upload yet.\nNo timed uploads");

  status.PassStarted(true);
  status.PassEnded(Worked({}, At(9, 5)));
  EXPECT_EQ(Utf16ToUtf8(status.Summary(At(9, 20), TimeText)),
            "Ravelin\nLast upload: 9:05, 312 items, 85.2 kB\nNext upload at 9:20");
  status.PassStarted(true);
  EXPECT_EQ(Utf16ToUtf8(status.Summary(At(9, 35), TimeText)),
            "Ravelin: uploading now\nLast upload: 9:05, 312 items, 85.2 kB\nNext upload at 9:35");
  // A failure says why, in plain words where its record is a number.
  status.PassEnded(Failed(status.state(), At(9, 20), "Internet ftp connect error 421"));
  EXPECT_EQ(
      Utf16ToUtf8(status.Summary(At(9, 35), TimeText)),
      "Failed: The server refused service and closed the connection.\nLast upload: 9:05, 312 items, 85.2 "
      "kB\nNext upload at 9:35");
  EXPECT_TRUE(status.Follow(Failed(status.state(), At(9, 35))));
  EXPECT_EQ(Utf16ToUtf8(status.Summary(At(9, 50), TimeText)),
            "Failed: Transfer failed.\nLast upload: 9:05, 312 items, 85.2 kB\nNext upload at 9:50");

  PassState local = status.state();
  local.last_failed = false;
  local.success = PassSuccess{At(9, 40), 1, 1, "", "inventor.xml"};
  status.PassStarted(false);
  status.PassEnded(local);
  EXPECT_EQ(Utf16ToUtf8(status.Summary(std::nullopt, TimeText)),
            "Ravelin\nLast local file: 9:40, 1 item, 1 byte\nNo timed uploads");
}

TEST(UploadStatusTest, TooltipFitsTheNotificationAreasBuffer) {
  // Long local time texts and a long record: the tooltip still fits, cut
  // after a whole word.
  const UploadStatus::TimeText long_time = [](std::int64_t seconds) {
    return TimeText(seconds) + u" Wednesday, 16 September 2026";
  };
  UploadStatus status(Failed(
      Worked({}, At(9, 5)), At(9, 20),
      "FTPS and SFTP are not available on Windows (set protocol = ftp in ravelin.conf): nothing sent"));
  const std::u16string tip = status.Summary(At(9, 35), long_time);
  EXPECT_LE(tip.size(), kTooltipUnits);
  EXPECT_EQ(tip.back(), u'\u2026');
  EXPECT_EQ(Utf16ToUtf8(tip.substr(0, 40)), "Failed: FTPS and SFTP are not available ");
  EXPECT_NE(tip[tip.size() - 2], u' ');
}

TEST(UploadStatusTest, TextsAreCutAtAWordWithAnEllipsis) {
  const struct {
    const char16_t* text;
    std::size_t units;
    const char16_t* fitted;
  } cases[] = {
      {u"short enough", 12, u"short enough"},
      {u"Last upload: 9:05, 312 items", 20, u"Last upload: 9:05\u2026"},  // no comma before the ellipsis
      {u"one\ntwo three", 8, u"one\ntwo\u2026"},
      {u"unbrokenwordthatislong", 8, u"unbroke\u2026"},
      {u"ab\U0001F600cd", 4, u"ab\u2026"},  // never half a character
      {u"anything", 0, u""},
  };
  for (const auto& c : cases) {
    const std::u16string fitted = FitText(c.text, c.units);
    EXPECT_EQ(fitted, c.fitted) << Utf16ToUtf8(c.text);
    EXPECT_LE(fitted.size(), c.units);
  }
}

TEST(UploadStatusTest, NoticesNameTheirPassesAndWhyTheyFailed) {
  UploadStatus status(Worked({}, At(9, 5)));
  status.PassStarted(true);
  const Notice failing =
      status.PassEnded(Failed(status.state(), At(9, 20), "Internet ftp connect error 12029"));
  const NoticeText told = status.Text(failing, TimeText);
  EXPECT_EQ(Utf16ToUtf8(told.summary), "Ravelin: uploads are failing");
  EXPECT_EQ(Utf16ToUtf8(told.body),
            "The timed upload of 9:20 failed. The server refused the connection (Internet ftp connect error "
            "12029). The last one that worked was at 9:05.");
  status.PassStarted(true);
  const Notice again = status.PassEnded(Worked(status.state(), At(9, 35)));
  const NoticeText good = status.Text(again, TimeText);
  EXPECT_EQ(Utf16ToUtf8(good.summary), "Ravelin: uploads work again");
  EXPECT_EQ(Utf16ToUtf8(good.body), "The upload of 9:35 worked: 312 items, 85.2 kB.");

  // A record in words already is told as it is.
  status.PassStarted(true);
  const Notice plain = status.PassEnded(Failed(status.state(), At(9, 50)));
  EXPECT_EQ(Utf16ToUtf8(status.Text(plain, TimeText).body),
            "The timed upload of 9:50 failed. Transfer failed. The last one that worked was at 9:35.");
}

TEST(UploadStatusTest, AFailuresReasonIsItsLastRecord) {
  PassFailure directory{
      0,
      {"8:15", "Upload initiated.", "    ", "Unable to set directory to shop", "Reported error 550", "  "}};
  const FailureReason reason = ReasonOf(directory);
  EXPECT_EQ(reason.record, "Reported error 550");
  EXPECT_EQ(Utf16ToUtf8(ReasonText(reason)), "The remote folder does not exist (Reported error 550).");
  EXPECT_EQ(ReasonOf(PassFailure{0, {"  ", "    "}}).record, "");
  EXPECT_EQ(Utf16ToUtf8(ReasonText(ReasonOf(PassFailure{0, {"Transfer failed."}}))), "Transfer failed.");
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

}  // namespace
}  // namespace ravelin

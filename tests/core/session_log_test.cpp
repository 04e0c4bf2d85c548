#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "core/log/session_log.h"

namespace ravelin {
namespace {

std::u16string Line(const SessionLog& log, int index) {
  std::u16string text;
  log.VisitLines(index, index + 1, [&](int, std::u16string_view line) { text = line; });
  return text;
}

std::u16string Num(int i) {
  std::u16string s;
  for (char c : std::to_string(i)) s += static_cast<char16_t>(c);
  return s;
}

TEST(SessionLogTest, LengthLimitAndLineBreaks) {
  SessionLog log;
  int repaints = 0;
  log.SetAppendHook([&](std::u16string_view) { ++repaints; });
  EXPECT_TRUE(log.AppendLogLine(std::u16string(199, u'a')));
  EXPECT_FALSE(log.AppendLogLine(std::u16string(200, u'b')));  // dropped whole
  EXPECT_EQ(log.LineCount(), 1);
  EXPECT_EQ(repaints, 1);
  EXPECT_EQ(Line(log, 0).size(), 199u);
  log.AppendLogLine(u"");
  EXPECT_EQ(log.LineCount(), 2);
  log.AppendLogLine(u"a\r\nb\tc");
  EXPECT_EQ(Line(log, 2), u"a  b\tc");
}

TEST(SessionLogTest, RollsOffTheOldestLine) {
  SessionLog log;
  for (int i = 1; i <= 100; ++i) log.AppendLogLine(Num(i));
  EXPECT_EQ(log.LineCount(), 99);
  EXPECT_EQ(Line(log, 0), u"2");
  EXPECT_EQ(Line(log, 98), u"100");
  EXPECT_EQ(Line(log, 99), u"");
  log.AppendLogLine(u"x\ry");  // line breaks are replaced on a full log too
  EXPECT_EQ(Line(log, 98), u"x y");
  EXPECT_EQ(Line(log, 0), u"3");
  log.LogEntry(u"event");  // three lines roll off
  EXPECT_EQ(Line(log, 0), u"6");
  EXPECT_EQ(Line(log, 97), u"event");
  EXPECT_EQ(Line(log, 98), u"    ");
}

TEST(SessionLogTest, TimestampLine) {
  const struct {
    LocalDateTime t;
    const char16_t* text;
  } cases[] = {
      {{2026, 12, 6, 0, 9, 5}, u"9:05 Sun Dec 6 2026"},
      {{2026, 1, 14, 3, 14, 30}, u"14:30 Wed Jan 14 2026"},
      {{2027, 7, 31, 6, 0, 0}, u"0:00 Sat Jul 31 2027"},
  };
  for (const auto& c : cases) {
    SessionLog log;
    log.SetTimeSource([&] { return c.t; });
    log.LogEntry(u"Upload initiated.");
    ASSERT_EQ(log.LineCount(), 3);
    EXPECT_EQ(Line(log, 0), c.text);
    EXPECT_EQ(Line(log, 1), u"Upload initiated.");
    EXPECT_EQ(Line(log, 2), u"    ");
  }
}

TEST(SessionLogTest, ThreadsAppendWhileAnotherReads) {
  SessionLog log;
  std::atomic<int> hooked{0};
  log.SetAppendHook([&](std::u16string_view line) {
    EXPECT_LT(line.size(), 200u);
    hooked.fetch_add(1, std::memory_order_relaxed);
  });
  std::atomic<bool> done{false};
  std::thread reader([&] {
    while (!done.load()) {
      log.VisitLines(0, LOG_MAX_LINES, [](int, std::u16string_view text) {
        // Every line is one writer's whole text: a letter repeated.
        for (char16_t c : text) ASSERT_EQ(c, text[0]);
      });
    }
  });
  std::vector<std::thread> writers;
  for (int w = 0; w < 4; ++w)
    writers.emplace_back([&, w] {
      for (int i = 0; i < 2000; ++i)
        log.AppendLogLine(
            std::u16string(static_cast<std::size_t>(1 + i % 150), static_cast<char16_t>(u'a' + w)));
    });
  for (auto& t : writers) t.join();
  done = true;
  reader.join();
  EXPECT_EQ(hooked.load(), 8000);
  EXPECT_EQ(log.LineCount(), 99);
}

}  // namespace
}  // namespace ravelin

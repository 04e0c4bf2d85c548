#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/log/session_log.h"
#include "support/temp_dir.h"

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

// POSIX locales made by localedef; on Windows the names come from GetDateFormatW.
#if !defined(_WIN32)
// glibc keeps, for the life of the process, the folder list of a locale it
// loaded through LOCPATH, which LeakSanitizer counts as leaked.
extern "C" const char* __lsan_default_suppressions() { return "leak:__argz_add_sep\n"; }

// A locale compiled for the test into a temporary folder (localedef, from
// the sources of Debian's package "locales") and made the user's locale
// (LOCPATH, LC_ALL) while the object lives.
class UserLocale {
 public:
  UserLocale(const std::string& name, const std::string& charset) {
    const std::string locale = name + "." + charset;
    const std::string command =
        "localedef -i " + name + " -f " + charset + " '" + (dir_ / locale) + "' >/dev/null 2>&1";
    made_ = std::system(command.c_str()) == 0;
    Set("LOCPATH", dir_.str());
    Set("LC_ALL", locale);
  }
  ~UserLocale() {
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it)
      it->second ? ::setenv(it->first.c_str(), it->second->c_str(), 1) : ::unsetenv(it->first.c_str());
  }
  bool made() const { return made_; }

 private:
  void Set(const char* name, const std::string& value) {
    const char* old = std::getenv(name);
    saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
    ::setenv(name, value.c_str(), 1);
  }
  testing::TempDir dir_;
  bool made_ = false;
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

// Day and month names come in the locale's own character set, which is not
// always UTF-8: each is converted from it.
TEST(SessionLogTest, TimestampNamesAreConvertedFromTheLocalesCharacterSet) {
  const struct {
    const char* name;
    const char* charset;
    const char16_t* text;
  } cases[] = {
      {"fr_FR", "ISO-8859-1", u"9:05 dim. d\u00e9c. 6 2026"},
      {"ja_JP", "EUC-JP", u"9:05 \u65e5 12\u6708 6 2026"},
      {"de_DE", "UTF-8", u"9:05 So Dez 6 2026"},
  };
  for (const auto& c : cases) {
    const UserLocale locale(c.name, c.charset);
    ASSERT_TRUE(locale.made()) << "localedef could not make " << c.name << "." << c.charset
                               << " (scripts/install-deps installs the package locales)";
    EXPECT_EQ(FormatTimestamp({2026, 12, 6, 0, 9, 5}), c.text) << c.name << "." << c.charset;
  }
}
#endif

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

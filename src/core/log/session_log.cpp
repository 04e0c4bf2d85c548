#include "core/log/session_log.h"

#include <langinfo.h>
#include <locale.h>
#include <clocale>
#include <ctime>

#include "core/common/utf.h"

namespace ravelin {

LocalDateTime CurrentLocalDateTime() {
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  ::localtime_r(&now, &tm);
  return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_wday, tm.tm_hour, tm.tm_min};
}

namespace {

// The user's LC_TIME locale, made once, independent of the process locale.
locale_t UserTimeLocale() {
  static const locale_t loc = [] {
    locale_t l = ::newlocale(LC_TIME_MASK | LC_CTYPE_MASK, "", static_cast<locale_t>(0));
    if (l == static_cast<locale_t>(0)) l = ::newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    return l;
  }();
  return loc;
}

std::u16string LocaleText(nl_item item) {
  const locale_t loc = UserTimeLocale();
  const char* text = loc != static_cast<locale_t>(0) ? ::nl_langinfo_l(item, loc) : nullptr;
  return Utf8ToUtf16(text != nullptr ? text : "");
}

void AppendNumber(std::u16string& out, int value, int min_digits) {
  char buf[16];
  int n = 0;
  unsigned v = value < 0 ? 0u - static_cast<unsigned>(value) : static_cast<unsigned>(value);
  do {
    buf[n++] = static_cast<char>('0' + v % 10);
    v /= 10;
  } while (v != 0 || n < min_digits);
  if (value < 0) out += u'-';
  while (n > 0) out += static_cast<char16_t>(buf[--n]);
}

}  // namespace

std::u16string FormatTimestamp(const LocalDateTime& t) {
  static constexpr nl_item kDays[] = {ABDAY_1, ABDAY_2, ABDAY_3, ABDAY_4, ABDAY_5, ABDAY_6, ABDAY_7};
  static constexpr nl_item kMonths[] = {ABMON_1, ABMON_2, ABMON_3, ABMON_4,  ABMON_5,  ABMON_6,
                                        ABMON_7, ABMON_8, ABMON_9, ABMON_10, ABMON_11, ABMON_12};
  std::u16string out;
  AppendNumber(out, t.hour, 1);
  out += u':';
  AppendNumber(out, t.minute, 2);
  out += u' ';
  out += LocaleText(kDays[((t.weekday % 7) + 7) % 7]);
  out += u' ';
  out += LocaleText(kMonths[(((t.month - 1) % 12) + 12) % 12]);
  out += u' ';
  AppendNumber(out, t.day, 1);
  out += u' ';
  AppendNumber(out, t.year, 4);
  return out;
}

SessionLog::SessionLog() : time_source_(CurrentLocalDateTime) {}

bool SessionLog::AppendLogLine(std::u16string_view text) {
  if (const auto nul = text.find(u'\0'); nul != std::u16string_view::npos) text = text.substr(0, nul);
  if (text.size() >= static_cast<std::size_t>(LOG_LINE_UNITS)) return false;
  std::lock_guard lock(mutex_);
  Slot* slot;
  if (count_ < LOG_MAX_LINES) {
    slot = &slots_[static_cast<std::size_t>((first_ + count_) % LOG_MAX_LINES)];
    ++count_;
  } else {
    slot = &slots_[static_cast<std::size_t>(first_)];  // the oldest line rolls off
    first_ = (first_ + 1) % LOG_MAX_LINES;
  }
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    slot->text[i] = (c == u'\r' || c == u'\n') ? u' ' : c;
  }
  slot->length = static_cast<std::uint16_t>(text.size());
  if (hook_) hook_(std::u16string_view(slot->text.data(), slot->length));
  return true;
}

void SessionLog::LogTimestamp() {
  TimeSource source;
  {
    std::lock_guard lock(mutex_);
    source = time_source_;
  }
  AppendLogLine(FormatTimestamp(source()));
}

void SessionLog::LogEntry(std::u16string_view message) {
  LogTimestamp();
  AppendLogLine(message);
  AppendLogLine(u"    ");
}

void SessionLog::LogTransferEntry(std::u16string_view message) {
  LogTimestamp();
  AppendLogLine(message);
  AppendLogLine(kTransferRecordEnd);
}

void SessionLog::SetAppendHook(AppendHook hook) {
  std::lock_guard lock(mutex_);
  hook_ = std::move(hook);
}

void SessionLog::SetTimeSource(TimeSource source) {
  std::lock_guard lock(mutex_);
  time_source_ = source ? std::move(source) : TimeSource(CurrentLocalDateTime);
}

int SessionLog::LineCount() const {
  std::lock_guard lock(mutex_);
  return count_;
}

std::u16string SessionLog::Line(int index) const {
  std::lock_guard lock(mutex_);
  if (index < 0 || index >= count_) return {};
  const Slot& s = slots_[static_cast<std::size_t>((first_ + index) % LOG_MAX_LINES)];
  return std::u16string(s.text.data(), s.length);
}

void SessionLog::VisitLines(int first, int end,
                            const std::function<void(int, std::u16string_view)>& visit) const {
  std::lock_guard lock(mutex_);
  if (first < 0) first = 0;
  if (end > count_) end = count_;
  for (int i = first; i < end; ++i) {
    const Slot& s = slots_[static_cast<std::size_t>((first_ + i) % LOG_MAX_LINES)];
    visit(i, std::u16string_view(s.text.data(), s.length));
  }
}

}  // namespace ravelin

// The local time and the time-stamp text on POSIX systems.
#include "core/platform/local_time.h"

#include <iconv.h>
#include <langinfo.h>
#include <locale.h>
#include <cerrno>
#include <ctime>
#include <string_view>

namespace ravelin::platform {

bool LocalCalendarTime(std::int64_t unix_seconds, std::tm& out) {
  const std::time_t t = static_cast<std::time_t>(unix_seconds);
  return ::localtime_r(&t, &out) != nullptr;
}

LocalDateTime CurrentLocalDateTime() {
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  ::localtime_r(&now, &tm);
  return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_wday, tm.tm_hour, tm.tm_min};
}

namespace {

// The user's locale for dates (LC_TIME) and its character set (LC_CTYPE), as
// the environment names them now, independent of the process locale.
class UserLocale {
 public:
  UserLocale() {
    loc_ = ::newlocale(LC_TIME_MASK | LC_CTYPE_MASK, "", static_cast<locale_t>(0));
    if (loc_ == static_cast<locale_t>(0)) loc_ = ::newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
  }
  ~UserLocale() {
    if (loc_ != static_cast<locale_t>(0)) ::freelocale(loc_);
  }
  UserLocale(const UserLocale&) = delete;
  UserLocale& operator=(const UserLocale&) = delete;

  // "9:05 Sun Dec 6 2026" in this locale, converted from the locale's own
  // character set: UTF-8 in most locales, but ISO-8859-1, KOI8-R, EUC-JP and
  // others in some. Bytes that do not convert become U+FFFD.
  std::u16string DateTimeText(const LocalDateTime& t) const {
    if (loc_ == static_cast<locale_t>(0)) return {};
    std::tm tm{};
    tm.tm_year = t.year - 1900;
    tm.tm_mon = t.month - 1;
    tm.tm_mday = t.day;
    tm.tm_wday = t.weekday;
    tm.tm_hour = t.hour;
    tm.tm_min = t.minute;
    // "%-H" and "%-d": no leading zero; %a and %b are the locale's
    // abbreviated day and month names.
    char text[256];
    const std::size_t n = ::strftime_l(text, sizeof text, "%-H:%M %a %b %-d %Y", &tm, loc_);
    return FromLocaleCharset(std::string_view(text, n));
  }

 private:
  std::u16string FromLocaleCharset(std::string_view text) const {
    std::u16string out;
    const iconv_t cd = ::iconv_open("UTF-16LE", ::nl_langinfo_l(CODESET, loc_));
    if (cd == reinterpret_cast<iconv_t>(-1)) {
      for (const char c : text)
        out += static_cast<unsigned char>(c) < 0x80 ? static_cast<char16_t>(c) : u'\uFFFD';
      return out;
    }
    char* in = const_cast<char*>(text.data());
    std::size_t in_left = text.size();
    while (in_left > 0) {
      char16_t units[64];
      char* to = reinterpret_cast<char*>(units);
      std::size_t to_left = sizeof units;
      const std::size_t r = ::iconv(cd, &in, &in_left, &to, &to_left);
      out.append(units, static_cast<std::size_t>(to - reinterpret_cast<char*>(units)) / 2);
      if (r == static_cast<std::size_t>(-1) && errno != E2BIG) {
        out += u'\uFFFD';  // a byte that is not text in this character set
        ++in;
        --in_left;
      }
    }
    ::iconv_close(cd);
    return out;
  }

  locale_t loc_;
};

}  // namespace

std::u16string LocaleDateTimeText(const LocalDateTime& t) { return UserLocale().DateTimeText(t); }

}  // namespace ravelin::platform

// The local time and the locale's day and month names on POSIX systems.
#include "core/platform/local_time.h"

#include <iconv.h>
#include <langinfo.h>
#include <locale.h>
#include <cerrno>
#include <ctime>
#include <string_view>

namespace ravelin::platform {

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

  // A text of the locale (a day or month name), converted from the locale's
  // own character set: UTF-8 in most locales, but ISO-8859-1, KOI8-R, EUC-JP
  // and others in some. Bytes that do not convert become U+FFFD.
  std::u16string Text(nl_item item) const {
    if (loc_ == static_cast<locale_t>(0)) return {};
    const char* text = ::nl_langinfo_l(item, loc_);
    return text != nullptr ? FromLocaleCharset(text) : std::u16string();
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

std::u16string LocaleDateTimeText(const LocalDateTime& t) {
  static constexpr nl_item kDays[] = {ABDAY_1, ABDAY_2, ABDAY_3, ABDAY_4, ABDAY_5, ABDAY_6, ABDAY_7};
  static constexpr nl_item kMonths[] = {ABMON_1, ABMON_2, ABMON_3, ABMON_4,  ABMON_5,  ABMON_6,
                                        ABMON_7, ABMON_8, ABMON_9, ABMON_10, ABMON_11, ABMON_12};
  const UserLocale locale;
  std::u16string out;
  AppendNumber(out, t.hour, 1);
  out += u':';
  AppendNumber(out, t.minute, 2);
  out += u' ';
  out += locale.Text(kDays[((t.weekday % 7) + 7) % 7]);
  out += u' ';
  out += locale.Text(kMonths[(((t.month - 1) % 12) + 12) % 12]);
  out += u' ';
  AppendNumber(out, t.day, 1);
  out += u' ';
  AppendNumber(out, t.year, 4);
  return out;
}

}  // namespace ravelin::platform

// The local time and the time-stamp text on Windows: the date as
// GetDateFormatW gives it in the user's locale.
#include "core/platform/local_time.h"

#include <windows.h>

#include <ctime>

namespace ravelin::platform {

bool LocalCalendarTime(std::int64_t unix_seconds, std::tm& out) {
  const std::time_t t = static_cast<std::time_t>(unix_seconds);
  return localtime_s(&out, &t) == 0;
}

LocalDateTime CurrentLocalDateTime() {
  SYSTEMTIME now;
  GetLocalTime(&now);
  return {now.wYear, now.wMonth, now.wDay, now.wDayOfWeek, now.wHour, now.wMinute};
}

namespace {

constexpr int kDateUnits = 80;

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
  std::u16string out;
  AppendNumber(out, t.hour, 1);
  out += u':';
  AppendNumber(out, t.minute, 2);
  out += u' ';
  SYSTEMTIME date{};
  date.wYear = static_cast<WORD>(t.year);
  date.wMonth = static_cast<WORD>(t.month);
  date.wDay = static_cast<WORD>(t.day);
  date.wDayOfWeek = static_cast<WORD>(t.weekday);
  wchar_t text[kDateUnits] = L"";
  // The user's default locale (0), no flags, the picture of the time stamp.
  const int n = GetDateFormatW(0, 0, &date, L"ddd MMM d yyyy", text, kDateUnits);
  if (n > 1) out.append(reinterpret_cast<const char16_t*>(text), static_cast<std::size_t>(n - 1));
  return out;
}

}  // namespace ravelin::platform

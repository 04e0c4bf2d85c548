#pragma once
// The local time and the text of a time-stamp line in the user's language.
#include <cstdint>
#include <ctime>
#include <string>

namespace ravelin::platform {

// The local time and date of a time-stamp line.
struct LocalDateTime {
  int year = 1970;
  int month = 1;    // 1..12
  int day = 1;      // 1..31
  int weekday = 0;  // 0 = Sunday
  int hour = 0;
  int minute = 0;
};

// The current local time and date.
LocalDateTime CurrentLocalDateTime();

// The local calendar time of `unix_seconds` (seconds since 1970-01-01 UTC);
// false when the system cannot give it.
bool LocalCalendarTime(std::int64_t unix_seconds, std::tm& out);

// "9:05 Sun Dec 6 2026": the hour without a leading zero, a colon, the minute
// as two digits, a blank, then the date as "ddd MMM d yyyy" with the
// abbreviated day and month names of the user's locale.
std::u16string LocaleDateTimeText(const LocalDateTime& t);

}  // namespace ravelin::platform

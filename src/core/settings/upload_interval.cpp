// The upload intervals: their names, as the banner, the log and the
// configuration dialog show them, and the timer period of each.
#include <array>
#include <limits>

#include "core/settings/settings_block.h"

namespace ravelin {

std::u16string_view IntervalName(std::int32_t upload_interval) {
  static constexpr std::array<std::u16string_view, kIntervalCount> kNames = {
      u"Manual", u"5 minutes", u"10 minutes", u"15 minutes", u"20 minutes"};
  if (upload_interval < 1 || upload_interval >= kIntervalCount) return kNames[0];
  return kNames[static_cast<std::size_t>(upload_interval)];
}

std::chrono::milliseconds UploadPeriod(std::int32_t upload_interval) {
  if (upload_interval <= 0) return std::chrono::milliseconds(0);
  const std::int64_t period = std::int64_t{upload_interval} * kIntervalUnitMs;
  constexpr std::int64_t kLongest = std::numeric_limits<int>::max();
  return std::chrono::milliseconds(period < kLongest ? period : kLongest);
}

}  // namespace ravelin

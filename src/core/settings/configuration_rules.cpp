#include "core/settings/configuration_rules.h"

#include "core/settings/settings_block.h"

namespace ravelin {

std::int64_t TimerPeriodMs(std::int32_t upload_interval) {
  if (upload_interval <= 0) return 0;
  constexpr std::int64_t kLongest = 0x7FFFFFFF;
  const std::int64_t period = std::int64_t{upload_interval} * kIntervalUnitMs;
  return period < kLongest ? period : kLongest;
}

bool FollowFormatExtension(std::u16string& name, std::int32_t output_format) {
  if (name.size() <= 3) return false;
  const bool to_csv = output_format == kOutputCsv;
  const char16_t last = name.back();
  if (to_csv ? (last != u'l' && last != u'L') : (last != u'v' && last != u'V')) return false;
  name.replace(name.size() - 3, 3, to_csv ? u"csv" : u"xml");
  return true;
}

}  // namespace ravelin

// The names of the upload intervals, as the banner, the log and the
// configuration dialog show them.
#include <array>

#include "core/settings/settings_block.h"

namespace ravelin {

std::u16string_view IntervalName(std::int32_t upload_interval) {
  static constexpr std::array<std::u16string_view, kIntervalCount> kNames = {
      u"Manual", u"5 minutes", u"10 minutes", u"15 minutes", u"20 minutes"};
  if (upload_interval < 1 || upload_interval >= kIntervalCount) return kNames[0];
  return kNames[static_cast<std::size_t>(upload_interval)];
}

}  // namespace ravelin

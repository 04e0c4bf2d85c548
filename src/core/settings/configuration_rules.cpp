/*
 * Turns an upload name's last three units into csv or xml to match the chosen output format.
 */
#include "core/settings/configuration_rules.h"

#include "core/settings/settings_block.h"

namespace ravelin {

bool FollowFormatExtension(std::u16string& name, std::int32_t output_format) {
  if (name.size() <= 3) return false;
  const bool to_csv = output_format == kOutputCsv;
  const char16_t last = name.back();
  if (to_csv ? (last != u'l' && last != u'L') : (last != u'v' && last != u'V')) return false;
  // For example, "stock.xml" with CSV chosen becomes "stock.csv".
  name.replace(name.size() - 3, 3, to_csv ? u"csv" : u"xml");
  return true;
}

}  // namespace ravelin

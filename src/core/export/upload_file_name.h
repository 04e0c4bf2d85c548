#pragma once
// The upload file name used when the settings hold none.
#include <cstdint>
#include <string_view>

#include "core/settings/settings_block.h"

namespace ravelin {

// "inventor.csv" for the CSV format, "inventor.xml" for every other value of
// OutputFormat. The writers store it before a pass with an empty name; the
// configuration dialog, which shows a name before any format is chosen, asks
// for the XML one.
inline std::u16string_view DefaultUploadFileName(std::int32_t output_format) {
  return output_format == kOutputCsv ? u"inventor.csv" : u"inventor.xml";
}

}  // namespace ravelin

#pragma once
// The upload file name used when the settings hold none, and the type of
// what the file holds.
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

// The media type of the export file, as an HTTP destination is told it: the
// XML declares its encoding itself, the CSV text is in the same code page.
// An OutputFormat without a writer uploads whatever file is there: no type.
inline std::string_view ExportContentType(std::int32_t output_format) {
  if (output_format == kOutputXml) return "application/xml; charset=windows-1252";
  if (output_format == kOutputCsv) return "text/csv; charset=windows-1252";
  return {};
}

}  // namespace ravelin

#include "core/export/csv_writer.h"

#include <array>

#include "core/export/inventory_record.h"
#include "core/export/text_field.h"

namespace ravelin {

std::uint64_t WriteCsv(const SettingsBlock& settings, RecordReader& records, AtomicFile& out) {
  // The selected values in export order and the longest line they can give:
  // each value with its comma, then the LF that follows the CR which takes
  // the place of the last comma, and the blocks a text may store past its end.
  std::array<const ExportValue*, kExportValueCount> selected;
  int count = 0;
  std::size_t max_line = 1 + kTextScanSlack;
  for (const ExportValue& v : kExportValues) {
    if (!IsSelected(v, settings)) continue;
    selected[count++] = &v;
    max_line += (v.kind == ValueKind::Text ? v.width : kMaxPriceText) + 1;
  }

  std::uint64_t items = 0;
  while (const unsigned char* rec = records.Next()) {
    if (!IsLiveRecord(rec)) continue;
    ++items;
    // The line is built in place in the output buffer. Texts go out byte for
    // byte, without quoting: a comma or a line break inside a text stays as it
    // is, as readers of this format expect.
    char* const start = out.Reserve(max_line);
    char* p = start;
    for (int i = 0; i < count; ++i) {
      const ExportValue& v = *selected[i];
      if (v.kind == ValueKind::Text) {
        p = CopyFieldText(rec + v.offset, v.width, p);
      } else {
        p = FormatNumberValue(p, rec, v);
      }
      *p++ = ',';
    }
    // The number is always selected, so there is a last comma to replace.
    p[-1] = '\r';
    *p++ = '\n';
    out.Advance(static_cast<std::size_t>(p - start));
  }
  return items;
}

}  // namespace ravelin

#pragma once
// The CSV export writer.
#include <cstdint>

#include "core/common/atomic_file.h"
#include "core/export/record_reader.h"
#include "core/settings/settings_block.h"

namespace ravelin {

// Writes the CSV export of the live records `records` yields into `out`: one
// line of the selected values per live item, separated by commas without
// quoting, ending in CR LF. Returns the number of items.
std::uint64_t WriteCsv(const SettingsBlock& settings, RecordReader& records, AtomicFile& out);

}  // namespace ravelin

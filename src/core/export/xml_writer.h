#pragma once
// The XML export writer.
#include <cstdint>

#include "core/common/atomic_file.h"
#include "core/export/record_reader.h"
#include "core/settings/settings_block.h"

namespace ravelin {

// Writes the XML export of the live records `records` yields into `out`: the
// declaration, "<document>", one element named by TagNames entry 0 per live
// item with one line per selected value, "</document>". Returns the number of
// items.
std::uint64_t WriteXml(const SettingsBlock& settings, RecordReader& records, AtomicFile& out);

}  // namespace ravelin

#pragma once
// One item record of the shop program's inventory file: 2113 packed bytes,
// little-endian numbers at fixed (often unaligned) offsets, 8-bit texts ending
// at their first zero byte. Both export writers walk kExportValues, the one
// table of the exported values in export order.
#include <array>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "core/settings/settings_block.h"

namespace ravelin {

inline constexpr std::size_t kRecordSize = 2113;

enum class ValueKind : std::uint8_t { Int64, Text, Price, Int32 };

struct ExportValue {
  std::string_view name;  // also the default element name
  std::uint16_t offset;   // byte offset in the record
  std::uint16_t width;    // bytes from the offset to the next field read
  ValueKind kind;
  std::int8_t exclude_flag;  // index into ExcludeFlags; -1: always exported
  std::uint8_t tag_index;    // index into TagNames
};

inline constexpr int kExportValueCount = 23;

// The exported values in export order (the order of TagNames 1 to 23, not the
// order of the offsets nor of the exclusion flags).
inline constexpr std::array<ExportValue, kExportValueCount> kExportValues = {{
    {"number", 0, 8, ValueKind::Int64, -1, 1},
    {"description", 8, 82, ValueKind::Text, -1, 2},
    {"sku1", 90, 40, ValueKind::Text, 0, 3},
    {"sku2", 130, 40, ValueKind::Text, 1, 4},
    {"sku3", 170, 40, ValueKind::Text, 2, 5},
    {"sku4", 210, 60, ValueKind::Text, 3, 6},
    {"cost_price", 814, 8, ValueKind::Price, 4, 7},
    {"trade_price", 822, 8, ValueKind::Price, 5, 8},
    {"retail_price", 830, 8, ValueKind::Price, 6, 9},
    {"quantity", 670, 4, ValueKind::Int32, 7, 10},
    {"reorder_quantity", 674, 4, ValueKind::Int32, 8, 11},
    {"tax", 686, 4, ValueKind::Int32, 9, 12},
    {"display_category", 2022, 4, ValueKind::Int32, 10, 13},
    {"category", 290, 60, ValueKind::Text, 11, 14},
    {"format", 270, 20, ValueKind::Text, 12, 15},
    {"date_added", 630, 40, ValueKind::Text, 13, 16},
    {"last_used", 2049, 64, ValueKind::Text, 14, 17},
    {"order_code", 550, 80, ValueKind::Text, 15, 18},
    {"minimum_order", 678, 4, ValueKind::Int32, 16, 19},
    {"total_sold", 714, 4, ValueKind::Int32, 17, 20},
    {"location", 350, 200, ValueKind::Text, 19, 21},
    {"website", 950, 908, ValueKind::Text, 20, 22},
    {"notes", 1858, 164, ValueKind::Text, 18, 23},
}};

static_assert([] {
  for (const auto& v : kExportValues)
    if (v.offset + v.width > kRecordSize) return false;
  return true;
}());

inline std::int64_t RecordInt64(const unsigned char* rec, std::size_t offset) {
  std::int64_t v;
  std::memcpy(&v, rec + offset, sizeof v);
  return v;
}
inline std::int32_t RecordInt32(const unsigned char* rec, std::size_t offset) {
  std::int32_t v;
  std::memcpy(&v, rec + offset, sizeof v);
  return v;
}
inline double RecordDouble(const unsigned char* rec, std::size_t offset) {
  double v;
  std::memcpy(&v, rec + offset, sizeof v);
  return v;
}

// A record is a live item when its number, a signed 64-bit integer, is above 0.
inline bool IsLiveRecord(const unsigned char* rec) { return RecordInt64(rec, 0) > 0; }

// The bytes of a text value up to its zero byte; a text without one inside its
// width ends at the end of its width.
inline std::string_view RecordText(const unsigned char* rec, const ExportValue& v) {
  const char* p = reinterpret_cast<const char*>(rec + v.offset);
  const void* nul = std::memchr(p, 0, v.width);
  return {p, nul ? static_cast<std::size_t>(static_cast<const char*>(nul) - p) : v.width};
}

// Whether the owner's selection exports this value: number and description
// always, every other value when its own exclusion flag is 0.
inline bool IsSelected(const ExportValue& v, const SettingsBlock& settings) {
  return v.exclude_flag < 0 || settings.ExcludeFlags[v.exclude_flag] == kFieldExported;
}

// Value texts. Each writes into `out` and returns the end of what it wrote;
// nothing is allocated and no locale is consulted.
inline constexpr std::size_t kMaxNumberText = 24;  // int64 with sign
inline constexpr std::size_t kMaxPriceText = 320;  // "-" + 309 digits + ".00"
char* FormatInt64(char* out, std::int64_t value);
char* FormatInt32(char* out, std::int32_t value);
// Exactly two decimals after a two-step rounding: the stored value is first
// rounded to 17 significant digits, half up, then cut after the second
// decimal, half up; digits past the 17th significant one print as zeros.
// Infinities and NaN print as "inf", "-inf" and "nan".
char* FormatPrice(char* out, double value);
// The text of a number value (Int64, Int32 or Price) of `rec`; at most
// kMaxPriceText bytes.
char* FormatNumberValue(char* out, const unsigned char* rec, const ExportValue& v);

}  // namespace ravelin

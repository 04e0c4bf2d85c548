#pragma once
// Builds inventory records byte by byte for tests: every field at its offset,
// unread bytes zero.
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <string_view>

#include "core/export/inventory_record.h"

namespace ravelin::testing {

class RecordBuilder {
 public:
  RecordBuilder() : bytes_(kRecordSize, '\0') {}

  RecordBuilder& Number(std::int64_t v) { return Put(0, v); }
  // Sets the value named as in kExportValues ("sku1", "cost_price", ...).
  RecordBuilder& Text(std::string_view field, std::string_view text) {
    const ExportValue& v = Find(field);
    std::string t(text.substr(0, v.width));
    std::memset(bytes_.data() + v.offset, 0, v.width);
    std::memcpy(bytes_.data() + v.offset, t.data(), t.size());
    return *this;
  }
  RecordBuilder& Int(std::string_view field, std::int32_t value) { return Put(Find(field).offset, value); }
  RecordBuilder& Price(std::string_view field, double value) { return Put(Find(field).offset, value); }

  const std::string& bytes() const { return bytes_; }

  static const ExportValue& Find(std::string_view field) {
    for (const auto& v : kExportValues)
      if (v.name == field) return v;
    throw std::logic_error("no such field");
  }

 private:
  template <typename T>
  RecordBuilder& Put(std::size_t offset, T value) {
    std::memcpy(bytes_.data() + offset, &value, sizeof value);
    return *this;
  }
  std::string bytes_;
};

}  // namespace ravelin::testing

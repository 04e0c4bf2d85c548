/*
 * Builds and reads back the names of temporary files, ".<name>.<pid>.<number>.tmp".
 * TemporaryName() shortens the name so the whole fits in one file name. TemporaryFileOwner()
 * recovers the process id for a sweep, or 0 for any other name.
 */
#include "core/platform/temporary_names.h"

#include <cstdio>

namespace ravelin::platform {

namespace {
constexpr std::size_t kNameMax = 255;  // bytes in one file name
constexpr std::string_view kTempEnd = ".tmp";
}  // namespace

std::string TemporaryName(std::string_view name, long pid, unsigned number) {
  char suffix[48];
  std::snprintf(suffix, sizeof suffix, ".%ld.%u%.*s", pid, number, static_cast<int>(kTempEnd.size()),
                kTempEnd.data());
  // The room left for the name is 255 bytes, minus the leading dot, minus the suffix. With pid
  // 1234 and number 7 the suffix is ".1234.7.tmp" (11 bytes), leaving 243.
  const std::size_t room = kNameMax - 1 - std::string_view(suffix).size();
  if (name.size() > room) {
    std::size_t cut = room;
    while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
    name = name.substr(0, cut);
  }
  std::string out;
  out.reserve(1 + name.size() + sizeof suffix);
  out += '.';
  out.append(name);
  out.append(suffix);
  return out;
}

long TemporaryFileOwner(std::string_view name) {
  if (name.size() < 2 || name.front() != '.' || !name.ends_with(kTempEnd)) return 0;
  name.remove_suffix(kTempEnd.size());
  long numbers[2] = {0, 0};
  for (long& number : numbers) {
    const auto dot = name.find_last_of('.');
    // The counter is read first and then the pid. Each must be 1 to 11 digits.
    if (dot == std::string_view::npos || dot + 1 == name.size() || name.size() - dot > 12) return 0;
    for (const char c : name.substr(dot + 1)) {
      if (c < '0' || c > '9') return 0;
      number = number * 10 + (c - '0');
    }
    name = name.substr(0, dot);
  }
  // For ".a.42.7.tmp", the counter is 7 and the pid is 42, and ".a" remains, so the owner is 42.
  // If only the dot remains, the name has no target part, and the result is 0.
  return name.size() > 1 ? numbers[1] : 0;
}

}  // namespace ravelin::platform

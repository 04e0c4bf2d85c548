/*
 * Converts UTF-16 text to Windows-1252 bytes. Windows1252FromUnicode maps one unit, either as
 * itself or by a search of the 32-entry table for bytes 0x80..0x9F. Windows1252FromUtf16 applies
 * it unit by unit and writes '?' for each unmapped character.
 */
#include "core/common/windows1252.h"

namespace ravelin {

namespace {

// The characters of bytes 0x80..0x9F; 0 where Windows-1252 defines none.
constexpr char16_t kHighControls[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 80-87
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  // 88-8F
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90-97
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,  // 98-9F
};

bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

}  // namespace

bool Windows1252FromUnicode(char16_t c, unsigned char& out) {
  // Units 0x80..0x9F are left out here because those bytes hold the table's characters, so they
  // are found only through the search below.
  if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
    out = static_cast<unsigned char>(c);
    return true;
  }
  for (unsigned i = 0; i < 32; ++i) {
    if (kHighControls[i] == c) {
      // The byte is the table index plus 0x80: a match at index 3 gives 0x83.
      out = static_cast<unsigned char>(0x80 + i);
      return true;
    }
  }
  return false;
}

std::string Windows1252FromUtf16(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    unsigned char b;
    if (Windows1252FromUnicode(text[i], b)) {
      out += static_cast<char>(b);
      continue;
    }
    out += '?';
    // A valid surrogate pair gives one '?' because its low unit is skipped. A lone surrogate gives
    // one '?' per unit.
    if (IsHighSurrogate(text[i]) && i + 1 < text.size() && IsLowSurrogate(text[i + 1])) ++i;
  }
  return out;
}

}  // namespace ravelin

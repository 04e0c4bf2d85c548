#include "core/export/xml_escape.h"

#include <array>
#include <cstdint>
#include <cstring>

namespace ravelin {

namespace {

// What each byte becomes: `size` 0 marks a byte copied as it is.
struct Replacement {
  unsigned char size = 0;
  char text[7] = {};
};

constexpr std::array<Replacement, 256> MakeReplacements() {
  std::array<Replacement, 256> table{};
  auto set = [&table](unsigned char c, const char* text) {
    Replacement& r = table[c];
    while (text[r.size] != '\0') {
      r.text[r.size] = text[r.size];
      ++r.size;
    }
  };
  for (unsigned c = 0x01; c < 0x20; ++c)
    if (c != '\t' && c != '\n' && c != '\r') set(static_cast<unsigned char>(c), " ");
  set('&', "&amp;");
  set('<', "&lt;");
  set('>', "&gt;");
  set('"', "&quot;");
  set('\'', "&apos;");
  return table;
}

constexpr std::array<Replacement, 256> kReplacements = MakeReplacements();

constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
constexpr std::uint64_t kHighBits = 0x8080808080808080ULL;

// Non-zero when some byte of `x` is zero.
constexpr std::uint64_t HasZeroByte(std::uint64_t x) { return (x - kOnes) & ~x & kHighBits; }

// Non-zero when some byte of `x` may need more than a copy: a byte below 0x20
// (tab, LF and CR included: they take the byte-by-byte path) or one of the
// five characters with an entity.
constexpr std::uint64_t MayNeedEscaping(std::uint64_t x) {
  return ((x - 0x20 * kOnes) & ~x & kHighBits) | HasZeroByte(x ^ ('&' * kOnes)) |
         HasZeroByte(x ^ ('<' * kOnes)) | HasZeroByte(x ^ ('>' * kOnes)) | HasZeroByte(x ^ ('"' * kOnes)) |
         HasZeroByte(x ^ ('\'' * kOnes));
}

char* EscapeByte(char ch, char* out) {
  const Replacement& r = kReplacements[static_cast<unsigned char>(ch)];
  if (r.size == 0) {
    *out = ch;
    return out + 1;
  }
  std::memcpy(out, r.text, r.size);
  return out + r.size;
}

}  // namespace

char* EscapeXmlText(std::string_view text, char* out) {
  // Shop texts rarely hold a character to escape: eight bytes are tested and
  // copied at once, and only a block with a candidate goes byte by byte.
  const char* p = text.data();
  const char* const end = p + text.size();
  while (end - p >= 8) {
    std::uint64_t block;
    std::memcpy(&block, p, 8);
    if (MayNeedEscaping(block) == 0) {
      std::memcpy(out, p, 8);
      out += 8;
    } else {
      for (int i = 0; i < 8; ++i) out = EscapeByte(p[i], out);
    }
    p += 8;
  }
  while (p < end) out = EscapeByte(*p++, out);
  return out;
}

}  // namespace ravelin

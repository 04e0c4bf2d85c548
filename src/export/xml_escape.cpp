#include "export/xml_escape.h"

#include <array>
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

}  // namespace

char* EscapeXmlText(std::string_view text, char* out) {
  for (const char ch : text) {
    const Replacement& r = kReplacements[static_cast<unsigned char>(ch)];
    if (r.size == 0) {
      *out++ = ch;
    } else {
      std::memcpy(out, r.text, r.size);
      out += r.size;
    }
  }
  return out;
}

}  // namespace ravelin

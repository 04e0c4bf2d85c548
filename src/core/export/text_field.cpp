#include "core/export/text_field.h"

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace ravelin {

namespace {

// What each byte becomes in XML: `size` 0 marks a byte copied as it is.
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

char* EscapeByte(unsigned char ch, char* out) {
  const Replacement& r = kReplacements[ch];
  if (r.size == 0) {
    *out = static_cast<char>(ch);
    return out + 1;
  }
  std::memcpy(out, r.text, r.size);
  return out + r.size;
}

constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
constexpr std::uint64_t kHighBits = 0x8080808080808080ULL;

// Non-zero when some byte of `x` is zero.
constexpr std::uint64_t HasZeroByte(std::uint64_t x) { return (x - kOnes) & ~x & kHighBits; }

// Non-zero when some byte of `x` may need more than a copy: a byte below 0x20
// (the zero byte that ends a text, and tab, LF and CR, which take the byte
// path) or one of the five characters with an entity.
constexpr std::uint64_t MayNeedEscaping(std::uint64_t x) {
  return ((x - 0x20 * kOnes) & ~x & kHighBits) | HasZeroByte(x ^ ('&' * kOnes)) |
         HasZeroByte(x ^ ('<' * kOnes)) | HasZeroByte(x ^ ('>' * kOnes)) | HasZeroByte(x ^ ('"' * kOnes)) |
         HasZeroByte(x ^ ('\'' * kOnes));
}

#if defined(__SSE2__)

// The bits of the bytes of `x` that end a text (a zero byte) or, when
// escaping, need more than a copy: a byte below 0x20 (tab, LF and CR
// included: they take the byte path) or one of the five with an entity.
template <bool kEscaping>
unsigned StopBits(__m128i x) {
  if constexpr (!kEscaping) {
    return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(x, _mm_setzero_si128())));
  } else {
    __m128i hit = _mm_cmpeq_epi8(_mm_min_epu8(x, _mm_set1_epi8(0x1F)), x);  // x <= 0x1F
    hit = _mm_or_si128(hit, _mm_cmpeq_epi8(x, _mm_set1_epi8('&')));
    hit = _mm_or_si128(hit, _mm_cmpeq_epi8(x, _mm_set1_epi8('<')));
    hit = _mm_or_si128(hit, _mm_cmpeq_epi8(x, _mm_set1_epi8('>')));
    hit = _mm_or_si128(hit, _mm_cmpeq_epi8(x, _mm_set1_epi8('"')));
    hit = _mm_or_si128(hit, _mm_cmpeq_epi8(x, _mm_set1_epi8('\'')));
    return static_cast<unsigned>(_mm_movemask_epi8(hit));
  }
}

// One pass over the field, 16 bytes at a time: each block is stored whole
// and the output advanced to its first stop (the field's end, a zero byte, a
// byte to escape), or past it when it has none.
template <bool kEscaping>
char* ScanField(const unsigned char* field, std::size_t width, char* out) {
  std::size_t i = 0;
  while (i < width) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(field + i));
    unsigned stops = StopBits<kEscaping>(x);
    const std::size_t left = width - i;
    if (left < 16) stops |= 1u << left;
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), x);
    if (stops == 0) {
      out += 16;
      i += 16;
      continue;
    }
    const auto k = static_cast<std::size_t>(std::countr_zero(stops));
    out += k;
    i += k;
    if (i == width || field[i] == 0) return out;
    out = EscapeByte(field[i++], out);
  }
  return out;
}

#endif

}  // namespace

namespace portable {

char* CopyFieldText(const unsigned char* field, std::size_t width, char* out) {
  const void* nul = std::memchr(field, 0, width);
  const std::size_t size =
      nul ? static_cast<std::size_t>(static_cast<const unsigned char*>(nul) - field) : width;
  std::memcpy(out, field, size);
  return out + size;
}

char* EscapeXmlFieldText(const unsigned char* field, std::size_t width, char* out) {
  // Shop texts rarely hold a character to escape: eight bytes are tested and
  // copied at once, and only a block with a candidate goes byte by byte.
  const unsigned char* p = field;
  const unsigned char* const end = field + width;
  while (end - p >= 8) {
    std::uint64_t block;
    std::memcpy(&block, p, 8);
    if (MayNeedEscaping(block) == 0) {
      std::memcpy(out, p, 8);
      out += 8;
      p += 8;
      continue;
    }
    for (const unsigned char* const stop = p + 8; p < stop; ++p) {
      if (*p == 0) return out;
      out = EscapeByte(*p, out);
    }
  }
  for (; p < end && *p != 0; ++p) out = EscapeByte(*p, out);
  return out;
}

}  // namespace portable

#if defined(__SSE2__)
char* CopyFieldText(const unsigned char* field, std::size_t width, char* out) {
  return ScanField<false>(field, width, out);
}
char* EscapeXmlFieldText(const unsigned char* field, std::size_t width, char* out) {
  return ScanField<true>(field, width, out);
}
#else
char* CopyFieldText(const unsigned char* field, std::size_t width, char* out) {
  return portable::CopyFieldText(field, width, out);
}
char* EscapeXmlFieldText(const unsigned char* field, std::size_t width, char* out) {
  return portable::EscapeXmlFieldText(field, width, out);
}
#endif

}  // namespace ravelin

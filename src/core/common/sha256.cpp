/*
 * Computes SHA-256 with either the x86-64 SHA instructions or a portable round loop, chosen once
 * per object at construction, and formats digests as base64 or hex. Update gathers input into
 * 64-byte blocks and passes whole blocks to Blocks, which dispatches to one engine; both engines
 * update the same eight-word state_. Finish pads the message with 0x80, zeros and the 64-bit bit
 * length, then reads the state out big-endian. Because Finish leaves the object padded, each
 * object serves one message.
 */
#include "core/common/sha256.h"

#include <cstring>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
// Only GCC or Clang on x86-64 compile the instruction path; on any other target only the portable
// code is built.
#define RAVELIN_SHA_EXTENSIONS 1
#include <cpuid.h>
#include <immintrin.h>
#else
#define RAVELIN_SHA_EXTENSIONS 0
#endif

namespace ravelin {

namespace {

// SHA-256's 64 round constants; both engines add one in each round.
constexpr std::uint32_t kRound[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

// n is always between 2 and 25 here, so the 32 - n shift stays in range.
constexpr std::uint32_t Rotr(std::uint32_t x, int n) { return (x >> n) | (x << (32 - n)); }

#if RAVELIN_SHA_EXTENSIONS
bool HasShaExtensions() {
  unsigned a = 0, b = 0, c = 0, d = 0;
  // Leaf 1 must exist to read the SSSE3 and SSE4.1 flags in `c`; leaf 7, subleaf 0, holds the flag
  // tested in `b`.
  if (__get_cpuid(1, &a, &b, &c, &d) == 0) return false;
  const bool ssse3 = (c & (1u << 9)) != 0, sse41 = (c & (1u << 19)) != 0;
  if (__get_cpuid_count(7, 0, &a, &b, &c, &d) == 0) return false;
  return ssse3 && sse41 && (b & (1u << 29)) != 0;
}

// `count` blocks with the SHA instructions. The state is kept as the
// instructions want it: A B E F in one register, C D G H in the other.
__attribute__((target("sha,sse4.1,ssse3"))) void ShaExtensionBlocks(std::uint32_t* state,
                                                                    const std::uint8_t* p,
                                                                    std::size_t count) {
  const __m128i byte_swap = _mm_set_epi64x(0x0c0d0e0f08090a0bLL, 0x0405060700010203LL);
  __m128i t = _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(state)), 0xB1);  // C D A B
  __m128i state1 = _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(state + 4)), 0x1B);
  __m128i state0 = _mm_alignr_epi8(t, state1, 8);  // A B E F
  state1 = _mm_blend_epi16(state1, t, 0xF0);       // C D G H
  for (; count > 0; --count, p += 64) {
    const __m128i abef = state0, cdgh = state1;
    __m128i w[4];  // the message words of four rounds each, in turn
    for (int i = 0; i < 4; ++i)
      w[i] = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * i)), byte_swap);
    // w holds four groups of words and is rewritten in place. msg1 at group g starts the words of
    // group g + 3, and msg2 completes the words of group g + 1. The bounds stop once group 15's
    // words are built.
    for (int g = 0; g < 16; ++g) {
      __m128i& now = w[g % 4];
      __m128i& next = w[(g + 1) % 4];
      __m128i& before = w[(g + 3) % 4];
      __m128i m = _mm_add_epi32(now, _mm_loadu_si128(reinterpret_cast<const __m128i*>(kRound + 4 * g)));
      state1 = _mm_sha256rnds2_epu32(state1, state0, m);
      if (g >= 3 && g <= 14)
        next = _mm_sha256msg2_epu32(_mm_add_epi32(next, _mm_alignr_epi8(now, before, 4)), now);
      // The upper two sums feed the second pair of rounds.
      m = _mm_shuffle_epi32(m, 0x0E);
      state0 = _mm_sha256rnds2_epu32(state0, state1, m);
      if (g >= 1 && g <= 12) before = _mm_sha256msg1_epu32(before, now);
    }
    // The block's starting state is added back, as the portable code does at its end.
    state0 = _mm_add_epi32(state0, abef);
    state1 = _mm_add_epi32(state1, cdgh);
  }
  t = _mm_shuffle_epi32(state0, 0x1B);        // F E B A
  state1 = _mm_shuffle_epi32(state1, 0xB1);   // D C H G
  state0 = _mm_blend_epi16(t, state1, 0xF0);  // D C B A
  state1 = _mm_alignr_epi8(state1, t, 8);     // H G F E
  _mm_storeu_si128(reinterpret_cast<__m128i*>(state), state0);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(state + 4), state1);
}
#endif

}  // namespace

Sha256::Sha256(Engine engine)
    : state_{0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a, 0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19} {
#if RAVELIN_SHA_EXTENSIONS
  // CPUID is queried only on the first construction in the process; initialization of a local
  // static is thread-safe.
  static const bool has_extensions = HasShaExtensions();
  extensions_ = engine == Engine::kFastest && has_extensions;
#else
  (void)engine;
#endif
}

void Sha256::Blocks(const std::uint8_t* p, std::size_t count) {
#if RAVELIN_SHA_EXTENSIONS
  if (extensions_) {
    ShaExtensionBlocks(state_.data(), p, count);
    return;
  }
#endif
  for (; count > 0; --count, p += 64) Block(p);
}

void Sha256::Block(const std::uint8_t* p) {
  std::uint32_t w[64];
  // Message words are read big-endian, and words 16..63 are expanded from earlier ones.
  for (int i = 0; i < 16; ++i)
    w[i] = std::uint32_t{p[4 * i]} << 24 | std::uint32_t{p[4 * i + 1]} << 16 |
           std::uint32_t{p[4 * i + 2]} << 8 | std::uint32_t{p[4 * i + 3]};
  for (int i = 16; i < 64; ++i) {
    const std::uint32_t s0 = Rotr(w[i - 15], 7) ^ Rotr(w[i - 15], 18) ^ (w[i - 15] >> 3);
    const std::uint32_t s1 = Rotr(w[i - 2], 17) ^ Rotr(w[i - 2], 19) ^ (w[i - 2] >> 10);
    w[i] = w[i - 16] + s0 + w[i - 7] + s1;
  }
  std::uint32_t a = state_[0], b = state_[1], c = state_[2], d = state_[3];
  std::uint32_t e = state_[4], f = state_[5], g = state_[6], h = state_[7];
  for (int i = 0; i < 64; ++i) {
    const std::uint32_t t1 =
        h + (Rotr(e, 6) ^ Rotr(e, 11) ^ Rotr(e, 25)) + ((e & f) ^ (~e & g)) + kRound[i] + w[i];
    const std::uint32_t t2 = (Rotr(a, 2) ^ Rotr(a, 13) ^ Rotr(a, 22)) + ((a & b) ^ (a & c) ^ (b & c));
    h = g;
    g = f;
    f = e;
    e = d + t1;
    d = c;
    c = b;
    b = a;
    a = t1 + t2;
  }
  // Each working variable is added onto its state word, modulo 2^32.
  state_[0] += a;
  state_[1] += b;
  state_[2] += c;
  state_[3] += d;
  state_[4] += e;
  state_[5] += f;
  state_[6] += g;
  state_[7] += h;
}

void Sha256::Update(const void* data, std::size_t size) {
  const auto* p = static_cast<const std::uint8_t*>(data);
  // length_ counts every byte, including Finish's own padding, but Finish reads it before padding
  // begins.
  length_ += size;
  // Tops up a partial block first. Example: with used_ at 60 and 10 new bytes, 4 complete the
  // block and 6 remain as the new tail.
  if (used_ > 0) {
    const std::size_t n = size < 64 - used_ ? size : 64 - used_;
    std::memcpy(buffer_.data() + used_, p, n);
    used_ += n;
    p += n;
    size -= n;
    if (used_ < 64) return;
    Blocks(buffer_.data(), 1);
    used_ = 0;
  }
  // Whole blocks are hashed straight from the input without copying; the rest, fewer than 64
  // bytes, waits in buffer_.
  Blocks(p, size / 64);
  p += size / 64 * 64;
  size %= 64;
  std::memcpy(buffer_.data(), p, size);
  used_ = size;
}

Sha256::Digest Sha256::Finish() {
  const std::uint64_t bits = length_ * 8;
  const std::uint8_t one = 0x80;
  Update(&one, 1);
  // Zeros are added until 56 bytes of the block are used, leaving room for the 8-byte length.
  // Example: a 60-byte message puts 0x80 at byte 60, then zeros fill that block and 56 bytes of
  // the next.
  const std::uint8_t zero = 0;
  while (used_ != 56) Update(&zero, 1);
  std::uint8_t tail[8];
  // The bit count is stored high byte first.
  for (int i = 0; i < 8; ++i) tail[i] = static_cast<std::uint8_t>(bits >> (56 - 8 * i));
  Update(tail, 8);
  Digest digest;
  // Each state word becomes four digest bytes, high byte first.
  for (int i = 0; i < 8; ++i)
    for (int k = 0; k < 4; ++k) digest[4 * i + k] = static_cast<std::uint8_t>(state_[i] >> (24 - 8 * k));
  return digest;
}

std::string Base64(const void* data, std::size_t size, bool pad) {
  static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  const auto* p = static_cast<const std::uint8_t*>(data);
  std::string out;
  // Every started group of three bytes gives four characters, so 4 bytes reserve 8.
  out.reserve((size + 2) / 3 * 4);
  std::size_t i = 0;
  for (; i + 3 <= size; i += 3) {
    const std::uint32_t v = std::uint32_t{p[i]} << 16 | std::uint32_t{p[i + 1]} << 8 | p[i + 2];
    out += kAlphabet[v >> 18];
    out += kAlphabet[(v >> 12) & 63];
    out += kAlphabet[(v >> 6) & 63];
    out += kAlphabet[v & 63];
  }
  // One leftover byte gives two characters (plus "==" when padded), and two give three (plus "=").
  // Example: the single byte 0x4D yields "TQ==".
  if (size - i == 1) {
    const std::uint32_t v = std::uint32_t{p[i]} << 16;
    out += kAlphabet[v >> 18];
    out += kAlphabet[(v >> 12) & 63];
    if (pad) out += "==";
  } else if (size - i == 2) {
    const std::uint32_t v = std::uint32_t{p[i]} << 16 | std::uint32_t{p[i + 1]} << 8;
    out += kAlphabet[v >> 18];
    out += kAlphabet[(v >> 12) & 63];
    out += kAlphabet[(v >> 6) & 63];
    if (pad) out += '=';
  }
  return out;
}

std::string Hex(const Sha256::Digest& digest) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  for (const std::uint8_t b : digest) {
    // The high nibble comes first, so the byte 0x0a becomes "0a".
    out += kDigits[b >> 4];
    out += kDigits[b & 15];
  }
  return out;
}

}  // namespace ravelin

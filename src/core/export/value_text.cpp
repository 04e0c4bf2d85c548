// Text forms of the numeric values of an inventory record.
#include <bit>
#include <charconv>
#include <cmath>

#include "core/export/inventory_record.h"

namespace ravelin {

char* FormatInt64(char* out, std::int64_t value) {
  return std::to_chars(out, out + kMaxNumberText, value).ptr;
}

char* FormatInt32(char* out, std::int32_t value) {
  return std::to_chars(out, out + kMaxNumberText, value).ptr;
}

namespace {

constexpr int kSigDigits = 17;

// When the exact decimal value of `a` (finite, positive) has exactly 18
// significant digits, it lies exactly halfway between two 17-digit values.
// std::to_chars breaks such ties to even; the rule breaks them upwards. Fills
// `digits` and `exp10` with the upward result and returns true for a tie.
bool RoundExactTieUp(double a, char* digits, int& exp10) {
  const auto bits = std::bit_cast<std::uint64_t>(a);
  const int biased = static_cast<int>((bits >> 52) & 0x7FF);
  std::uint64_t m = bits & ((std::uint64_t{1} << 52) - 1);
  int e2;
  if (biased == 0) {
    e2 = -1074;
  } else {
    m |= std::uint64_t{1} << 52;
    e2 = biased - 1075;
  }
  if (m == 0) return false;
  const int zeros = std::countr_zero(m);
  m >>= zeros;
  e2 += zeros;
  // a = m * 2^e2 with m odd. An integer (e2 >= 0) of 18 digits is above 2^53
  // and so even: never a tie. Otherwise a = (m * 5^n) / 10^n, n = -e2, and
  // m * 5^n ends in 5: a tie exactly when it has 18 digits.
  if (e2 >= 0) return false;
  constexpr unsigned __int128 kLow = 100000000000000000ULL;    // 10^17
  constexpr unsigned __int128 kHigh = 1000000000000000000ULL;  // 10^18
  unsigned __int128 t = m;
  const int n = -e2;
  for (int i = 0; i < n; ++i) {
    t *= 5;
    if (t >= kHigh) return false;
  }
  if (t < kLow) return false;
  std::uint64_t up = static_cast<std::uint64_t>(t / 10) + 1;  // 17 digits, half up
  exp10 = 17 - n;
  if (up == static_cast<std::uint64_t>(kLow)) {  // 99..9 carried into 10..0
    up /= 10;
    ++exp10;
  }
  for (int i = kSigDigits - 1; i >= 0; --i) {
    digits[i] = static_cast<char>('0' + up % 10);
    up /= 10;
  }
  return true;
}

}  // namespace

char* FormatPrice(char* out, double value) {
  if (std::isnan(value)) {
    std::memcpy(out, "nan", 3);
    return out + 3;
  }
  if (std::isinf(value)) {
    if (value < 0) *out++ = '-';
    std::memcpy(out, "inf", 3);
    return out + 3;
  }
  if (std::signbit(value)) *out++ = '-';
  const double a = std::fabs(value);

  // Fast path for the usual price: the double nearest to a whole number of
  // cents below 10^12. Its 17-digit form lies within 10^-4 of those cents,
  // so both rounding steps give exactly them.
  if (a < 1e12) {
    const double cents = std::nearbyint(a * 100.0);
    if (cents / 100.0 == a) {
      const auto k = static_cast<std::uint64_t>(cents);
      out = std::to_chars(out, out + kMaxNumberText, k / 100).ptr;
      *out++ = '.';
      *out++ = static_cast<char>('0' + (k / 10) % 10);
      *out++ = static_cast<char>('0' + k % 10);
      return out;
    }
  }

  // Step 1: 17 significant digits d[0..16], the value being d0.d1...d16 x 10^exp10.
  char digits[kSigDigits];
  int exp10 = 0;
  if (a == 0) {
    std::memset(digits, '0', kSigDigits);
  } else if (!RoundExactTieUp(a, digits, exp10)) {
    char buf[32];
    const auto r = std::to_chars(buf, buf + sizeof buf, a, std::chars_format::scientific, kSigDigits - 1);
    // buf holds "d.dddddddddddddddde[+-]xx".
    digits[0] = buf[0];
    std::memcpy(digits + 1, buf + 2, kSigDigits - 1);
    const char* e = buf + 2 + (kSigDigits - 1) + 1;
    const bool negative_exp = *e == '-';
    std::from_chars(e + 1, r.ptr, exp10);
    if (negative_exp) exp10 = -exp10;
  }
  auto digit = [&](int i) -> char { return i >= 0 && i < kSigDigits ? digits[i] : '0'; };

  // Step 2: keep the digits up to the second decimal, rounding half up on the
  // third. The digit at index i stands for 10^(exp10 - i).
  char fixed[kMaxPriceText];
  int len = 0;
  fixed[len++] = '0';  // room for a carry out of the top digit
  if (exp10 >= 0) {
    for (int i = 0; i <= exp10; ++i) fixed[len++] = digit(i);
  } else {
    fixed[len++] = '0';
  }
  fixed[len++] = digit(exp10 + 1);
  fixed[len++] = digit(exp10 + 2);
  if (digit(exp10 + 3) >= '5') {
    int i = len - 1;
    while (fixed[i] == '9') fixed[i--] = '0';
    ++fixed[i];
  }
  const int start = fixed[0] == '0' ? 1 : 0;
  const int int_digits = len - 2 - start;
  std::memcpy(out, fixed + start, static_cast<std::size_t>(int_digits));
  out += int_digits;
  *out++ = '.';
  *out++ = fixed[len - 2];
  *out++ = fixed[len - 1];
  return out;
}

char* FormatNumberValue(char* out, const unsigned char* rec, const ExportValue& v) {
  switch (v.kind) {
    case ValueKind::Int64:
      return FormatInt64(out, RecordInt64(rec, v.offset));
    case ValueKind::Int32:
      return FormatInt32(out, RecordInt32(rec, v.offset));
    case ValueKind::Price:
      return FormatPrice(out, RecordDouble(rec, v.offset));
    case ValueKind::Text:
      break;
  }
  return out;
}

}  // namespace ravelin

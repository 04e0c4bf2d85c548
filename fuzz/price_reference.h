#pragma once
// The price text worked out exactly, for checking FormatPrice: the exact
// decimal value of the double, every digit of it, rounded by the rule on its
// digit string alone (17 significant digits, an 18th digit of 5 to 9 rounding
// up; then two decimals, a third decimal of 5 to 9 rounding up, away from
// zero). Slow and simple: big decimal numbers of base 10^9.
#include <bit>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace ravelin::fuzz {

namespace detail {

// A non-negative integer in base 10^9, lowest limb first.
class Decimal {
 public:
  explicit Decimal(std::uint64_t v) {
    do {
      limbs_.push_back(static_cast<std::uint32_t>(v % kBase));
      v /= kBase;
    } while (v != 0);
  }
  void Multiply(std::uint32_t factor) {
    std::uint64_t carry = 0;
    for (auto& limb : limbs_) {
      const std::uint64_t x = std::uint64_t{limb} * factor + carry;
      limb = static_cast<std::uint32_t>(x % kBase);
      carry = x / kBase;
    }
    while (carry != 0) {
      limbs_.push_back(static_cast<std::uint32_t>(carry % kBase));
      carry /= kBase;
    }
  }
  std::string Digits() const {
    std::string s = std::to_string(limbs_.back());
    for (std::size_t i = limbs_.size() - 1; i-- > 0;) {
      const std::string part = std::to_string(limbs_[i]);
      s += std::string(9 - part.size(), '0') + part;
    }
    return s;
  }

 private:
  static constexpr std::uint64_t kBase = 1000000000;
  std::vector<std::uint32_t> limbs_;
};

// Adds one at digit `i` of a digit string, carrying to the left; a carry out
// of the first digit puts a "1" in front and returns true.
inline bool AddOneAt(std::string& digits, std::size_t i) {
  for (;;) {
    if (digits[i] != '9') {
      ++digits[i];
      return false;
    }
    digits[i] = '0';
    if (i == 0) {
      digits.insert(digits.begin(), '1');
      return true;
    }
    --i;
  }
}

}  // namespace detail

inline std::string ReferencePrice(double value) {
  if (std::isnan(value)) return "nan";
  if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
  const std::string sign = std::signbit(value) ? "-" : "";
  // |value| = m * 2^e exactly.
  const auto bits = std::bit_cast<std::uint64_t>(std::fabs(value));
  const int biased = static_cast<int>(bits >> 52);
  std::uint64_t m = bits & ((std::uint64_t{1} << 52) - 1);
  int e = biased == 0 ? -1074 : biased - 1075;
  if (biased != 0) m |= std::uint64_t{1} << 52;
  if (m == 0) return sign + "0.00";

  // All digits, and how many of them stand before the decimal point.
  detail::Decimal n(m);
  int point;
  if (e >= 0) {
    for (int i = 0; i < e; ++i) n.Multiply(2);
  } else {
    for (int i = 0; i < -e; ++i) n.Multiply(5);  // m * 2^e = m * 5^-e / 10^-e
  }
  std::string digits = n.Digits();
  point = static_cast<int>(digits.size()) + (e >= 0 ? 0 : e);
  // Leading zeros of a value below one are no significant digits.
  while (point <= 0) {
    digits.insert(digits.begin(), '0');
    ++point;
  }
  std::size_t first = digits.find_first_not_of('0');

  // Step 1: 17 significant digits, on the 18th digit.
  if (digits.size() > first + 17) {
    const bool up = digits[first + 17] >= '5';
    digits.resize(first + 17);
    if (up && detail::AddOneAt(digits, digits.size() - 1)) ++point;
  }
  // Step 2: two decimals, on the third.
  digits.resize(std::max<std::size_t>(digits.size(), static_cast<std::size_t>(point) + 3), '0');
  const bool up = digits[static_cast<std::size_t>(point) + 2] >= '5';
  digits.resize(static_cast<std::size_t>(point) + 2);
  if (up && detail::AddOneAt(digits, digits.size() - 1)) ++point;

  std::string whole = digits.substr(0, static_cast<std::size_t>(point));
  whole.erase(0, std::min(whole.find_first_not_of('0'), whole.size() - 1));
  return sign + whole + "." + digits.substr(static_cast<std::size_t>(point), 2);
}

}  // namespace ravelin::fuzz

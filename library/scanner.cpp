#include "scanner.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <string_view>

#include "exports.h"
#include "numeric_functions.h"
#include "string_functions.h"
#include "variables.h"

namespace vorma {
namespace {

// Copies the spelling of the token that starts at the cursor and ends at `end` into
// token_text, and moves the cursor past it. The caller has checked that it fits.
void take_spelling(Scanner& sc, const char* end) noexcept {
  copy_spelling(sc.cursor, end, sc.token_text);
  sc.cursor = end;
}

// Built-in names win over variables; the first table that has the name decides the kind.
TokenKind classify_name(EvaluationState& state, std::string_view name, std::uint64_t head) {
  Scanner& sc = state.scanner;
  if (const int row = find_numeric_function(name, head); row >= 0) {
    sc.token_value = row;
    return TokenKind::numeric_function;
  }
  if (const StringFunctionMatch match = find_string_function(name, head); match.row >= 0) {
    sc.token_value = match.row;
    return match.kind;
  }
  sc.token_value = find_or_create_variable(state, name, head);
  return TokenKind::variable;
}

// The digits from p on, appended to mantissa, which wraps harmlessly once there are more than
// kMantissaDigits of them: their count then has the number's leading digits read again.
const char* append_digits(const char* p, std::uint64_t& mantissa) noexcept {
  // Two at a time: the character after a digit is never beyond the text's terminator.
  for (; is_digit(p[0]) && is_digit(p[1]); p += 2) {
    mantissa = mantissa * 100 + digit_value(p[0]) * 10 + digit_value(p[1]);
  }
  if (is_digit(*p)) mantissa = mantissa * 10 + digit_value(*p++);
  return p;
}

// The usual number: a mantissa of at most 2^53 and a power of ten within 10^22 either way.
// Both are exact doubles, so one correctly rounded multiplication or division gives the very
// double of the full conversion. False for anything else.
bool exact_value(std::uint64_t mantissa, std::ptrdiff_t digits, std::ptrdiff_t scale,
                 double& x) noexcept {
  constexpr auto kMaxScale = static_cast<std::ptrdiff_t>(kExactPowersOfTen.size()) - 1;
  if (digits == 0 || digits > kMantissaDigits || mantissa > kExactMantissa || scale < -kMaxScale ||
      scale > kMaxScale)
    return false;
  const auto m = static_cast<double>(mantissa);
  x = scale < 0 ? m / kExactPowersOfTen[static_cast<std::size_t>(-scale)]
                : m * kExactPowersOfTen[static_cast<std::size_t>(scale)];
  return true;
}

// --- the other normal doubles: a mantissa times a power of five in 128 bits --------------------

struct Wide {
  std::uint64_t high;
  std::uint64_t low;
};

Wide multiply_wide(std::uint64_t a, std::uint64_t b) noexcept {
#ifdef __SIZEOF_INT128__
  __extension__ typedef unsigned __int128 Unsigned128;
  const Unsigned128 product = static_cast<Unsigned128>(a) * b;
  return {static_cast<std::uint64_t>(product >> 64), static_cast<std::uint64_t>(product)};
#else
  constexpr std::uint64_t kHalf = 0xFFFFFFFFu;
  const std::uint64_t low = (a & kHalf) * (b & kHalf);
  const std::uint64_t cross1 = (a >> 32) * (b & kHalf);
  const std::uint64_t cross2 = (a & kHalf) * (b >> 32);
  const std::uint64_t middle = (low >> 32) + (cross1 & kHalf) + (cross2 & kHalf);
  return {(a >> 32) * (b >> 32) + (cross1 >> 32) + (cross2 >> 32) + (middle >> 32),
          (middle << 32) | (low & kHalf)};
#endif
}

// 5^q for q in [kLeastScale, kGreatestScale], as an integer of 128 bits with its highest bit set
// and a power of two: 5^q = (high, low) * 2^exponent, cut off below (so within one unit), and
// exact for q from 0 to 55, where nothing is cut off.
constexpr std::ptrdiff_t kLeastScale = -128;
constexpr std::ptrdiff_t kGreatestScale = 127;

struct PowerOfFive {
  std::uint64_t high;
  std::uint64_t low;
  int exponent;
  bool exact;
};

// An unsigned integer of 32-bit limbs, least significant first, for building the table.
struct BigInteger {
  static constexpr std::size_t kLimbs = 15;
  std::array<std::uint32_t, kLimbs> limbs{};

  constexpr int bit_length() const {
    for (std::size_t i = kLimbs; i-- > 0;) {
      if (limbs[i] != 0) return static_cast<int>(32 * i + std::bit_width(limbs[i]));
    }
    return 0;
  }
  constexpr bool bit(int n) const {
    if (n < 0) return false;
    const auto i = static_cast<std::size_t>(n);
    return ((limbs[i / 32] >> (i % 32)) & 1u) != 0;
  }
  constexpr void multiply_by(std::uint32_t factor) {
    std::uint64_t carry = 0;
    for (std::uint32_t& limb : limbs) {
      carry += std::uint64_t{limb} * factor;
      limb = static_cast<std::uint32_t>(carry);
      carry >>= 32;
    }
  }
  // Divides, rounding down.
  constexpr void divide_by(std::uint32_t divisor) {
    std::uint64_t remainder = 0;
    for (std::size_t i = kLimbs; i-- > 0;) {
      const std::uint64_t dividend = (remainder << 32) | limbs[i];
      limbs[i] = static_cast<std::uint32_t>(dividend / divisor);
      remainder = dividend % divisor;
    }
  }
};

// The 128 bits of b from its highest one down, and the power of two they are to be multiplied
// by to give b rounded down.
constexpr PowerOfFive leading_bits(const BigInteger& b) {
  const int top = b.bit_length() - 1;
  PowerOfFive p{0, 0, top - 127, top < 128};
  for (int i = 0; i < 128; ++i) {
    const std::uint64_t set = b.bit(top - i) ? 1u : 0u;
    if (i < 64) {
      p.high = (p.high << 1) | set;
    } else {
      p.low = (p.low << 1) | set;
    }
  }
  return p;
}

constexpr std::array<PowerOfFive, kGreatestScale - kLeastScale + 1> kPowersOfFive = [] {
  std::array<PowerOfFive, kGreatestScale - kLeastScale + 1> table{};
  BigInteger power;  // 5^q
  power.limbs[0] = 1;
  for (std::ptrdiff_t q = 0; q <= kGreatestScale; ++q, power.multiply_by(5))
    table[static_cast<std::size_t>(q - kLeastScale)] = leading_bits(power);
  // 2^kScaled / 5^q rounded down, q times divided by 5: rounding down at each step gives the
  // same as rounding down once.
  constexpr int kScaled = 32 * BigInteger::kLimbs - 32;
  BigInteger reciprocal;
  reciprocal.limbs[kScaled / 32] = 1;
  for (std::ptrdiff_t q = 1; q <= -kLeastScale; ++q) {
    reciprocal.divide_by(5);
    PowerOfFive p = leading_bits(reciprocal);
    p.exponent -= kScaled;
    p.exact = false;
    table[static_cast<std::size_t>(-q - kLeastScale)] = p;
  }
  return table;
}();

// The double nearest to mantissa * 10^scale, when it is a normal one and the 128 bits of the
// power of five decide it; false otherwise.
[[gnu::always_inline]] inline bool nearest_double(std::uint64_t mantissa, std::ptrdiff_t scale,
                                                  double& x) noexcept {
  if (mantissa == 0 || scale < kLeastScale || scale > kGreatestScale) return false;
  const PowerOfFive& five = kPowersOfFive[static_cast<std::size_t>(scale - kLeastScale)];
  const int lz = std::countl_zero(mantissa);
  const std::uint64_t w = mantissa << lz;  // its highest bit set
  // w * (high, low) exactly, in three words. The true product w * 5^scale * 2^-exponent is at
  // least this one and less than w < 2^64 above it: the table's power is cut off below, within
  // one unit.
  const Wide upper = multiply_wide(w, five.high);
  const Wide lower = multiply_wide(w, five.low);
  const std::uint64_t word0 = lower.low;
  const std::uint64_t word1 = upper.low + lower.high;
  const std::uint64_t word2 = upper.high + (word1 < lower.high ? 1u : 0u);
  // The product has its highest bit at 191 or 190: 53 bits of mantissa from there, then the
  // rounding bit, then the rest.
  const int shift = 10 + static_cast<int>(word2 >> 63);
  const std::uint64_t rest = word2 & ((std::uint64_t{1} << shift) - 1);
  const std::uint64_t half = std::uint64_t{1} << (shift - 1);
  // The range [product, product + 2^64) holds the true value. Where the product lies just below
  // halfway, the true value may lie at or above it, and the rounding is left open.
  if (rest == half - 1 && word1 == ~std::uint64_t{0} && word0 != 0) return false;
  std::uint64_t m = word2 >> shift;
  // Above halfway rounds up. At it, an exact power makes a tie, which goes to the even mantissa;
  // a power cut off puts the true value above.
  const bool at_halfway = rest == half && word1 == 0 && word0 == 0;
  if ((rest & half) != 0 && (!at_halfway || !five.exact || (m & 1) != 0)) ++m;
  int power = 128 + shift + five.exponent + static_cast<int>(scale) - lz;  // of m's lowest bit
  if (m == std::uint64_t{1} << 53) {
    m >>= 1;
    ++power;
  }
  const int biased = power + 52 + 1023;
  if (biased < 1 || biased > 2046) return false;
  x = std::bit_cast<double>((static_cast<std::uint64_t>(biased) << 52) |
                            (m & ((std::uint64_t{1} << 52) - 1)));
  return true;
}

// The first kMantissaDigits digits of a mantissa cut short, and how many digits follow them:
// the kept digits times 10^left_out are the number's digits cut short.
struct Significand {
  std::uint64_t mantissa = 0;
  std::ptrdiff_t left_out = 0;
  bool truncated = false;  // a digit other than 0 was left out
};

// The digits and the "." from p, a significant digit, to end, of which `count` are digits, more
// than kMantissaDigits. Only the kept digits are read one by one; the rest need only be looked
// at until one that is not 0 shows up, which is mostly the first.
Significand leading_digits(const char* p, const char* end, std::ptrdiff_t count) noexcept {
  Significand s;
  for (std::ptrdiff_t room = kMantissaDigits; room > 0; ++p) {
    if (*p == '.') continue;
    s.mantissa = s.mantissa * 10 + digit_value(*p);
    --room;
  }
  s.left_out = count - kMantissaDigits;
  s.truncated = std::any_of(p, end, [](char c) { return c != '0' && c != '.'; });
  return s;
}

// The double nearest to the number whose digits and "." run from start to end, and which is
// those digits all together times 10^scale, where products of 128 bits decide it. There are
// `count` digits, more than kMantissaDigits, and `mantissa` is their value where the leading
// zeros bring the rest down to kMantissaDigits. A mantissa cut short lies between itself and
// the next one up, and is decided when both give the same double.
[[gnu::noinline]] bool nearest_value(const char* start, const char* end, std::uint64_t mantissa,
                                     std::ptrdiff_t count, std::ptrdiff_t scale,
                                     double& x) noexcept {
  // Leading zeros add nothing to the mantissa and do not count against its digits.
  const char* first = start;
  for (; first != end && (*first == '0' || *first == '.'); ++first) count -= *first == '0' ? 1 : 0;
  if (count <= kMantissaDigits) return nearest_double(mantissa, scale, x);
  const Significand s = leading_digits(first, end, count);
  if (!nearest_double(s.mantissa, scale + s.left_out, x)) return false;
  double above = 0.0;
  return !s.truncated || (nearest_double(s.mantissa + 1, scale + s.left_out, above) && x == above);
}

// Whether a number that the conversion found out of range is too large rather than too small.
// Its mantissa has at most 127 digits, so only an exponent far beyond them puts it out of
// range, and the exponent's sign then decides.
bool overflows(const char* text, const char* end) noexcept {
  const char* e = std::find_if(text, end, [](char c) { return c == 'e' || c == 'E'; });
  return e != end && (e + 1 == end || e[1] != '-');
}

// The full conversion of the longest valid decimal prefix: "." gives 0.0, '1e' gives 1.0,
// '1e400' infinity, '1e-400' zero. Locale-independent.
double converted_value(const char* text, const char* end) noexcept {
  double x = 0.0;
  const std::errc error = std::from_chars(text, end, x).ec;
  if (error == std::errc::result_out_of_range) return overflows(text, end) ? HUGE_VAL : 0.0;
  if (error != std::errc{}) return 0.0;
  return x;
}

// An exponent at p, "e" or "E" [ "-" ] digits, added to scale, where there is one; the
// character after the number is returned.
const char* read_exponent(const char* p, std::ptrdiff_t& scale) noexcept {
  if (*p != 'e' && *p != 'E') return p;
  ++p;
  const bool negative = *p == '-';
  if (negative) ++p;
  std::ptrdiff_t exponent = 0;  // held below a bound far beyond any table's powers
  for (; is_digit(*p); ++p) {
    if (exponent < 100000) exponent = exponent * 10 + static_cast<std::ptrdiff_t>(digit_value(*p));
  }
  scale += negative ? -exponent : exponent;
  return p;
}

// The value of the number from start to end, whose `count` digits, before digits_end, make up
// mantissa, to be multiplied by 10^scale. A mantissa of up to kMantissaDigits digits, the usual
// one, goes to nearest_double inlined here; nearest_value cuts longer ones short first. A number
// of kTokenTextSize characters or more, which no token holds, is not converted and gives 0.
[[gnu::always_inline]] inline double number_value(const char* start, const char* digits_end,
                                                  const char* end, std::uint64_t mantissa,
                                                  std::ptrdiff_t count,
                                                  std::ptrdiff_t scale) noexcept {
  double x = 0.0;
  if (end - start < static_cast<std::ptrdiff_t>(kTokenTextSize) &&
      !exact_value(mantissa, count, scale, x) &&
      !(count <= kMantissaDigits ? nearest_double(mantissa, scale, x)
                                 : nearest_value(start, digits_end, mantissa, count, scale, x)))
    x = converted_value(start, end);
  return x;
}

// The rest of a real whose "." is at dot, from p, after it, on; the digits from start up to p
// make up mantissa.
RealReading finish_real(const char* start, const char* dot, const char* p,
                        std::uint64_t mantissa) noexcept {
  p = append_digits(p, mantissa);
  const char* const digits_end = p;
  std::ptrdiff_t scale = (dot + 1) - p;
  p = read_exponent(p, scale);
  // Every character up to the digits' end but the "." is a digit.
  return {p, number_value(start, digits_end, p, mantissa, digits_end - start - 1, scale)};
}

}  // namespace

const char* skip_name_characters(const char* p) noexcept {
  // Four at a time: each test reads a byte only once the one before it has been seen to be no
  // terminator.
  while (is_name_character(p[0]) && is_name_character(p[1]) && is_name_character(p[2]) &&
         is_name_character(p[3]))
    p += 4;
  while (is_name_character(*p)) ++p;
  return p;
}

TokenKind scan_identifier(EvaluationState& state) {
  Scanner& sc = state.scanner;
  std::uint64_t head = 0;
  const char* end = read_variable_name(state.variables, sc.cursor, head);
  if (!name_fits(sc.cursor, end)) raise_error(state, ErrorCode::buffer_overflow);
  const auto length = static_cast<std::size_t>(end - sc.cursor);
  take_spelling(sc, end);
  return classify_name(state, std::string_view(sc.token_text, length), head);
}

NumberReading read_long_number(const char* start, const char* p, std::uint64_t digits) noexcept {
  std::uint64_t mantissa = digits;
  p = append_digits(p, mantissa);
  if (*p == '.') {
    const RealReading real = finish_real(start, p, p + 1, mantissa);
    return {real.end, TokenKind::real_literal, Value::of_real(real.value)};
  }
  const char* const digits_end = p;
  std::ptrdiff_t scale = 0;
  const bool is_real = *p == 'e' || *p == 'E';
  p = read_exponent(p, scale);
  const double x = number_value(start, digits_end, p, mantissa, digits_end - start, scale);
  if (!is_real && x <= static_cast<double>(kIntegerLiteralLimit))
    return {p, TokenKind::integer_literal, Value::of_integer(static_cast<std::int32_t>(x))};
  return {p, is_real ? TokenKind::real_literal : TokenKind::integer_literal, Value::of_real(x)};
}

RealReading read_fraction_rest(const char* start, const char* dot, const char* p,
                               std::uint64_t digits) noexcept {
  const RealReading real = finish_real(start, dot, p, digits);
  return number_fits(start, real.end) ? real : RealReading{nullptr, 0.0};
}

TokenKind scan_number(EvaluationState& state) {
  Scanner& sc = state.scanner;
  const NumberReading number = read_number(sc.cursor);
  if (!number_fits(sc.cursor, number.end)) raise_error(state, ErrorCode::buffer_overflow);
  take_spelling(sc, number.end);
  sc.token_number = number.value;
  return number.kind;
}

}  // namespace vorma

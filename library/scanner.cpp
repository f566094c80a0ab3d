#include "scanner.h"

#include <algorithm>
#include <array>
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
// kMantissaDigits of them: their count then sends the number to the full conversion.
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

}  // namespace

TokenKind scan_identifier(EvaluationState& state) {
  Scanner& sc = state.scanner;
  std::uint64_t head = 0;
  const char* end = read_name(sc.cursor, head);
  const auto length = static_cast<std::size_t>(end - sc.cursor);
  if (length > kTokenTextSize - 1) raise_error(state, ErrorCode::buffer_overflow);
  take_spelling(sc, end);
  return classify_name(state, std::string_view(sc.token_text, length), head);
}

NumberReading read_long_number(const char* start, const char* p, std::uint64_t digits) noexcept {
  std::uint64_t mantissa = digits;
  p = append_digits(p, mantissa);
  std::ptrdiff_t count = p - start;  // the mantissa's digits, leading zeros included
  std::ptrdiff_t scale = 0;          // the power of ten the mantissa is to be multiplied by
  bool is_real = false;
  if (*p == '.') {
    is_real = true;
    const char* fraction = ++p;
    p = append_digits(p, mantissa);
    count += p - fraction;
    scale = fraction - p;
  }
  if (*p == 'e' || *p == 'E') {
    is_real = true;
    ++p;
    const bool negative = *p == '-';
    if (negative) ++p;
    std::ptrdiff_t exponent = 0;  // held below a bound far beyond any exact power
    for (; is_digit(*p); ++p) {
      if (exponent < 100000)
        exponent = exponent * 10 + static_cast<std::ptrdiff_t>(digit_value(*p));
    }
    scale += negative ? -exponent : exponent;
  }
  double x = 0.0;
  if (p - start < static_cast<std::ptrdiff_t>(kTokenTextSize) &&
      !exact_value(mantissa, count, scale, x))
    x = converted_value(start, p);
  if (!is_real && x <= static_cast<double>(kIntegerLiteralLimit))
    return {p, TokenKind::integer_literal, Value::of_integer(static_cast<std::int32_t>(x))};
  return {p, is_real ? TokenKind::real_literal : TokenKind::integer_literal, Value::of_real(x)};
}

TokenKind scan_number(EvaluationState& state) {
  Scanner& sc = state.scanner;
  const NumberReading number = read_number(sc.cursor);
  const auto length = static_cast<std::size_t>(number.end - sc.cursor);
  // Each character goes into token_text before it is examined, so the one that ends the
  // number needs room too.
  if (length > kTokenTextSize - 1 || (length == kTokenTextSize - 1 && *number.end != '\0'))
    raise_error(state, ErrorCode::buffer_overflow);
  take_spelling(sc, number.end);
  sc.token_number = number.value;
  return number.kind;
}

}  // namespace vorma

#include "parser.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "exports.h"
#include "numeric_functions.h"
#include "scanner.h"
#include "string_functions.h"
#include "variables.h"

namespace vorma {
namespace {

// Above this, pow's double decides that an integer power is returned as a real.
constexpr double kIntegerPowerLimit = 2e9;
// Integer literals above this magnitude are read as reals.
constexpr double kIntegerLiteralLimit = 180.0;

Value parse_additive(EvaluationState& state);

void expect(EvaluationState& state, char c, ErrorCode code) {
  if (peek_token(state) != punctuation(c)) raise_error(state, code);
}

// 1 multiplied by a, n times, wrapping at 32 bits; computed by squaring, which gives the same
// residue in logarithmic time (1^2000000000 must not take two billion steps).
std::int32_t integer_power(std::int32_t a, std::int32_t n) noexcept {
  if (n < 0) return 0;
  std::uint32_t result = 1;
  std::uint32_t base = static_cast<std::uint32_t>(a);
  for (auto e = static_cast<std::uint32_t>(n); e != 0; e >>= 1) {
    if ((e & 1u) != 0) result *= base;
    base *= base;
  }
  return static_cast<std::int32_t>(result);
}

std::int32_t wrap(std::uint32_t u) noexcept { return static_cast<std::int32_t>(u); }
std::uint32_t bits(std::int32_t i) noexcept { return static_cast<std::uint32_t>(i); }

Value apply_integer_operator(EvaluationState& state, char op, std::int32_t l, std::int32_t r) {
  switch (op) {
    case '+': return Value::of_integer(wrap(bits(l) + bits(r)));
    case '-': return Value::of_integer(wrap(bits(l) - bits(r)));
    case '*': return Value::of_integer(wrap(bits(l) * bits(r)));
    case '/':
      if (r == 0) raise_error(state, ErrorCode::int_division_by_zero);
      if (r == -1) return Value::of_integer(wrap(0u - bits(l)));  // the smallest integer wraps
      return Value::of_integer(l / r);
    case '%':
      if (r == 0) raise_error(state, ErrorCode::int_modulo_by_zero);
      if (r == -1) return Value::of_integer(0);
      return Value::of_integer(l % r);
    case '^': {
      if (l <= 0) raise_error(state, ErrorCode::power_of_non_positive_int);
      const double p = std::pow(static_cast<double>(l), static_cast<double>(r));
      if (std::fabs(p) > kIntegerPowerLimit) return Value::of_real(p);
      return Value::of_integer(integer_power(l, r));
    }
    default: return Value::of_integer(r);  // ","
  }
}

Value apply_real_operator(EvaluationState& state, char op, double l, double r) {
  switch (op) {
    case '+': return Value::of_real(l + r);
    case '-': return Value::of_real(l - r);
    case '*': return Value::of_real(l * r);
    case '/':
      if (r == 0.0 || std::isnan(r)) raise_error(state, ErrorCode::division_by_zero);
      return Value::of_real(l / r);
    case '%':
      if (r == 0.0 || std::isnan(r)) raise_error(state, ErrorCode::modulo_by_zero);
      return Value::of_real(std::fmod(l, r));
    case '^':
      if (!(l > 0.0)) raise_error(state, ErrorCode::power_of_non_positive);  // NaN too
      return Value::of_real(std::pow(l, r));
    default: return Value::of_real(r);  // ","
  }
}

// Both operands already have the same kind.
Value apply_operator(EvaluationState& state, char op, Value left, Value right) {
  if (left.kind == Kind::integer) return apply_integer_operator(state, op, left.integer, right.integer);
  return apply_real_operator(state, op, left.real, right.real);
}

// level = operand { op operand }: every binary level is left-associative, "^" included.
template <Value (*operand)(EvaluationState&), char... ops>
Value parse_level(EvaluationState& state) {
  Value left = operand(state);
  for (;;) {
    const TokenKind t = peek_token(state);
    // End of input (0) is never one of the operators.
    if (!((t == punctuation(ops)) || ...)) return left;
    consume_token(state.scanner);
    Value right = operand(state);
    promote(left, right);
    left = apply_operator(state, static_cast<char>(t), left, right);
  }
}

Value parse_primary(EvaluationState& state);

Value negate(Value v) noexcept {
  if (v.kind == Kind::integer) {
    v.integer = wrap(0u - bits(v.integer));
  } else {
    v.real = -v.real;
  }
  return v;
}

// unary = ( "+" | "-" ) unary | primary. It binds tighter than "^": '-2^2' is (-2)^2.
Value parse_unary(EvaluationState& state) {
  const TokenKind t = peek_token(state);
  if (t != punctuation('+') && t != punctuation('-')) return parse_primary(state);
  consume_token(state.scanner);
  enter_level(state);
  const Value v = parse_unary(state);
  leave_level(state);
  return t == punctuation('-') ? negate(v) : v;
}

Value parse_power(EvaluationState& state) { return parse_level<parse_unary, '^'>(state); }
Value parse_multiplicative(EvaluationState& state) {
  return parse_level<parse_power, '*', '/', '%'>(state);
}
Value parse_additive(EvaluationState& state) {
  return parse_level<parse_multiplicative, '+', '-'>(state);
}

// Digits only: the value as a double, exact for up to 15 significant digits.
double integer_literal_value(const char* text) noexcept {
  while (*text == '0') ++text;
  const std::size_t length = std::strlen(text);
  if (length <= 15) {
    std::uint64_t n = 0;
    for (const char* p = text; *p != '\0'; ++p) n = n * 10 + static_cast<std::uint64_t>(*p - '0');
    return static_cast<double>(n);
  }
  double x = 0.0;
  std::from_chars(text, text + length, x);  // at most 127 digits: always in range
  return x;
}

// Whether a number that the conversion found out of range is too large rather than too small.
// Its mantissa has at most 127 digits, so only an exponent far beyond them puts it out of
// range, and the exponent's sign then decides.
bool overflows(const char* text) noexcept {
  const char* e = std::strpbrk(text, "eE");
  return e != nullptr && e[1] != '-';
}

// The longest valid decimal prefix: "." gives 0.0, '1e' gives 1.0, '1e400' infinity,
// '1e-400' zero. Locale-independent.
double real_literal_value(const char* text) noexcept {
  double x = 0.0;
  const auto [end, error] = std::from_chars(text, text + std::strlen(text), x);
  static_cast<void>(end);
  if (error == std::errc::result_out_of_range) return overflows(text) ? HUGE_VAL : 0.0;
  if (error != std::errc{}) return 0.0;
  return x;
}

Value literal_value(const Scanner& sc, TokenKind kind) noexcept {
  if (kind == TokenKind::real_literal) return Value::of_real(real_literal_value(sc.token_text));
  const double x = integer_literal_value(sc.token_text);
  if (x > kIntegerLiteralLimit) return Value::of_real(x);
  return Value::of_integer(static_cast<std::int32_t>(x));
}

// name "(" comma ")"
Value parse_numeric_call(EvaluationState& state) {
  const int row = state.scanner.token_value;
  consume_token(state.scanner);
  expect(state, '(', ErrorCode::left_parenthesis_expected);
  consume_token(state.scanner);
  enter_level(state);
  const Value argument = parse_comma(state);
  expect(state, ')', ErrorCode::function_parenthesis_expected);
  const Value v = apply_numeric_function(row, argument);
  consume_token(state.scanner);
  leave_level(state);
  return v;
}

// variable [ "=" additive ]; a variable followed by "(" is an unknown function.
Value parse_variable(EvaluationState& state) {
  const int slot = state.scanner.token_value;
  consume_token(state.scanner);
  const TokenKind t = peek_token(state);
  if (t == punctuation('=')) {
    consume_token(state.scanner);
    enter_level(state);
    const Value v = parse_additive(state);
    leave_level(state);
    set_variable(state.variables, slot, v);
    return v;
  }
  if (t == punctuation('(')) raise_error(state, ErrorCode::unknown_function_name);
  return get_variable(state.variables, slot);
}

// primary = "(" comma ")" | numeric call | string call | number | variable [ "=" additive ]
Value parse_primary(EvaluationState& state) {
  const TokenKind t = peek_token(state);
  switch (t) {
    case TokenKind::numeric_function: return parse_numeric_call(state);
    case TokenKind::case_function:
    case TokenKind::length_function:
    case TokenKind::join_function:
    case TokenKind::count_function: return parse_string_call(state, t);
    case TokenKind::integer_literal:
    case TokenKind::real_literal: {
      const Value v = literal_value(state.scanner, t);
      consume_token(state.scanner);
      return v;
    }
    case TokenKind::variable: return parse_variable(state);
    case TokenKind::end_of_input:
    case TokenKind::none: break;
  }
  if (t != punctuation('(')) raise_error(state, ErrorCode::syntax_error);
  consume_token(state.scanner);
  enter_level(state);
  const Value v = parse_comma(state);
  expect(state, ')', ErrorCode::right_parenthesis_expected);
  consume_token(state.scanner);
  leave_level(state);
  return v;
}

}  // namespace

void enter_level(EvaluationState& state) {
  if (++state.depth > kMaxNesting) raise_error(state, ErrorCode::buffer_overflow);
}

void leave_level(EvaluationState& state) noexcept { --state.depth; }

Value parse_comma(EvaluationState& state) { return parse_level<parse_additive, ','>(state); }

}  // namespace vorma

#include "parser.h"

#include <array>
#include <cmath>
#include <cstdint>

#include "exports.h"
#include "numeric_functions.h"
#include "scanner.h"
#include "string_functions.h"
#include "variables.h"

namespace vorma {
namespace {

// Above this, pow's double decides that an integer power is returned as a real.
constexpr double kIntegerPowerLimit = 2e9;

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

// The arithmetic errors point at the operator: `at` is its offset in the text.
Value apply_integer_operator(EvaluationState& state, char op, std::size_t at, std::int32_t l,
                             std::int32_t r) {
  switch (op) {
    case '+': return Value::of_integer(wrap(bits(l) + bits(r)));
    case '-': return Value::of_integer(wrap(bits(l) - bits(r)));
    case '*': return Value::of_integer(wrap(bits(l) * bits(r)));
    case '/':
      if (r == 0) raise_error_at(state, ErrorCode::int_division_by_zero, at);
      if (r == -1) return Value::of_integer(wrap(0u - bits(l)));  // the smallest integer wraps
      return Value::of_integer(l / r);
    case '%':
      if (r == 0) raise_error_at(state, ErrorCode::int_modulo_by_zero, at);
      if (r == -1) return Value::of_integer(0);
      return Value::of_integer(l % r);
    case '^': {  // parse_level has checked the base (check_power_base)
      const double p = std::pow(static_cast<double>(l), static_cast<double>(r));
      if (std::fabs(p) > kIntegerPowerLimit) return Value::of_real(p);
      return Value::of_integer(integer_power(l, r));
    }
    default: return Value::of_integer(r);  // ","
  }
}

Value apply_real_operator(EvaluationState& state, char op, std::size_t at, double l, double r) {
  switch (op) {
    case '+': return Value::of_real(l + r);
    case '-': return Value::of_real(l - r);
    case '*': return Value::of_real(l * r);
    case '/':
      if (r == 0.0 || std::isnan(r)) raise_error_at(state, ErrorCode::division_by_zero, at);
      return Value::of_real(l / r);
    case '%':
      if (r == 0.0 || std::isnan(r)) raise_error_at(state, ErrorCode::modulo_by_zero, at);
      return Value::of_real(std::fmod(l, r));
    case '^': return Value::of_real(std::pow(l, r));  // base checked by parse_level
    default: return Value::of_real(r);                // ","
  }
}

// "^" needs a base above 0 (a NaN is not); the kinds after promotion decide the code.
void check_power_base(EvaluationState& state, Value base, Value exponent, std::size_t at) {
  if (base.kind == Kind::integer && exponent.kind == Kind::integer) {
    if (base.integer <= 0) raise_error_at(state, ErrorCode::power_of_non_positive_int, at);
  } else if (!(to_real(base).real > 0.0)) {
    raise_error_at(state, ErrorCode::power_of_non_positive, at);
  }
}

// Both operands already have the same kind; for "^", the base has been checked.
Value apply_operator(EvaluationState& state, char op, std::size_t at, Value left, Value right) {
  if (left.kind == Kind::integer)
    return apply_integer_operator(state, op, at, left.integer, right.integer);
  return apply_real_operator(state, op, at, left.real, right.real);
}

bool is_number(TokenKind t) noexcept {
  return t == TokenKind::integer_literal || t == TokenKind::real_literal;
}

// The binary levels, from the lowest up: "," then "+" "-", then "*" "/" "%", then "^".
// Every level is left-associative, "^" included: '2^3^2' is (2^3)^2.
constexpr int kCommaLevel = 0;
constexpr int kAdditiveLevel = 1;
constexpr int kPowerLevel = 3;
constexpr int kNotAnOperator = -1;

constexpr std::array<std::int8_t, 256> make_levels() {
  std::array<std::int8_t, 256> levels{};
  levels.fill(kNotAnOperator);
  levels[','] = kCommaLevel;
  levels['+'] = levels['-'] = kAdditiveLevel;
  levels['*'] = levels['/'] = levels['%'] = 2;
  levels['^'] = kPowerLevel;
  return levels;
}
constexpr std::array<std::int8_t, 256> kLevels = make_levels();

// The level of a binary operator token. Letters (the kinds of names and literals), end of
// input and the other one-character tokens are no operators.
int level_of(TokenKind t) noexcept {
  return kLevels[static_cast<unsigned char>(static_cast<int>(t))];
}

Value parse_unary(EvaluationState& state);
Value parse_group(EvaluationState& state);

// unary, with the commonest operands, a number and a parenthesised expression, taken without
// the descent through unary and primary.
Value parse_operand(EvaluationState& state) {
  Scanner& sc = state.scanner;
  const TokenKind t = peek_token(state);
  if (t == punctuation('(')) return parse_group(state);
  if (!is_number(t)) return parse_unary(state);
  consume_token(sc);
  return sc.token_number;
}

// level(n) = level(n+1) { operator-of-level-n level(n+1) }, for the levels from `lowest` up,
// with unary below the highest.
// One loop serves all of them: it keeps the operators still waiting for their right operand,
// at most one per level, and applies each as soon as the token after its right operand shows
// that no tighter operator follows ("^", the tightest, right after its operand). Operands are
// read, tokens scanned and operators applied in exactly the order of a descent with one
// function per level, without its chain of calls per operand.
// A binary operator whose right operand is still being read.
struct Pending {
  Value left;
  char op;
  int level;
  std::size_t offset;  // of the operator, where its arithmetic errors point
};

Value apply_pending(EvaluationState& state, Pending& p, Value right) {
  promote(p.left, right);
  return apply_operator(state, p.op, p.offset, p.left, right);
}

Value parse_level(EvaluationState& state, int lowest) {
  std::array<Pending, 4> pending;
  std::size_t waiting = 0;
  Value right = parse_operand(state);
  for (;;) {
    // A "^" fails as soon as its right operand has been read, before the token after it is
    // (a unary need not look past itself): '0^2 x' fails without reading 'x'. Where it does not
    // fail, applying it after that token is read gives the same value. This is the only check
    // of the base: every "^" waits here before it is applied.
    if (waiting > 0 && pending[waiting - 1].level == kPowerLevel)
      check_power_base(state, pending[waiting - 1].left, right, pending[waiting - 1].offset);
    const TokenKind t = peek_token(state);
    const int level = level_of(t);
    while (waiting > 0 && pending[waiting - 1].level >= level)
      right = apply_pending(state, pending[--waiting], right);
    if (level < lowest) return right;
    pending[waiting++] = {right, static_cast<char>(t), level, state.scanner.token_start};
    consume_token(state.scanner);
    right = parse_operand(state);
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

// additive = multiplicative { ( "+" | "-" ) multiplicative }: the right side of "=".
Value parse_additive(EvaluationState& state) { return parse_level(state, kAdditiveLevel); }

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
    case TokenKind::real_literal: consume_token(state.scanner); return state.scanner.token_number;
    case TokenKind::variable: return parse_variable(state);
    case TokenKind::end_of_input:
    case TokenKind::none: break;
  }
  if (t != punctuation('(')) raise_error(state, ErrorCode::syntax_error);
  return parse_group(state);
}

// group = "(" comma ")", with the "(" in the lookahead.
Value parse_group(EvaluationState& state) {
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

Value parse_comma(EvaluationState& state) { return parse_level(state, kCommaLevel); }

}  // namespace vorma

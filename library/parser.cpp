#include "parser.h"

#include <array>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "exports.h"
#include "numeric_functions.h"
#include "scanner.h"
#include "string_functions.h"
#include "variables.h"

namespace vorma {
namespace {

// Above this, pow's double decides that an integer power is returned as a real.
constexpr double kIntegerPowerLimit = 2e9;
// Below this every integer is a double, so a product of such integers below it is exact.
constexpr double kExactIntegerLimit = 0x1p53;

// pow(l, r) as a real, for a base of 2 or more and an exponent of 0 or more. Below
// kExactIntegerLimit pow gives the exact power, which is multiplied out here, by squaring; pow
// is called only from the limit on. Out of line, so that the usual powers, which stay
// integers, and the other operators keep their registers.
[[gnu::noinline]] Value integer_power_as_real(std::int32_t l, std::int32_t r) noexcept {
  const double base = l;
  double x = 1.0;
  double factor = base;
  // A product that reaches the limit rounds to no less than it.
  for (auto e = static_cast<std::uint32_t>(r);; e >>= 1) {
    if ((e & 1u) != 0 && (x *= factor) >= kExactIntegerLimit) break;
    if (e <= 1) return Value::of_real(x);
    if ((factor *= factor) >= kExactIntegerLimit) break;  // the rest of e needs its square
  }
  return Value::of_real(std::pow(base, static_cast<double>(r)));
}

// An integer power of a base of 1 or more (a base of 0 or less is refused before): 0 for a
// negative exponent, the exact power while it stays within kIntegerPowerLimit, and above it
// pow's double as a real.
Value integer_operand_power(std::int32_t l, std::int32_t r) noexcept {
  if (r < 0) return Value::of_integer(0);
  // 2^31 is beyond the limit already, so only a base of 1 stays within it from there on.
  constexpr std::int32_t kLargestIntegerExponent = 30;
  if (r > kLargestIntegerExponent)
    return l == 1 ? Value::of_integer(1) : integer_power_as_real(l, r);
  // By squaring: x stays within the limit and a factor below 2^31, so no product leaves 64
  // bits.
  constexpr auto kLimit = static_cast<std::uint64_t>(kIntegerPowerLimit);
  constexpr std::uint64_t kLargestSquared = 44721;  // the largest factor whose square is within
  static_assert(kLargestSquared * kLargestSquared <= kLimit &&
                (kLargestSquared + 1) * (kLargestSquared + 1) > kLimit);
  std::uint64_t x = 1;
  std::uint64_t factor = static_cast<std::uint64_t>(l);
  for (auto e = static_cast<std::uint32_t>(r);; e >>= 1) {
    if ((e & 1u) != 0 && (x *= factor) > kLimit) break;
    if (e <= 1) return Value::of_integer(static_cast<std::int32_t>(x));
    if (factor > kLargestSquared) break;  // its square alone is beyond the limit
    factor *= factor;
  }
  return integer_power_as_real(l, r);
}

// fmod for the usual operands, without the C library's general loop. The remainder of two
// doubles is itself a double, exactly, so reducing the significands as integers gives the very
// result of fmod. Zeros, subnormals, infinities, NaNs, a result that could be subnormal, and
// exponents far apart, which take the integer reduction more than three steps, go to
// std::fmod.
[[gnu::noinline]] double remainder_of(double x, double y) noexcept {
  constexpr int kFraction = 52;
  constexpr std::uint64_t kHidden = std::uint64_t{1} << kFraction;
  constexpr int kExponentMask = 0x7ff;
  constexpr int kShift = 64 - (kFraction + 1);  // how far a reduced significand may move left
  const auto xb = std::bit_cast<std::uint64_t>(x);
  const auto yb = std::bit_cast<std::uint64_t>(y);
  const int ex = static_cast<int>(xb >> kFraction) & kExponentMask;
  const int ey = static_cast<int>(yb >> kFraction) & kExponentMask;
  // y's lowest bit is worth 2^(ey - 1075); the result is a multiple of it.
  constexpr int kLowestNormal = kFraction + 1;  // from here on that weight is a normal double
  if (ex == 0 || ex == kExponentMask || ey < kLowestNormal || ey == kExponentMask)
    return std::fmod(x, y);
  if (ex < ey) return x;  // |x| < |y|
  if (ex - ey > 3 * kShift) return std::fmod(x, y);
  const std::uint64_t my = (yb & (kHidden - 1)) | kHidden;
  std::uint64_t r = ((xb & (kHidden - 1)) | kHidden) % my;
  for (int d = ex - ey; d > 0;) {
    const int step = d < kShift ? d : kShift;
    r = (r << step) % my;
    d -= step;
  }
  const double lowest_bit =
      std::bit_cast<double>(static_cast<std::uint64_t>(ey - kFraction) << kFraction);
  return std::copysign(static_cast<double>(r) * lowest_bit, x);
}

std::int32_t wrap(std::uint32_t u) noexcept { return static_cast<std::int32_t>(u); }
std::uint32_t bits(std::int32_t i) noexcept { return static_cast<std::uint32_t>(i); }

// op applied to left and right, brought to a common kind first; a division or modulo by zero, or
// by a NaN, gives a failed value with its code instead. For "^", power_base_error has passed.
// The operators are tested in the order of how often texts use them.
Value apply_arithmetic(char op, Value left, Value right) noexcept {
  if (left.kind == Kind::integer && right.kind == Kind::integer) {
    const std::int32_t l = left.integer;
    const std::int32_t r = right.integer;
    if (op == '+') return Value::of_integer(wrap(bits(l) + bits(r)));
    if (op == '*') return Value::of_integer(wrap(bits(l) * bits(r)));
    if (op == '-') return Value::of_integer(wrap(bits(l) - bits(r)));
    if (op == '/') {
      if (r == 0) return Value::failure(static_cast<int>(ErrorCode::int_division_by_zero));
      return Value::of_integer(r == -1 ? wrap(0u - bits(l)) : l / r);  // the smallest wraps
    }
    if (op == '%') {
      if (r == 0) return Value::failure(static_cast<int>(ErrorCode::int_modulo_by_zero));
      return Value::of_integer(r == -1 ? 0 : l % r);
    }
    if (op == '^') return integer_operand_power(l, r);
    return right;  // ","
  }
  promote(left, right);
  const double l = left.real;
  const double r = right.real;
  if (op == '+') return Value::of_real(l + r);
  if (op == '*') return Value::of_real(l * r);
  if (op == '-') return Value::of_real(l - r);
  if (op == '/') {
    if (r == 0.0 || std::isnan(r))
      return Value::failure(static_cast<int>(ErrorCode::division_by_zero));
    return Value::of_real(l / r);
  }
  if (op == '%') {
    if (r == 0.0 || std::isnan(r))
      return Value::failure(static_cast<int>(ErrorCode::modulo_by_zero));
    return Value::of_real(remainder_of(l, r));
  }
  if (op == '^') return Value::of_real(std::pow(l, r));
  return right;
}

// "^" needs a base above 0 (a NaN is not); the kinds after promotion decide the code.
ErrorCode power_base_error(Value base, Value exponent) noexcept {
  if (base.kind == Kind::integer && exponent.kind == Kind::integer)
    return base.integer > 0 ? ErrorCode::none : ErrorCode::power_of_non_positive_int;
  return to_real(base).real > 0.0 ? ErrorCode::none : ErrorCode::power_of_non_positive;
}

bool is_number(TokenKind t) noexcept {
  return t == TokenKind::integer_literal || t == TokenKind::real_literal;
}

// The binary levels, from the lowest up: "," then "+" "-", then "*" "/" "%", then "^".
// Every level is left-associative, "^" included: '2^3^2' is (2^3)^2.
constexpr int kCommaLevel = 0;
constexpr int kAdditiveLevel = 1;
constexpr int kMultiplicativeLevel = 2;
constexpr int kPowerLevel = 3;
constexpr int kLevelCount = kPowerLevel + 1;
constexpr int kNotAnOperator = -1;

constexpr std::array<std::int8_t, 256> make_levels() {
  std::array<std::int8_t, 256> levels{};
  levels.fill(kNotAnOperator);
  levels[','] = kCommaLevel;
  levels['+'] = levels['-'] = kAdditiveLevel;
  levels['*'] = levels['/'] = levels['%'] = kMultiplicativeLevel;
  levels['^'] = kPowerLevel;
  return levels;
}
constexpr std::array<std::int8_t, 256> kLevels = make_levels();

// Whether c starts a name or a number, whose scanning the full pass may fail or create a
// variable with.
constexpr bool starts_long_token(char c) noexcept {
  const CharClass k = kCharClasses[static_cast<unsigned char>(c)];
  return k == CharClass::letter || k == CharClass::digit || k == CharClass::dot;
}

// kLevels for the character after an operand, with blanks and the first characters of names
// and numbers told apart from the other characters that are no operators.
constexpr int kBlankAfterOperand = -2;
constexpr int kTokenAfterOperand = -3;
constexpr std::array<std::int8_t, 256> kAfterOperand = [] {
  std::array<std::int8_t, 256> after = make_levels();
  for (std::size_t c = 0; c < 256; ++c) {
    const CharClass k = kCharClasses[c];
    if (k == CharClass::blank) after[c] = kBlankAfterOperand;
    if (starts_long_token(static_cast<char>(c))) after[c] = kTokenAfterOperand;
  }
  return after;
}();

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

// A binary operator whose right operand is still being read.
struct Pending {
  Value left;
  char op;
  int level;
  std::size_t offset;  // of the operator, where its arithmetic errors point
};

// The arithmetic errors point at the operator.
Value apply_pending(EvaluationState& state, const Pending& p, Value right) {
  const Value v = apply_arithmetic(p.op, p.left, right);
  if (v.kind == Kind::failed) raise_error_at(state, static_cast<ErrorCode>(v.integer), p.offset);
  return v;
}

// level(n) = level(n+1) { operator-of-level-n level(n+1) }, for the levels from `lowest` up,
// with unary below the highest.
// One loop serves all of them: it keeps the operators still waiting for their right operand,
// at most one per level, and applies each as soon as the token after its right operand shows
// that no tighter operator follows. A "^" has its base checked right after its right operand,
// as a descent would, and is applied with the others, which gives the same value. Operands are
// read, tokens scanned and errors raised in exactly the order of a descent with one function
// per level, without its chain of calls per operand.
Value parse_level(EvaluationState& state, int lowest) {
  std::array<Pending, kLevelCount> pending;
  std::size_t waiting = 0;
  Value right = parse_operand(state);
  for (;;) {
    // A "^" fails as soon as its right operand has been read, before the token after it is
    // (a unary need not look past itself): '0^2 x' fails without reading 'x'. Where it does not
    // fail, applying it after that token is read gives the same value. This is the only check
    // of the base: every "^" waits here before it is applied.
    if (waiting > 0 && pending[waiting - 1].level == kPowerLevel) {
      const Pending& power = pending[waiting - 1];
      if (const ErrorCode code = power_base_error(power.left, right); code != ErrorCode::none)
        raise_error_at(state, code, power.offset);
    }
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

// unary = ( "+" | "-" ) unary | primary. It binds tighter than "^": '-2^2' is (-2)^2, which fails,
// as its base is not above 0.
Value parse_unary(EvaluationState& state) {
  const TokenKind t = peek_token(state);
  if (t != punctuation('+') && t != punctuation('-')) return parse_primary(state);
  consume_token(state.scanner);
  enter_nesting(state);
  const Value v = parse_unary(state);
  leave_nesting(state);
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
  enter_nesting(state);
  const Value argument = parse_comma(state);
  expect(state, ')', ErrorCode::function_parenthesis_expected);
  const Value v = apply_numeric_function(row, argument);
  consume_token(state.scanner);
  leave_nesting(state);
  return v;
}

// variable [ "=" additive ]; a variable followed by "(" is an unknown function.
Value parse_variable(EvaluationState& state) {
  const int slot = state.scanner.token_value;
  consume_token(state.scanner);
  const TokenKind t = peek_token(state);
  if (t == punctuation('=')) {
    consume_token(state.scanner);
    enter_nesting(state);
    const Value v = parse_additive(state);
    leave_nesting(state);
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
  enter_nesting(state);
  const Value v = parse_comma(state);
  expect(state, ')', ErrorCode::right_parenthesis_expected);
  consume_token(state.scanner);
  leave_nesting(state);
  return v;
}

}  // namespace

void enter_nesting(EvaluationState& state) {
  if (++state.depth > kMaxNesting) raise_error(state, ErrorCode::buffer_overflow);
}

void leave_nesting(EvaluationState& state) noexcept { --state.depth; }

Value parse_comma(EvaluationState& state) { return parse_level(state, kCommaLevel); }

namespace {

// Each open group, call or assignment is one level of nesting, and so is each sign before an
// operand, until the operand ends.
constexpr std::size_t kQuickFrames = kMaxNesting;

// What an open frame is waiting for: the end of the text, a ")" or the end of an assignment.
enum class FrameKind : std::uint8_t { text, group, call, assignment };

struct QuickFrame {
  FrameKind kind;
  bool negated;  // an odd number of "-" stood before it
  int target;    // the function's row for a call, the variable's slot for an assignment
  int outside;   // the depth before it and its signs, which it goes back to when it ends
};

struct QuickPending {
  Value left;
  const char* at;  // the operator itself, where its arithmetic errors point
  int level;
};

// Below every level: each frame's operators wait above one of these, so that no operator
// reaches into the enclosing frame.
constexpr int kFrameFloor = -4;
static_assert(kFrameFloor < kTokenAfterOperand && kTokenAfterOperand < kBlankAfterOperand &&
                  kBlankAfterOperand < kNotAnOperator && kNotAnOperator < kCommaLevel,
              "the marks after an operand and the frame floor are below every operator's level");

// The variables and the random generator as this pass sees them. An assignment goes to the
// store at once, as in the full pass, and the value it replaced is kept; a call of rand or rnd
// draws at once, and the generator's state before the first such call is kept. A text left to
// the full pass is then handed over with the store and the generator as they were.
class QuickVariables {
 public:
  explicit QuickVariables(VariableStore& store) noexcept : store_(store) {}
  Value get(int slot) const noexcept { return get_variable(store_, slot); }
  void set(int slot, Value v) noexcept {
    const auto i = static_cast<std::size_t>(slot);
    if ((replaced_ & (1u << i)) == 0) {
      replaced_ |= 1u << i;
      before_[i] = store_.slots[i].value;
    }
    store_.slots[i].value = v;
  }
  // The numeric function of the row, applied to argument.
  Value call(int row, Value argument) noexcept {
    if (draws_random(row)) [[unlikely]]
      return draw(row, argument);
    return apply_numeric_function(row, argument);
  }
  void undo() noexcept {
    if ((replaced_ & kDrawn) != 0) set_random_state(generator_before_);
    replaced_ &= ~kDrawn;
    for (std::size_t i = 0; replaced_ != 0; ++i, replaced_ >>= 1) {
      if ((replaced_ & 1u) != 0) store_.slots[i].value = before_[i];
    }
  }

 private:
  static constexpr unsigned kDrawn = 1u << kVariableCapacity;  // beside the slots' bits

  // A call of rand or rnd, after the generator's state is kept unless an earlier call kept it.
  // Out of line, so that the usual calls keep their registers.
  [[gnu::noinline]] Value draw(int row, Value argument) noexcept {
    if ((replaced_ & kDrawn) == 0) {
      replaced_ |= kDrawn;
      generator_before_ = random_state();
    }
    return apply_numeric_function(row, argument);
  }

  VariableStore& store_;
  std::array<Value, kVariableCapacity> before_;  // where replaced_ has the slot's bit
  unsigned replaced_ = 0;
  std::uint32_t generator_before_;  // where replaced_ has kDrawn
};

// The error that the full pass raises when it scans the token at p: none for a number or a
// known name that fits a token, "too many variables" for a new name where there is no room,
// "buffer overflow" for a name or number that no token holds; nothing for anything else, which
// is left to the full pass.
std::optional<ErrorCode> scan_error(const VariableStore& variables, const char* p) noexcept {
  if (class_of(*p) != CharClass::letter)
    return number_fits(p, read_number(p).end) ? ErrorCode::none : ErrorCode::buffer_overflow;
  std::uint64_t head = 0;
  const char* end = read_name(p, head);
  if (!name_fits(p, end)) return ErrorCode::buffer_overflow;
  const std::string_view name(p, static_cast<std::size_t>(end - p));
  if (is_function_name(name, head) || find_variable(variables, name, head) >= 0)
    return ErrorCode::none;
  if (store_is_full(variables)) return ErrorCode::too_many_variables;
  return std::nullopt;
}

// What an operand that starts with a letter turned out to be.
enum class NameOperand : std::uint8_t {
  value,              // a variable's value, in right
  call,               // a numeric function and its "(": a call frame opens, for target
  call_with_operand,  // the same, and the call's first operand, in right
  assignment,         // a variable and its "=": an assignment frame opens, for target
  failure,            // the text fails, with code at p
  undecided,          // for the full pass
};

// A string call read by the quick pass: its value, unless it is left to the full pass, and
// where it ends.
struct StringOperand {
  bool decided;
  Value value;
  const char* end;
};

// The string call whose name ends at p, which may take room levels. Out of line, and with its
// outcome returned rather than written through a pointer, so that the usual operands keep their
// registers.
[[gnu::noinline]] StringOperand read_string_operand(const QuickVariables& values,
                                                    const VariableStore& variables,
                                                    StringFunctionMatch f, const char* p,
                                                    int room) noexcept {
  char text[kStringBufferSize];
  const QuickStringCall call = read_string_call_quickly(variables, p, f, room, text);
  if (call.length < 0) return {false, {}, p};
  if (f.kind == TokenKind::length_function) return {true, Value::of_integer(call.length), call.end};
  const std::string_view result(text, static_cast<std::size_t>(call.length));
  // The text names the variable whose value the call gives; a new one would be stored.
  const int slot = find_variable(variables, result, name_head(result));
  if (slot < 0) return {false, {}, p};
  return {true, values.get(slot), call.end};
}

// The first operand of a call, from p just after its "(", where it is a short integer, a real with
// one to kShortDigits digits before its ".", or a variable that ")" or an operator follows: its
// value, and its end in end. A failure where it is any other, with nothing read. Read ahead of
// the call's frame, which a call of this operand alone then never needs.
inline Value read_first_argument(const QuickVariables& values, const VariableStore& variables,
                                 const char* p, const char*& end) noexcept {
  constexpr Value kNothingRead = Value::failure(0);
  p = skip_blanks(p);
  const CharClass k = class_of(*p);
  if (k == CharClass::digit) {
    std::uint64_t digits = 0;
    const char* q = read_short_digits(p, digits);
    if (!kContinuesNumber[static_cast<unsigned char>(*q)]) {
      end = q;
      return short_integer_value(digits);
    }
    double x = 0.0;
    if (const char* real_end = *q == '.' ? read_short_fraction(p, q, digits, x) : nullptr) {
      end = real_end;
      return Value::of_real(x);
    }
    return kNothingRead;
  }
  // A name that is both a function's and a variable's is the function's, which the operand
  // path tells.
  if (k != CharClass::letter || variables.holds_function_name) return kNothingRead;
  std::uint64_t head = 0;
  const char* q = read_variable_name(variables, p, head);
  if (!name_fits(p, q)) return kNothingRead;
  // The full pass reads the token after a variable at once; these need no more looking at.
  // Told first, so that a nested call's name, which "(" follows, is not looked for among the
  // variables, where it is never found.
  const char* after = skip_blanks(q);
  if (*after != ')' && kAfterOperand[static_cast<unsigned char>(*after)] < kCommaLevel)
    return kNothingRead;
  const int slot =
      find_variable(variables, std::string_view(p, static_cast<std::size_t>(q - p)), head);
  if (slot < 0) return kNothingRead;
  end = after;
  return values.get(slot);
}

// Reads the operand that starts with the name at p. On value, p is after it (after the ")" of a
// call taken whole) and its value is in right. On call, p is just after the "(". On
// call_with_operand, p is after the call's first operand, whose value is in right. On assignment,
// p is just after the "=". For call, call_with_operand and assignment, target holds the function's
// row or the variable's slot. On failure, code is set and p is where the full pass reports it.
// room is the number of levels the operand may still nest.
NameOperand read_name_operand(QuickVariables& values, const VariableStore& variables,
                              const char*& p, int room, Value& right, int& target,
                              ErrorCode& code) noexcept {
  const char* start = p;
  std::uint64_t head = 0;
  p = read_variable_name(variables, p, head);
  if (!name_fits(start, p)) {
    code = ErrorCode::buffer_overflow;
    p = start;
    return NameOperand::failure;
  }
  const std::string_view name(start, static_cast<std::size_t>(p - start));
  p = skip_blanks(p);
  if (const int row = find_numeric_function(name, head); row >= 0) {
    if (*p == '(') {
      ++p;
      // The call of one number or variable is taken whole, without a frame; otherwise the
      // frame opens after the first operand, when it is read here.
      if (room > 0) {
        const char* end = p;
        if (const Value first = read_first_argument(values, variables, p, end);
            first.kind != Kind::failed) {
          if (const char* close = skip_blanks(end); *close == ')') {
            right = values.call(row, first);
            p = close + 1;
            return NameOperand::value;
          }
          right = first;
          p = end;
          target = row;
          return NameOperand::call_with_operand;
        }
      }
      target = row;
      return NameOperand::call;
    }
    // The full pass scans the token that is not "(" before it fails.
    const std::optional<ErrorCode> scanned =
        starts_long_token(*p) ? scan_error(variables, p) : ErrorCode::none;
    if (!scanned) return NameOperand::undecided;
    code = *scanned != ErrorCode::none ? *scanned : ErrorCode::left_parenthesis_expected;
    return NameOperand::failure;
  }
  if (const StringFunctionMatch f = find_string_function(name, head); f.row >= 0) {
    const StringOperand call = read_string_operand(values, variables, f, p, room);
    if (!call.decided) return NameOperand::undecided;
    p = call.end;
    right = call.value;
    return NameOperand::value;
  }
  target = find_variable(variables, name, head);
  if (target < 0) {  // a new name: a change, unless there is no room for it
    if (!store_is_full(variables)) return NameOperand::undecided;
    code = ErrorCode::too_many_variables;
    p = start;
    return NameOperand::failure;
  }
  // The full pass reads the token after a variable at once, to see whether "(" or "=" follows.
  // An operator, the commonest, is told by one look at the table.
  const int after = kAfterOperand[static_cast<unsigned char>(*p)];
  if (after == kTokenAfterOperand) {
    const std::optional<ErrorCode> scanned = scan_error(variables, p);
    if (!scanned) return NameOperand::undecided;
    if (*scanned != ErrorCode::none) {
      code = *scanned;
      return NameOperand::failure;
    }
  } else if (after == kNotAnOperator) {
    if (*p == '(') {
      code = ErrorCode::unknown_function_name;
      return NameOperand::failure;
    }
    if (*p == '=') {
      ++p;
      return NameOperand::assignment;
    }
  }
  right = values.get(target);
  return NameOperand::value;
}

// A failure decided by the quick pass; the assignments completed before it stay, as they do in
// the full pass.
[[gnu::noinline]] bool quick_failure(EvalResult& result, ErrorCode code,
                                     std::size_t offset) noexcept {
  result = {Value::failure(static_cast<int>(code)), offset};
  return true;
}

// The quick pass itself. When it leaves a text to the full pass, evaluate_quickly undoes the
// assignments it has made and the draws of rand and rnd. It starts on a page of its own, so that
// code added elsewhere in the library does not move its loops against line and page boundaries: a
// move by a few cache lines alone cost up to 15 % on short texts.
[[gnu::aligned(4096)]] bool decide_quickly(const VariableStore& variables, QuickVariables& values,
                                           const char* text, EvalResult& result) noexcept {
  // At most one operator waits per level in each frame, above the frame's floor.
  std::array<QuickPending, (kLevelCount + 1) * (kQuickFrames + 1)> pending;
  std::array<QuickFrame, kQuickFrames + 1> frames;
  pending[0].level = kFrameFloor;      // a floor's operand and place are never read
  QuickPending* top = pending.data();  // the operator waiting innermost
  std::size_t open = 0;                // the innermost frame
  frames[0].kind = FrameKind::text;    // the text's frame never ends as the others do
  int depth = 0;                       // levels of nesting, counted as the full pass counts them
  const char* p = text;
  // A failure is decided here only where the full pass would have read exactly the same
  // tokens up to it.
  const auto fail = [&](ErrorCode code, const char* at) {
    return quick_failure(result, code, static_cast<std::size_t>(at - text));
  };
  FrameKind kind = FrameKind::text;  // the innermost frame's
  // The frame whose "(" or "=" is just before p, unless it is one level too deep.
  const auto open_frame = [&](FrameKind opened, bool negated, int target, int outside) {
    if (++depth > kMaxNesting) return false;
    frames[++open] = {opened, negated, target, outside};
    (++top)->level = kFrameFloor;
    kind = opened;
    return true;
  };
  for (;;) {
    // An operand: its unary signs, then a number, a variable, a call, a group or an assignment.
    bool negated = false;
    int outside = depth;  // the depth before the signs
    for (;; ++p) {
      p = skip_blanks(p);
      if (*p == '-') {
        negated = !negated;
      } else if (*p != '+') {
        break;
      }
      if (++depth > kMaxNesting) return fail(ErrorCode::buffer_overflow, p);
    }
    Value right;
    const CharClass k = class_of(*p);
    if (k == CharClass::digit || k == CharClass::dot) {
      // read_number, spelled out so that a short integer's value stays in registers.
      std::uint64_t digits = 0;  // none before a leading "."
      const char* end = k == CharClass::digit ? read_short_digits(p, digits) : p;
      double x = 0.0;
      if (!kContinuesNumber[static_cast<unsigned char>(*end)]) {
        right = short_integer_value(digits);
      } else if (const char* real_end =
                     *end == '.' ? read_short_fraction(p, end, digits, x) : nullptr) {
        right = Value::of_real(x);
        end = real_end;
      } else {
        const NumberReading number = read_long_number(p, end, digits);
        if (!number_fits(p, number.end)) return fail(ErrorCode::buffer_overflow, p);
        right = number.value;
        end = number.end;
      }
      p = end;
    } else if (k == CharClass::letter) {
      int target = 0;
      ErrorCode code = ErrorCode::none;
      switch (read_name_operand(values, variables, p, kMaxNesting - depth, right, target, code)) {
        case NameOperand::value: break;
        case NameOperand::call:
          if (!open_frame(FrameKind::call, negated, target, outside))
            return fail(ErrorCode::buffer_overflow, p - 1);
          continue;
        case NameOperand::call_with_operand:
          // There was room for the call's level, and the operand took none.
          open_frame(FrameKind::call, negated, target, outside);
          negated = false;
          outside = depth;
          break;
        case NameOperand::assignment:
          if (!open_frame(FrameKind::assignment, negated, target, outside))
            return fail(ErrorCode::buffer_overflow, p - 1);
          continue;
        case NameOperand::failure: return fail(code, p);
        case NameOperand::undecided: return false;
      }
    } else if (*p == '(') {
      ++p;
      if (!open_frame(FrameKind::group, negated, 0, outside))
        return fail(ErrorCode::buffer_overflow, p - 1);
      continue;
    } else {
      return fail(ErrorCode::syntax_error, p);
    }
    if (negated) right = negate(right);
    depth = outside;

    // The token after an operand: an operator, or the end of one or more frames.
    for (;;) {
      if (top->level == kPowerLevel) {
        if (const ErrorCode code = power_base_error(top->left, right); code != ErrorCode::none)
          return fail(code, top->at);
      }
      int level = kAfterOperand[static_cast<unsigned char>(*p)];
      while (level == kBlankAfterOperand) level = kAfterOperand[static_cast<unsigned char>(*++p)];
      // A name or a number here is no operator, but the full pass scans it before anything
      // else.
      if (level == kTokenAfterOperand) [[unlikely]] {
        const std::optional<ErrorCode> scanned = scan_error(variables, p);
        if (!scanned) return false;
        if (*scanned != ErrorCode::none) return fail(*scanned, p);
        level = kNotAnOperator;
      }
      while (top->level >= level) {
        const QuickPending& left = *top--;
        right = apply_arithmetic(*left.at, left.left, right);
        if (right.kind == Kind::failed) return fail(static_cast<ErrorCode>(right.integer), left.at);
      }
      // An operator waits for its right operand; only a comma or the end of the operand's
      // tokens can end an assignment.
      if (level >= kAdditiveLevel || (level == kCommaLevel && kind != FrameKind::assignment)) {
        *++top = {right, p, level};
        p = skip_blanks(p + 1);
        // The usual operand, a short integer right after its operator, is read here.
        if (class_of(*p) != CharClass::digit) break;
        std::uint64_t digits = 0;
        const char* end = read_short_digits(p, digits);
        if (kContinuesNumber[static_cast<unsigned char>(*end)]) break;
        right = short_integer_value(digits);
        p = end;
        continue;
      } else if (kind == FrameKind::assignment) {
        values.set(frames[open].target, right);  // the token stays for the enclosing frame
      } else if (*p == ')' && kind != FrameKind::text) {
        ++p;
        if (kind == FrameKind::call) right = values.call(frames[open].target, right);
      } else if (kind == FrameKind::text) {
        if (*p != '\0') return fail(ErrorCode::end_of_input_expected, p);
        result = {right, 0};
        return true;
      } else {
        return fail(kind == FrameKind::call ? ErrorCode::function_parenthesis_expected
                                            : ErrorCode::right_parenthesis_expected,
                    p);
      }
      if (frames[open].negated) right = negate(right);
      depth = frames[open].outside;
      --open;
      --top;  // the floor
      kind = frames[open].kind;
    }
  }
}

}  // namespace

bool evaluate_quickly(VariableStore& variables, const char* text, EvalResult& result) noexcept {
  QuickVariables values(variables);
  if (decide_quickly(variables, values, text, result)) return true;
  values.undo();
  return false;
}

}  // namespace vorma

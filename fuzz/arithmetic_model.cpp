/*
 * Evaluates a text of numbers, operators, signs and parentheses by recursive descent, giving an
 * integer, a real or an error code with its offset. Each precedence level asks the next tighter
 * one for operands and folds them from the left, so values are computed while the text is read.
 * All levels share one token of lookahead: peek scans it on demand, and consume only marks it as
 * used. Errors and letters leave the recursion as exceptions, which evaluate turns into results.
 * Parsing stops at the first of either, so a letter after an error goes unnoticed.
 */
#include "arithmetic_model.h"

#include <locale.h>

#include <cmath>
#include <cstdlib>
#include <string>

namespace arithmetic_model {
namespace {

constexpr int kMaxNesting = 256;       // levels of groups and signs
constexpr std::size_t kLongest = 127;  // characters of a number, as the token text holds them

// Thrown to abandon the whole evaluation; offset counts bytes from the start of the text.
struct Failure {
  int code;
  std::size_t offset;
};
// Thrown when a token starts with a letter: names are outside what is modelled here, which differs
// from a text that fails.
struct HasName {};

// is_real tells which of the two values counts; the other stays zero.
struct Number {
  bool is_real;
  std::int32_t integer;
  double real;
};

Number of_integer(std::int32_t i) { return {false, i, 0.0}; }
Number of_real(double x) { return {true, 0, x}; }
double as_real(Number n) { return n.is_real ? n.real : static_cast<double>(n.integer); }

// The low 32 bits of x, as a signed integer.
std::int32_t wrap(std::int64_t x) {
  // Goes through unsigned types so that the high bits simply drop: 2147483648 becomes -2147483648.
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(x)));
}

// a multiplied by itself n times, wrapping at 32 bits; by squaring, which gives the same low
// bits as n multiplications.
std::int32_t integer_power(std::int32_t a, std::int32_t n) {
  // An integer base to a negative power is 0 here, so 2^-1 gives 0.
  if (n < 0) return 0;
  std::uint32_t result = 1;
  auto base = static_cast<std::uint32_t>(a);
  for (auto e = static_cast<std::uint32_t>(n); e != 0; e >>= 1) {
    if ((e & 1u) != 0) result *= base;
    // Unsigned, because the squaring after the last bit used may overflow. For 3^5 the base runs
    // 3, 9, 81 and the result 3, then 243.
    base *= base;
  }
  return static_cast<std::int32_t>(result);
}

enum class Token { end, integer, real, character };

class Evaluator {
 public:
  explicit Evaluator(std::string_view text) : text_(text.substr(0, text.find('\0'))) {}

  Number text() {
    const Number n = comma();
    // Catches leftovers after a complete expression: "1 2" fails at offset 2.
    if (peek() != Token::end) fail(12);
    return n;
  }

 private:
  char at(std::size_t i) const { return i < text_.size() ? text_[i] : '\0'; }

  // Errors point at the start of the token scanned last.
  [[noreturn]] void fail(int code) const { throw Failure{code, start_}; }

  Token peek() {
    if (!have_token_) {
      token_ = scan();
      have_token_ = true;
    }
    return token_;
  }
  bool peek_is(char c) { return peek() == Token::character && character_ == c; }
  // The end of the text stays in the lookahead.
  void consume() {
    if (token_ != Token::end) have_token_ = false;
  }

  Token scan() {
    while (at(position_) == ' ' || at(position_) == '\t' || at(position_) == '\n') ++position_;
    start_ = position_;
    const char c = at(position_);
    if (c == '\0') return Token::end;
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) throw HasName{};
    if ((c >= '0' && c <= '9') || c == '.') return scan_number();
    ++position_;
    character_ = c;
    return Token::character;
  }

  // The characters of a number are counted as they are read, the one that ends it included,
  // unless the text ends there: a 128th fails.
  Token scan_number() {
    bool has_dot = at(position_) == '.';
    bool has_exponent = false;
    std::size_t count = 1;
    ++position_;
    for (;;) {
      const char c = at(position_);
      if (c == '\0') break;
      if (count >= kLongest) fail(15);
      if (c >= '0' && c <= '9') {
        ++position_;
        ++count;
      } else if (c == '.' && !has_dot && !has_exponent) {
        has_dot = true;
        ++position_;
        ++count;
      } else if ((c == 'e' || c == 'E') && !has_exponent) {
        has_exponent = true;
        ++position_;
        // Only a minus may follow the exponent letter; a plus ends the number, so "1e+2" is 1 plus
        // 2.
        if (at(position_) == '-') {
          ++count;
          if (count >= kLongest) fail(15);
          ++position_;
        }
        ++count;
      } else {
        break;
      }
    }
    // The longest prefix that is a decimal number, in the C locale: "." is 0 and '1e' is 1.
    static const locale_t c_locale = newlocale(LC_ALL_MASK, "C", nullptr);
    // strtod_l needs a terminating NUL, which a slice of the text lacks, hence the copy.
    const std::string spelling(text_.substr(start_, position_ - start_));
    const double x = strtod_l(spelling.c_str(), nullptr, c_locale);
    if (has_dot || has_exponent) {
      number_ = of_real(x);
      return Token::real;
    }
    // The spelling is an integer, but a value above 180 becomes real: 180/7 is 25, while 181/2 is
    // 90.5. The bound also keeps the cast in range.
    number_ = std::fabs(x) > 180.0 ? of_real(x) : of_integer(static_cast<std::int32_t>(x));
    return Token::integer;
  }

  void enter() {
    // Groups and signs share one count, so 256 open levels pass and the 257th fails. A throw skips
    // leave, which is harmless as each evaluation has its own Evaluator.
    if (++depth_ > kMaxNesting) fail(15);
  }
  void leave() { --depth_; }

  Number apply(char op, Number l, Number r, std::size_t op_offset) {
    const auto fail_at = [op_offset](int code) { return Failure{code, op_offset}; };
    // Integer arithmetic needs both operands to be integers; one real makes the operation real, so
    // 7/2 is 3 but 7/2.0 is 3.5.
    if (!l.is_real && !r.is_real) {
      const std::int64_t a = l.integer;
      const std::int64_t b = r.integer;
      switch (op) {
        case '+': return of_integer(wrap(a + b));
        case '-': return of_integer(wrap(a - b));
        case '*': return of_integer(wrap(a * b));
        case '/':
          if (b == 0) throw fail_at(6);
          // Dividing in 64 bits keeps -2147483648 / -1 defined; the quotient then wraps back to
          // -2147483648.
          return of_integer(wrap(a / b));
        case '%':
          if (b == 0) throw fail_at(8);
          return of_integer(wrap(a % b));
        case '^': {
          if (a <= 0) throw fail_at(10);
          const double p = std::pow(static_cast<double>(a), static_cast<double>(b));
          // The floating-point power only decides the kind: 2^30 stays an integer, 2^31 exceeds
          // 2e9 and turns real.
          if (std::fabs(p) > 2e9) return of_real(p);
          return of_integer(integer_power(l.integer, r.integer));
        }
        default: return r;  // ","
      }
    }
    const double a = as_real(l);
    const double b = as_real(r);
    switch (op) {
      case '+': return of_real(a + b);
      case '-': return of_real(a - b);
      case '*': return of_real(a * b);
      case '/':
        if (b == 0.0 || std::isnan(b)) throw fail_at(7);
        return of_real(a / b);
      case '%':
        if (b == 0.0 || std::isnan(b)) throw fail_at(9);
        return of_real(std::fmod(a, b));
      case '^':
        // Written as a negation so that a NaN base fails too.
        if (!(a > 0.0)) throw fail_at(11);
        return of_real(std::pow(a, b));
      // The right operand wins, but as a real: "1.5, 2" gives real 2.
      default: return of_real(b);  // ","
    }
  }

  // One left-associative level: its operators, and the level above it.
  template <typename Operand>
  Number level(std::string_view operators, Operand operand) {
    Number left = (this->*operand)();
    while (peek() == Token::character && operators.find(character_) != std::string_view::npos) {
      const char op = character_;
      // Saved before the right operand is read, since its lookahead moves start_ and character_
      // on. In "1/0" the error belongs at offset 1, not at the end.
      const std::size_t op_offset = start_;
      consume();
      const Number right = (this->*operand)();
      left = apply(op, left, right, op_offset);
    }
    return left;
  }

  Number comma() { return level(",", &Evaluator::additive); }
  Number additive() { return level("+-", &Evaluator::multiplicative); }
  Number multiplicative() { return level("*/%", &Evaluator::power); }
  // Signs bind tighter than ^, so -2^2 has the base -2 and fails; 2^3^2 is 8^2, or 64.
  Number power() { return level("^", &Evaluator::unary); }

  Number unary() {
    if (!peek_is('+') && !peek_is('-')) return primary();
    const bool minus = peek_is('-');
    consume();
    // No token has been scanned since the sign, so a nesting error points at it.
    enter();
    Number n = unary();
    leave();
    if (!minus) return n;
    if (n.is_real) return of_real(-n.real);
    return of_integer(wrap(-static_cast<std::int64_t>(n.integer)));
  }

  Number primary() {
    const Token t = peek();
    if (t == Token::integer || t == Token::real) {
      consume();
      // number_ holds until the next peek scans another number, so it must be copied out here.
      return number_;
    }
    if (!peek_is('(')) fail(5);
    consume();
    enter();
    const Number n = comma();
    if (!peek_is(')')) fail(2);
    consume();
    leave();
    return n;
  }

  std::string_view text_;
  std::size_t position_ = 0;  // the next character to scan
  std::size_t start_ = 0;     // where the token scanned last starts
  bool have_token_ = false;
  Token token_ = Token::end;
  char character_ = 0;  // of a character token
  Number number_{};     // of a number token
  int depth_ = 0;
};

}  // namespace

Result evaluate(std::string_view text) {
  Evaluator evaluator(text);
  try {
    const Number n = evaluator.text();
    if (n.is_real) return {true, Result::Kind::real, 0, n.real, 0};
    return {true, Result::Kind::integer, n.integer, 0.0, 0};
  } catch (const Failure& f) {
    // For a failure the integer field carries the error code.
    return {true, Result::Kind::failed, f.code, 0.0, f.offset};
  } catch (const HasName&) {
    return {false, Result::Kind::failed, 0, 0.0, 0};
  }
}

}  // namespace arithmetic_model

#include "second_evaluator.h"

#include <locale.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

namespace second_evaluator {
namespace {

constexpr int kMaxNesting = 256;       // levels of groups, calls, assignments and signs
constexpr std::size_t kLongest = 127;  // characters of a name or number in the token text
constexpr std::size_t kVariables = 8;

struct Failure {
  int code;
  std::size_t offset;
};

struct Number {
  bool is_real;
  std::int32_t integer;
  double real;
};

Number of_integer(std::int32_t i) { return {false, i, 0.0}; }
Number of_real(double x) { return {true, 0, x}; }
double as_real(Number n) { return n.is_real ? n.real : static_cast<double>(n.integer); }
Number value_of(const Variable& v) { return v.is_real ? of_real(v.real) : of_integer(v.integer); }

// The low 32 bits of x, as a signed integer.
std::int32_t wrap(std::int64_t x) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(x)));
}

// a multiplied by itself n times, wrapping at 32 bits; by squaring, which gives the same low
// bits as n multiplications.
std::int32_t integer_power(std::int32_t a, std::int32_t n) {
  if (n < 0) return 0;
  std::uint32_t result = 1;
  auto base = static_cast<std::uint32_t>(a);
  for (auto e = static_cast<std::uint32_t>(n); e != 0; e >>= 1) {
    if ((e & 1u) != 0) result *= base;
    base *= base;
  }
  return static_cast<std::int32_t>(result);
}

// x truncated toward zero to 64 bits, of which the low 32 are the result; 0 for a NaN and for
// a magnitude of 2^63 or more.
std::int32_t truncated(double x) {
  if (std::isnan(x) || std::fabs(x) >= 9223372036854775808.0) return 0;
  return wrap(static_cast<std::int64_t>(x));
}

// The numeric functions, but the two that draw from the random generator.
constexpr std::string_view kFunctions[] = {"int", "double", "sin",   "cos",  "tan",   "ctg",
                                           "ln",  "lg",     "log10", "asin", "acos",  "atg",
                                           "atn", "sqrt",   "exp",   "abs",  "sqrt3", "fix"};

Number call(std::string_view name, Number a) {
  if (name == "int" || name == "fix") return a.is_real ? of_integer(truncated(a.real)) : a;
  if (name == "double") return of_real(as_real(a));
  if (name == "abs") {
    if (!a.is_real)
      return a.integer < 0 ? of_integer(wrap(-static_cast<std::int64_t>(a.integer))) : a;
    return a.real < 0.0 || std::isnan(a.real) ? of_real(-a.real) : a;
  }
  const double x = as_real(a);
  if (name == "sin") return of_real(std::sin(x));
  if (name == "cos") return of_real(std::cos(x));
  if (name == "tan") return of_real(std::tan(x));
  if (name == "ctg") {
    const double t = std::tan(x);  // the reciprocal of a zero is the infinity of its sign
    return of_real(t == 0.0 ? std::copysign(HUGE_VAL, t) : 1.0 / t);
  }
  if (name == "ln") return of_real(std::log(x));
  if (name == "lg" || name == "log10") return of_real(std::log10(x));
  if (name == "asin") return of_real(std::asin(x));
  if (name == "acos") return of_real(std::acos(x));
  if (name == "atg" || name == "atn") return of_real(std::atan(x));
  if (name == "sqrt") return of_real(std::sqrt(x));
  if (name == "exp") return of_real(std::exp(x));
  return of_real(std::exp(std::log(x) / 3.0));  // sqrt3
}

constexpr std::string_view kRandomFunctions[] = {"rand", "rnd"};
// The string functions by kind: a text of one text, the length of one, a text of two, and a
// text of one and a count.
constexpr std::string_view kCaseFunctions[] = {"ucase", "lcase"};
constexpr std::string_view kLengthFunctions[] = {"len"};
constexpr std::string_view kJoinFunctions[] = {"cat"};
constexpr std::string_view kCountFunctions[] = {"ltrim", "rtrim", "string"};

template <std::size_t N>
bool is_in(const std::string_view (&names)[N], std::string_view name) {
  for (const std::string_view n : names) {
    if (n == name) return true;
  }
  return false;
}

enum class Token {
  end,
  integer,
  real,
  character,
  function,
  random_function,
  case_function,
  length_function,
  join_function,
  count_function,
  variable
};

// Where a string argument's text is: the token text, which holds the spelling of the name or
// number scanned last and which a case change rewrites in place, or the result buffer of the
// joins and counts.
enum class Buffer { token_text, result };

class Evaluator {
 public:
  Evaluator(std::string_view text, Store& store, std::uint32_t& generator)
      : text_(text.substr(0, text.find('\0'))), store_(store), generator_(generator) {}

  Number text() {
    const Number n = comma();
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
    if (is_letter(c)) return scan_name();
    if ((c >= '0' && c <= '9') || c == '.') return scan_number();
    ++position_;
    character_ = c;
    return Token::character;
  }

  static bool is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

  // A name holds letters and digits; a 128th character fails, whatever the name.
  Token scan_name() {
    std::size_t end = position_;
    while (is_letter(at(end)) || (at(end) >= '0' && at(end) <= '9')) {
      if (end - position_ >= kLongest) fail(15);
      ++end;
    }
    name_ = text_.substr(position_, end - position_);
    token_text_ = name_;
    position_ = end;
    if (is_in(kFunctions, name_)) return Token::function;
    if (is_in(kRandomFunctions, name_)) return Token::random_function;
    if (is_in(kCaseFunctions, name_)) return Token::case_function;
    if (is_in(kLengthFunctions, name_)) return Token::length_function;
    if (is_in(kJoinFunctions, name_)) return Token::join_function;
    if (is_in(kCountFunctions, name_)) return Token::count_function;
    slot_ = variable(name_);
    return Token::variable;
  }

  // The slot of the variable, created with integer 0 when it is new.
  std::size_t variable(std::string_view name) {
    for (std::size_t slot = 0; slot < store_.size(); ++slot) {
      if (store_[slot].name == name) return slot;
    }
    if (store_.size() >= kVariables) fail(13);
    store_.push_back({std::string(name), false, 0, 0.0});
    return store_.size() - 1;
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
    token_text_ = text_.substr(start_, position_ - start_);
    const double x = strtod_l(token_text_.c_str(), nullptr, c_locale);
    if (has_dot || has_exponent) {
      number_ = of_real(x);
      return Token::real;
    }
    number_ = std::fabs(x) > 180.0 ? of_real(x) : of_integer(static_cast<std::int32_t>(x));
    return Token::integer;
  }

  void enter() {
    if (++depth_ > kMaxNesting) fail(15);
  }
  void leave() { --depth_; }

  Number apply(char op, Number l, Number r, std::size_t op_offset) {
    const auto fail_at = [op_offset](int code) { return Failure{code, op_offset}; };
    if (!l.is_real && !r.is_real) {
      const std::int64_t a = l.integer;
      const std::int64_t b = r.integer;
      switch (op) {
        case '+': return of_integer(wrap(a + b));
        case '-': return of_integer(wrap(a - b));
        case '*': return of_integer(wrap(a * b));
        case '/':
          if (b == 0) throw fail_at(6);
          return of_integer(wrap(a / b));
        case '%':
          if (b == 0) throw fail_at(8);
          return of_integer(wrap(a % b));
        case '^': {
          if (a <= 0) throw fail_at(10);
          const double p = std::pow(static_cast<double>(a), static_cast<double>(b));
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
        if (!(a > 0.0)) throw fail_at(11);
        return of_real(std::pow(a, b));
      default: return of_real(b);  // ","
    }
  }

  // One left-associative level: its operators, and the level above it.
  template <typename Operand>
  Number level(std::string_view operators, Operand operand) {
    Number left = (this->*operand)();
    while (peek() == Token::character && operators.find(character_) != std::string_view::npos) {
      const char op = character_;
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
  Number power() { return level("^", &Evaluator::unary); }

  Number unary() {
    if (!peek_is('+') && !peek_is('-')) return primary();
    const bool minus = peek_is('-');
    consume();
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
      return number_;
    }
    if (t == Token::variable) {
      const std::size_t slot = slot_;
      consume();
      if (peek_is('=')) {
        consume();
        enter();
        const Number n = additive();
        leave();
        store_[slot].is_real = n.is_real;
        store_[slot].integer = n.integer;
        store_[slot].real = n.real;
        return n;
      }
      if (peek_is('(')) fail(1);
      return value_of(store_[slot]);
    }
    if (t == Token::length_function) {
      enter();
      const std::size_t length = text_of(call_text(t)).size();
      consume();
      leave();
      return of_integer(static_cast<std::int32_t>(length));
    }
    if (t == Token::case_function || t == Token::join_function || t == Token::count_function) {
      enter();
      const std::string name = text_of(call_text(t));
      const Number n = value_of(store_[variable(name)]);
      consume();
      leave();
      return n;
    }
    if (t == Token::function || t == Token::random_function) {
      const std::string_view name = name_;
      consume();
      if (!peek_is('(')) fail(3);
      consume();
      enter();
      const Number argument = comma();
      if (!peek_is(')')) fail(4);
      const Number n = t == Token::function ? call(name, argument) : draw(argument);
      consume();
      leave();
      return n;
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

  // next x 32767ths of the argument, where next is the generator's next output.
  Number draw(Number argument) {
    generator_ = generator_ * 214013u + 2531011u;
    const auto next = static_cast<double>((generator_ >> 16) & 32767u);
    return of_real(next * as_real(argument) / 32767.0);
  }

  std::string& text_of(Buffer b) { return b == Buffer::token_text ? token_text_ : result_; }

  // The call whose name is in the lookahead, up to its ")", which stays in the lookahead: where
  // its text is.
  Buffer call_text(Token kind) {
    const std::string_view name = name_;
    consume();
    if (!peek_is('(')) fail(3);
    consume();
    const Buffer first = string_argument();
    consume();
    if (kind == Token::case_function || kind == Token::length_function) {
      if (!peek_is(')')) fail(4);
      if (kind == Token::case_function) {
        for (char& c : text_of(first)) {
          if (name == "ucase" && c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
          if (name == "lcase" && c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        }
      }
      return first;
    }
    const std::string copy = text_of(first);  // the call's own copy of its first argument
    if (!peek_is(',')) fail(4);
    consume();
    if (kind == Token::join_function) {
      const Buffer second = string_argument();
      consume();
      if (!peek_is(')')) fail(4);
      const std::string joined = copy + text_of(second);
      if (joined.size() > kLongest) fail(15);  // a name no longer than the result buffer holds
      result_ = joined;
      return Buffer::result;
    }
    const Number count = comma();
    // A count is an integer from 0 to 64.
    if (count.is_real || count.integer < 0 || count.integer > 64) fail(4);
    if (!peek_is(')')) fail(4);
    const auto n = static_cast<std::size_t>(count.integer);
    if (name == "ltrim") {
      result_ = copy.substr(copy.size() - std::min(n, copy.size()));
    } else if (name == "rtrim") {
      result_ = copy.substr(0, n);
    } else {
      result_ = copy.empty() ? std::string() : std::string(n, copy[0]);
    }
    return Buffer::result;
  }

  // A nested call of a case, join or count function gives its text; any other token, len's
  // name included, stays in the lookahead, and gives the spelling of the name or number
  // scanned last.
  Buffer string_argument() {
    const Token t = peek();
    if (t != Token::case_function && t != Token::join_function && t != Token::count_function)
      return Buffer::token_text;
    enter();
    const Buffer b = call_text(t);
    leave();
    return b;
  }

  std::string_view text_;
  std::size_t position_ = 0;  // the next character to scan
  std::size_t start_ = 0;     // where the token scanned last starts
  bool have_token_ = false;
  Token token_ = Token::end;
  char character_ = 0;     // of a character token
  Number number_{};        // of a number token
  std::string_view name_;  // of a function's token
  std::size_t slot_ = 0;   // of a variable's token
  std::string token_text_;
  std::string result_;
  Store& store_;
  std::uint32_t& generator_;
  int depth_ = 0;
};

}  // namespace

Result evaluate(std::string_view text, Store& store, std::uint32_t& generator) {
  Evaluator evaluator(text, store, generator);
  try {
    const Number n = evaluator.text();
    if (n.is_real) return {Result::Kind::real, 0, n.real, 0};
    return {Result::Kind::integer, n.integer, 0.0, 0};
  } catch (const Failure& f) {
    return {Result::Kind::failed, f.code, 0.0, f.offset};
  }
}

}  // namespace second_evaluator

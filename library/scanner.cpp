#include "scanner.h"

#include <array>
#include <cstdint>
#include <string_view>

#include "exports.h"
#include "numeric_functions.h"
#include "string_functions.h"
#include "variables.h"

namespace vorma {
namespace {

// Our own ASCII classes: bytes 0x80 to 0xFF are "other", so they become one-character tokens.
enum class CharClass : std::uint8_t { other, blank, letter, digit, dot, end };

constexpr std::array<CharClass, 256> make_char_classes() {
  std::array<CharClass, 256> classes{};
  classes[0] = CharClass::end;
  classes[' '] = classes['\t'] = classes['\n'] = CharClass::blank;  // carriage return is not
  for (int c = 'a'; c <= 'z'; ++c) classes[static_cast<std::size_t>(c)] = CharClass::letter;
  for (int c = 'A'; c <= 'Z'; ++c) classes[static_cast<std::size_t>(c)] = CharClass::letter;
  for (int c = '0'; c <= '9'; ++c) classes[static_cast<std::size_t>(c)] = CharClass::digit;
  classes['.'] = CharClass::dot;
  return classes;
}
constexpr std::array<CharClass, 256> kCharClasses = make_char_classes();

CharClass class_of(int c) noexcept { return kCharClasses[static_cast<unsigned char>(c)]; }
bool is_digit(int c) noexcept { return class_of(c) == CharClass::digit; }
bool is_letter_or_digit(int c) noexcept {
  const CharClass k = class_of(c);
  return k == CharClass::letter || k == CharClass::digit;
}

// Copies the token's spelling, which starts at `start` and ends at the cursor, into
// token_text.
void store_spelling(Scanner& sc, const char* start) noexcept {
  const auto length = static_cast<std::size_t>(sc.cursor - start);
  for (std::size_t i = 0; i < length; ++i) sc.token_text[i] = start[i];
  sc.token_text[length] = '\0';
  sc.token_length = length;
}

// Built-in names win over variables; the first table that has the name decides the kind.
TokenKind classify_name(EvaluationState& state, std::string_view name) {
  Scanner& sc = state.scanner;
  if (const int row = find_numeric_function(name); row >= 0) {
    sc.token_value = row;
    return TokenKind::numeric_function;
  }
  if (const StringFunctionMatch match = find_string_function(name); match.row >= 0) {
    sc.token_value = match.row;
    return match.kind;
  }
  sc.token_value = find_or_create_variable(state, name);
  return TokenKind::variable;
}

// identifier = letter { letter | digit }. token_text holds at most 127 characters: the 128th
// letter or digit raises "buffer overflow".
[[gnu::noinline]] TokenKind scan_identifier(EvaluationState& state) {
  Scanner& sc = state.scanner;
  const char* start = sc.cursor;
  do {
    advance_char(sc);
    if (static_cast<std::size_t>(sc.cursor - start) >= kTokenTextSize)
      raise_error(state, ErrorCode::buffer_overflow);
  } while (is_letter_or_digit(peek_char(sc)));
  store_spelling(sc, start);
  return classify_name(state, std::string_view(sc.token_text, sc.token_length));
}

// Where a number's spelling is too long for token_text. Each character is stored before it is
// examined, the one that ends the number included, so a 127-character number is accepted only
// where the text ends right after it.
bool number_overflows(const Scanner& sc, const char* start) noexcept {
  const auto length = static_cast<std::size_t>(sc.cursor - start);
  return length >= kTokenTextSize || (length == kTokenTextSize - 1 && peek_char(sc) != 0);
}

// The rest of a number after its leading digits: fraction and exponent.
// The only exponent sign is "-": '1e+5' is '1e', '+', '5'; a second "." ends the number.
void scan_fraction_and_exponent(EvaluationState& state, const char* start) {
  Scanner& sc = state.scanner;
  bool has_dot = false;
  bool has_exp = false;
  for (int c = peek_char(sc); c != 0; c = peek_char(sc)) {
    if (static_cast<std::size_t>(sc.cursor - start) >= kTokenTextSize - 1)
      raise_error(state, ErrorCode::buffer_overflow);
    if (is_digit(c)) {
      advance_char(sc);
    } else if (c == '.' && !has_dot && !has_exp) {
      has_dot = true;
      advance_char(sc);
    } else if ((c == 'e' || c == 'E') && !has_exp) {
      has_exp = true;
      advance_char(sc);
      if (peek_char(sc) == '-') {
        if (static_cast<std::size_t>(sc.cursor - start) >= kTokenTextSize - 1)
          raise_error(state, ErrorCode::buffer_overflow);
        advance_char(sc);
      }
    } else {
      break;
    }
  }
}

// number = ( digit | "." ) { digit | one "." before any exponent | one "e" or "E" [ "-" ] }
// A number with a "." or an exponent is a real literal, digits alone an integer literal.
// Kept out of next_token, so that the one-character tokens stay cheap.
[[gnu::noinline]] TokenKind scan_number(EvaluationState& state) {
  Scanner& sc = state.scanner;
  const char* start = sc.cursor;
  // The usual integer literal: short, digits only, converted as it is copied.
  std::uint64_t digits = 0;
  std::size_t length = 0;
  for (int c = peek_char(sc); is_digit(c) && length < kExactDigits; c = peek_char(sc)) {
    sc.token_text[length++] = static_cast<char>(c);
    digits = digits * 10 + static_cast<std::uint64_t>(c - '0');
    advance_char(sc);
  }
  const int c = peek_char(sc);
  if (c != '.' && c != 'e' && c != 'E' && !is_digit(c)) {
    sc.token_text[length] = '\0';
    sc.token_length = length;
    sc.token_digits = digits;
    return TokenKind::integer_literal;
  }
  while (is_digit(peek_char(sc))) advance_char(sc);
  const bool is_real = (peek_char(sc) == '.' || peek_char(sc) == 'e' || peek_char(sc) == 'E');
  if (is_real) {
    scan_fraction_and_exponent(state, start);
  } else if (number_overflows(sc, start)) {
    raise_error(state, ErrorCode::buffer_overflow);
  }
  store_spelling(sc, start);
  return is_real ? TokenKind::real_literal : TokenKind::integer_literal;
}

}  // namespace

TokenKind next_token(EvaluationState& state) {
  Scanner& sc = state.scanner;
  while (class_of(peek_char(sc)) == CharClass::blank) advance_char(sc);
  sc.token_start = static_cast<std::size_t>(sc.cursor - sc.text);
  const int c = peek_char(sc);
  switch (class_of(c)) {
    case CharClass::letter: return scan_identifier(state);
    case CharClass::digit:
    case CharClass::dot: return scan_number(state);
    case CharClass::end: sc.token_value = 0; return TokenKind::end_of_input;
    case CharClass::blank:
    case CharClass::other: break;
  }
  advance_char(sc);
  sc.token_value = c;
  return static_cast<TokenKind>(c);
}

}  // namespace vorma

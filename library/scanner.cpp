#include "scanner.h"

#include <cstdint>
#include <string_view>

#include "exports.h"
#include "numeric_functions.h"
#include "string_functions.h"
#include "variables.h"

namespace vorma {
namespace {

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

// Each character of a number is stored in token_text before it is examined, the one that ends
// the number included, so a 127-character number is accepted only where the text ends right
// after it.
void check_number_room(EvaluationState& state, const char* start) {
  if (static_cast<std::size_t>(state.scanner.cursor - start) >= kTokenTextSize - 1)
    raise_error(state, ErrorCode::buffer_overflow);
}

// A number longer than the usual short integer, read again from its start: digits, at most one
// "." before any exponent, at most one "e" or "E". The only exponent sign is "-": '1e+5' is
// '1e', '+', '5'; a second "." ends the number.
TokenKind scan_long_number(EvaluationState& state, const char* start) {
  Scanner& sc = state.scanner;
  sc.cursor = start;
  bool has_dot = false;
  bool has_exp = false;
  for (int c = peek_char(sc); c != 0; c = peek_char(sc)) {
    check_number_room(state, start);
    if (is_digit(c)) {
      advance_char(sc);
    } else if (c == '.' && !has_dot && !has_exp) {
      has_dot = true;
      advance_char(sc);
    } else if ((c == 'e' || c == 'E') && !has_exp) {
      has_exp = true;
      advance_char(sc);
      if (peek_char(sc) == '-') {
        check_number_room(state, start);
        advance_char(sc);
      }
    } else {
      break;
    }
  }
  store_spelling(sc, start);
  return (has_dot || has_exp) ? TokenKind::real_literal : TokenKind::integer_literal;
}

}  // namespace

TokenKind scan_identifier(EvaluationState& state) {
  Scanner& sc = state.scanner;
  std::size_t length = 0;
  for (int c = peek_char(sc); is_letter_or_digit(c); c = peek_char(sc)) {
    if (length == kTokenTextSize - 1) raise_error(state, ErrorCode::buffer_overflow);
    sc.token_text[length++] = static_cast<char>(c);
    advance_char(sc);
  }
  sc.token_text[length] = '\0';
  sc.token_length = length;
  const std::string_view name(sc.token_text, length);
  return classify_name(state, name, name_head(name));
}

TokenKind scan_number(EvaluationState& state) {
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
  if (c == '.' || c == 'e' || c == 'E' || is_digit(c)) return scan_long_number(state, start);
  sc.token_text[length] = '\0';
  sc.token_length = length;
  sc.token_digits = digits;
  return TokenKind::integer_literal;
}

}  // namespace vorma

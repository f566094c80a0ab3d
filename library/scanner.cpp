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
enum class CharClass : std::uint8_t { other, blank, letter, digit, dot };

constexpr std::array<CharClass, 256> make_char_classes() {
  std::array<CharClass, 256> classes{};
  classes[' '] = classes['\t'] = classes['\n'] = CharClass::blank;  // carriage return is not
  for (int c = 'a'; c <= 'z'; ++c) classes[static_cast<std::size_t>(c)] = CharClass::letter;
  for (int c = 'A'; c <= 'Z'; ++c) classes[static_cast<std::size_t>(c)] = CharClass::letter;
  for (int c = '0'; c <= '9'; ++c) classes[static_cast<std::size_t>(c)] = CharClass::digit;
  classes['.'] = CharClass::dot;
  return classes;
}
constexpr std::array<CharClass, 256> kCharClasses = make_char_classes();

CharClass class_of(int c) noexcept { return kCharClasses[static_cast<unsigned char>(c)]; }
bool is_letter_or_digit(int c) noexcept {
  const CharClass k = class_of(c);
  return k == CharClass::letter || k == CharClass::digit;
}

std::size_t offset_of_last_char(const Scanner& sc) noexcept {
  return static_cast<std::size_t>(sc.cursor - sc.text) - 1;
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

// identifier = letter { letter | digit }, at most 127 characters
TokenKind scan_identifier(EvaluationState& state, int c) {
  Scanner& sc = state.scanner;
  std::size_t i = 0;
  while (is_letter_or_digit(c)) {
    sc.token_text[i] = static_cast<char>(c);
    advance_char(sc);
    c = peek_char(sc);
    if (i >= kTokenTextSize - 1) raise_error(state, ErrorCode::buffer_overflow);
    ++i;
  }
  sc.token_text[i] = '\0';
  return classify_name(state, std::string_view(sc.token_text, i));
}

// Stores c at token_text[i], raising "buffer overflow" once the buffer holds no room for more.
void store_number_char(EvaluationState& state, std::size_t i, int c) {
  state.scanner.token_text[i] = static_cast<char>(c);
  if (i >= kTokenTextSize - 1) raise_error(state, ErrorCode::buffer_overflow);
}

// number = ( digit | "." ) { digit | one "." before any exponent | one "e" or "E" [ "-" ] }
// A character is stored before it is examined, so a 127-character number fails as soon as
// anything follows it.
TokenKind scan_number(EvaluationState& state, int c) {
  Scanner& sc = state.scanner;
  sc.token_text[0] = static_cast<char>(c);
  bool has_dot = (c == '.');
  bool has_exp = false;
  std::size_t i = 1;
  for (;;) {
    c = peek_char(sc);
    if (c == 0) break;
    store_number_char(state, i, c);
    if (class_of(c) == CharClass::digit) {
      advance_char(sc);
    } else if (c == '.') {
      if (has_dot || has_exp) break;
      has_dot = true;
      advance_char(sc);
    } else if (c == 'e' || c == 'E') {
      if (has_exp) break;
      has_exp = true;
      advance_char(sc);
      if (peek_char(sc) == '-') {  // the only exponent sign: '1e+5' is '1e', '+', '5'
        ++i;
        store_number_char(state, i, '-');
        advance_char(sc);
      }
    } else {
      break;
    }
    ++i;
  }
  sc.token_text[i] = '\0';
  return (has_dot || has_exp) ? TokenKind::real_literal : TokenKind::integer_literal;
}

}  // namespace

void set_char_source(Scanner& scanner, const char* text) noexcept {
  scanner.text = text;
  scanner.cursor = text;
  scanner.char_lookahead = kNoChar;
}

TokenKind next_token(EvaluationState& state) {
  Scanner& sc = state.scanner;
  int c;
  do {
    c = peek_char(sc);
    advance_char(sc);
  } while (class_of(c) == CharClass::blank);
  sc.token_start = offset_of_last_char(sc);
  switch (class_of(c)) {
    case CharClass::letter: return scan_identifier(state, c);
    case CharClass::digit:
    case CharClass::dot: return scan_number(state, c);
    case CharClass::blank:
    case CharClass::other: break;
  }
  sc.token_value = c;
  return static_cast<TokenKind>(c);  // 0 is end of input
}

TokenKind peek_token(EvaluationState& state) {
  Scanner& sc = state.scanner;
  if (sc.token_lookahead == TokenKind::none) sc.token_lookahead = next_token(state);
  return sc.token_lookahead;
}

}  // namespace vorma

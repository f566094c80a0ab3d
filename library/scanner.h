// The scanner: one character of lookahead over the text, one token of lookahead for the parser.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "value.h"

namespace vorma {

struct EvaluationState;

// A token's kind is one character code; a one-character token is its own (signed) byte.
enum class TokenKind : int {
  end_of_input = 0,
  numeric_function = 'f',
  case_function = 'F',    // ucase, lcase: one string in, one string out
  length_function = 'I',  // len: one string in, an integer out
  join_function = 'G',    // cat: two strings in
  count_function = 'K',   // ltrim, rtrim, string: a string and a count in
  variable = 'v',
  integer_literal = 'i',
  real_literal = 'd',
  // Outside the range of any byte, so that the byte 0xFF (-1) stays a token of its own.
  none = 0x100,
};

constexpr TokenKind punctuation(char c) noexcept {
  return static_cast<TokenKind>(static_cast<signed char>(c));
}

inline constexpr std::size_t kTokenTextSize = 128;
// The longest name token_text holds, and the longest number where the number ends the text.
inline constexpr std::ptrdiff_t kLongestToken = kTokenTextSize - 1;
// The quick pass takes a string function's arguments up to this long; longer ones are left to
// the full pass, which checks them against token_text.
inline constexpr std::ptrdiff_t kQuickTokenLength = kTokenTextSize - 2;

// Whether the name from start to end fits token_text; a longer one raises "buffer overflow".
inline bool name_fits(const char* start, const char* end) noexcept {
  return end - start <= kLongestToken;
}

// Whether the number from start to end fits token_text: the character after it counts against
// the room, so a number that the text goes on after may have one character fewer than one that
// ends the text. A longer one raises "buffer overflow".
inline bool number_fits(const char* start, const char* end) noexcept {
  const std::ptrdiff_t length = end - start;
  return length < kLongestToken || (length == kLongestToken && *end == '\0');
}

// The character lookahead is the byte under the cursor: peeking reads it, advancing steps past
// it. The terminating NUL is never stepped past, so no read goes beyond the text.
struct Scanner {
  const char* text = nullptr;                   // start of the text of this pass, for error offsets
  const char* cursor = nullptr;                 // the next character, not yet taken
  TokenKind token_lookahead = TokenKind::none;  // the token peeked but not yet consumed
  int token_value = 0;                          // table row, variable slot, or the character itself
  Value token_number = Value::of_integer(0);    // the value of the last number scanned
  std::size_t token_start = 0;                  // offset of the lookahead token's first byte
  char token_text[kTokenTextSize]{};            // spelling of the last identifier or number scanned
};

// Copies the spelling from start to end into text, which has room for it, and ends it.
inline void copy_spelling(const char* start, const char* end, char* text) noexcept {
  const auto length = static_cast<std::size_t>(end - start);
  std::memcpy(text, start, length);
  text[length] = '\0';
}

// Installs the text as the character source, with nothing read from it yet.
inline void set_char_source(Scanner& scanner, const char* text) noexcept {
  scanner.text = text;
  scanner.cursor = text;
}

// The next character as a sign-extended byte; 0 is end of input.
inline int peek_char(const Scanner& scanner) noexcept {
  return static_cast<signed char>(*scanner.cursor);
}

inline void advance_char(Scanner& scanner) noexcept { ++scanner.cursor; }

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
inline constexpr std::array<CharClass, 256> kCharClasses = make_char_classes();

inline CharClass class_of(int c) noexcept { return kCharClasses[static_cast<unsigned char>(c)]; }

inline bool is_digit(char c) noexcept { return class_of(c) == CharClass::digit; }

// The first character at or after p that is not a blank.
inline const char* skip_blanks(const char* p) noexcept {
  while (class_of(*p) == CharClass::blank) ++p;
  return p;
}

// identifier = letter { letter | digit }, with the cursor on its first letter, scanned into
// token_text, which holds at most 127 characters: a 128th letter or digit raises "buffer
// overflow".
// The name is classified, and a new variable created, as it is read.
TokenKind scan_identifier(EvaluationState& state);

// number = ( digit | "." ) { digit | one "." before any exponent | one "e" or "E" [ "-" ] },
// with the cursor on its first character, scanned into token_text. Digits alone make an
// integer literal. A number takes at most 127 characters, the one after it included when the
// text goes on.
TokenKind scan_number(EvaluationState& state);

// A number read and converted, without a token: where it ends, its kind and its value.
struct NumberReading {
  const char* end;
  TokenKind kind;  // integer_literal for digits alone, else real_literal; an integer literal
                   // above kIntegerLiteralLimit still has a real value
  Value value;
};

// Integer literals above this magnitude are read as reals.
inline constexpr std::uint64_t kIntegerLiteralLimit = 180;

// The characters that can continue a number once its first digits are read.
inline constexpr std::array<bool, 256> kContinuesNumber = [] {
  std::array<bool, 256> continues{};
  for (int c = '0'; c <= '9'; ++c) continues[static_cast<std::size_t>(c)] = true;
  continues['.'] = continues['e'] = continues['E'] = true;
  return continues;
}();

// The rest of read_number: the number from start, whose digits up to p make up `digits`.
NumberReading read_long_number(const char* start, const char* p, std::uint64_t digits) noexcept;

// Up to this many decimal digits always make an exact double.
inline constexpr std::ptrdiff_t kShortDigits = 15;

// The value of the digit c, read as an unsigned byte so that no sign is extended.
inline std::uint64_t digit_value(char c) noexcept {
  return static_cast<std::uint64_t>(static_cast<unsigned char>(c) - unsigned{'0'});
}

// The leading digits of a number that starts with a digit, at most kShortDigits of them:
// their value goes to digits, and the character after them is returned.
inline const char* read_short_digits(const char* start, std::uint64_t& digits) noexcept {
  digits = digit_value(*start);
  const char* p = start + 1;
  for (; is_digit(*p) && p - start < kShortDigits; ++p) digits = digits * 10 + digit_value(*p);
  return p;
}

// The value of an integer literal that read_short_digits read whole.
inline Value short_integer_value(std::uint64_t digits) noexcept {
  return digits <= kIntegerLiteralLimit ? Value::of_integer(static_cast<std::int32_t>(digits))
                                        : Value::of_real(static_cast<double>(digits));
}

inline constexpr std::array<double, 23> kExactPowersOfTen{
    1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
    1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// Up to this many digits always fit a 64-bit mantissa.
inline constexpr std::ptrdiff_t kMantissaDigits = 19;
// Mantissas up to this are exact doubles.
inline constexpr std::uint64_t kExactMantissa = std::uint64_t{1} << 53;

// A real number read and converted: where it ends, and its value.
struct RealReading {
  const char* end;
  double value;
};

// The rest of a real whose "." is at `dot`, from p on, where the digits from start up to p make
// up `digits`: more digits, an exponent, and the conversion of them all. The end is null where
// the number is longer than a token holds, which is left to read_long_number. Out of line, so
// that the usual reals keep their callers' registers.
RealReading read_fraction_rest(const char* start, const char* dot, const char* p,
                               std::uint64_t digits) noexcept;

// The real that starts at `start` and has its "." at `dot`: the digits before the "." (none where
// the real starts with it) make up `digits`. Its value goes to x and the character after it is
// returned; null where it is longer than a token holds. The usual one, of digits alone with a
// mantissa of at most kExactMantissa, is taken here: the mantissa and the power of ten are both
// exact, so the one division rounds correctly and gives the very double of the full conversion.
inline const char* read_short_fraction(const char* start, const char* dot, std::uint64_t digits,
                                       double& x) noexcept {
  const char* p = dot + 1;
  // At most kMantissaDigits digits from the start, the "." besides them.
  for (; is_digit(*p) && p - start <= kMantissaDigits; ++p) digits = digits * 10 + digit_value(*p);
  // A lone "." (p - start == 1) is sent the long way as well, though the division gives it the
  // same 0.0.
  if (kContinuesNumber[static_cast<unsigned char>(*p)] || p - start == 1 ||
      digits > kExactMantissa) {
    const RealReading rest = read_fraction_rest(start, dot, p, digits);
    x = rest.value;
    return rest.end;
  }
  x = static_cast<double>(digits) / kExactPowersOfTen[static_cast<std::size_t>(p - dot - 1)];
  return p;
}

// The number that starts at `start` (a digit or "."). The only exponent sign is "-": '1e+5' is
// '1e', '+', '5'; a second "." ends the number. A number longer than 127 characters, which no
// token can hold, is given the value 0.
inline NumberReading read_number(const char* start) noexcept {
  std::uint64_t digits = 0;  // none before a leading "."
  const char* p = *start == '.' ? start : read_short_digits(start, digits);
  if (!kContinuesNumber[static_cast<unsigned char>(*p)])
    return {p, TokenKind::integer_literal, short_integer_value(digits)};
  if (double x = 0.0; *p == '.') {
    if (const char* end = read_short_fraction(start, p, digits, x))
      return {end, TokenKind::real_literal, Value::of_real(x)};
  }
  return read_long_number(start, p, digits);
}

// Scans the next token. One-character tokens, the commonest, are taken here; names and
// numbers go to their scanners.
inline TokenKind next_token(Scanner& sc, EvaluationState& state) {
  sc.cursor = skip_blanks(sc.cursor);
  sc.token_start = static_cast<std::size_t>(sc.cursor - sc.text);
  const int c = peek_char(sc);
  switch (class_of(c)) {
    case CharClass::letter: return scan_identifier(state);
    case CharClass::digit:
    case CharClass::dot: return scan_number(state);
    case CharClass::end: return TokenKind::end_of_input;
    case CharClass::blank:
    case CharClass::other: break;
  }
  advance_char(sc);
  sc.token_value = c;
  return static_cast<TokenKind>(c);
}

// End of input is never consumed: every later peek keeps returning it without reading on.
inline void consume_token(Scanner& scanner) noexcept {
  if (scanner.token_lookahead != TokenKind::end_of_input) scanner.token_lookahead = TokenKind::none;
}

// A name's first eight bytes packed into one word: names of up to eight bytes are equal when
// their lengths and these words are.
inline constexpr std::size_t kHeadBytes = 8;
constexpr std::uint64_t name_head(std::string_view name) noexcept {
  std::uint64_t head = 0;
  for (std::size_t i = 0; i < name.size() && i < kHeadBytes; ++i)
    head |= std::uint64_t{static_cast<unsigned char>(name[i])} << (8 * i);
  return head;
}

// The characters that may continue a name, letters and digits, in a table of their own so
// that the test is one load.
inline constexpr std::array<bool, 256> kNameCharacters = [] {
  std::array<bool, 256> name{};
  for (std::size_t c = 0; c < 256; ++c)
    name[c] = kCharClasses[c] == CharClass::letter || kCharClasses[c] == CharClass::digit;
  return name;
}();

inline bool is_name_character(char c) noexcept {
  return kNameCharacters[static_cast<unsigned char>(c)];
}

// The first character from p on that cannot continue a name: the rest of a name longer than a
// head. Out of line, so that the usual short names leave their callers' registers alone.
const char* skip_name_characters(const char* p) noexcept;

// The name that starts at p (a letter): the character after it is returned, and its name_head
// goes to head. The rest of a name longer than a head is skipped by skip_tail(p, head).
template <typename SkipTail>
inline const char* read_name(const char* p, std::uint64_t& head, SkipTail skip_tail) noexcept {
  head = 0;
  for (unsigned shift = 0; shift < 8 * kHeadBytes && is_name_character(*p); shift += 8, ++p)
    head |= std::uint64_t{static_cast<unsigned char>(*p)} << shift;
  return is_name_character(*p) ? skip_tail(p, head) : p;
}

inline const char* read_name(const char* p, std::uint64_t& head) noexcept {
  return read_name(
      p, head, [](const char* tail, std::uint64_t) noexcept { return skip_name_characters(tail); });
}

// A table of built-in names hashed by head: one probe tells whether a name is in the table.
// Every built-in name fits in a head, and an identifier holds no NUL, so for names of up to
// eight bytes equal heads mean equal names.
struct NameIndex {
  static constexpr int kSlotBits = 6;
  std::size_t shortest = kHeadBytes;  // every name of the table is this long or longer,
  std::size_t longest = 0;            // and this long or shorter
  std::uint64_t multiplier = 0;       // chosen so that no two names share a slot
  std::array<std::uint64_t, 1u << kSlotBits> heads{};  // 0 in a free slot
  std::array<std::int8_t, 1u << kSlotBits> rows{};     // the table row of the name in the slot
};

constexpr std::size_t name_slot(std::uint64_t head, std::uint64_t multiplier) noexcept {
  return static_cast<std::size_t>((head * multiplier) >> (64 - NameIndex::kSlotBits));
}

// table's rows have a `name`; a name repeated later in the table keeps its first row.
template <typename Table>
constexpr NameIndex make_name_index(const Table& table) {
  // Candidates from a linear congruential sequence, made odd.
  for (std::uint64_t candidate = 0x9E3779B97F4A7C15u;;
       candidate = candidate * 6364136223846793005u + 1442695040888963407u) {
    const std::uint64_t multiplier = candidate | 1u;
    NameIndex index{kHeadBytes, 0, multiplier, {}, {}};
    bool placed = true;
    for (std::size_t row = 0; row < table.size() && placed; ++row) {
      const std::string_view name = table[row].name;
      if (name.empty() || name.size() > kHeadBytes) throw "a built-in name must fit in a head";
      index.shortest = std::min(index.shortest, name.size());
      index.longest = std::max(index.longest, name.size());
      const std::uint64_t head = name_head(name);
      const std::size_t slot = name_slot(head, multiplier);
      if (index.heads[slot] == 0) {
        index.heads[slot] = head;
        index.rows[slot] = static_cast<std::int8_t>(row);
      } else {
        placed = index.heads[slot] == head;
      }
    }
    if (placed) return index;
  }
}

// The row of the name of `length` bytes whose name_head is head, or -1.
constexpr int lookup_name(const NameIndex& index, std::uint64_t head, std::size_t length) noexcept {
  if (length < index.shortest || length > index.longest) return -1;
  const std::size_t slot = name_slot(head, index.multiplier);
  return index.heads[slot] == head ? index.rows[slot] : -1;
}

// peek_token, which needs the whole evaluation state, is defined with it in exports.h.

}  // namespace vorma

// The string built-ins. They act on the spelling of their arguments; the text they produce
// names the variable whose value the call yields (len yields the length itself).
#pragma once

#include <cstddef>
#include <string_view>

#include "numeric_functions.h"
#include "scanner.h"
#include "value.h"

namespace vorma {

struct EvaluationState;

inline constexpr std::size_t kStringBufferSize = 128;

struct StringBuffers {
  // Shared by cat, ltrim, rtrim and string; valid until the next of them runs.
  char result[kStringBufferSize]{};
};

struct StringFunctionMatch {
  TokenKind kind;  // case_function, length_function, join_function or count_function
  int row;         // row in that kind's table, or -1 when no table has the name
};

// Looks the name up in one index of the four string tables (case, length, join, count).
// head is the name_head of name.
StringFunctionMatch find_string_function(std::string_view name, std::uint64_t head) noexcept;

// Whether name is a numeric or a string function's; a text always reads it as that function.
inline bool is_function_name(std::string_view name, std::uint64_t head) noexcept {
  return find_numeric_function(name, head) >= 0 || find_string_function(name, head).row >= 0;
}

struct VariableStore;

// The deepest string calls nested in one another that the quick pass takes.
inline constexpr int kQuickStringNesting = 16;

// A string call read by the quick pass: the length of its text, or -1 where it is left to the
// full pass, and the character after its ")".
struct QuickStringCall {
  int length;
  const char* end;
};

// For the quick pass: the call of f whose name ends at p, read straight from the characters.
// Its text goes to text; for len, the length is that of its argument, and text holds only what
// a call nested in that argument wrote there. Its arguments must be names and numbers whose
// scanning only reads them, or such calls nested in it, and a count must be an integer
// literal. The call and each call nested in it take one of `room` levels. Left to the full
// pass are any other call and a call that fails.
QuickStringCall read_string_call_quickly(const VariableStore& variables, const char* p,
                                         StringFunctionMatch f, int room,
                                         char (&text)[kStringBufferSize]) noexcept;

// A call whose name token is in the lookahead: the value of the variable the produced text
// names, or the length for len.
Value parse_string_call(EvaluationState& state, TokenKind kind);

}  // namespace vorma

// The parser: recursive descent with one token of lookahead that evaluates as it parses.
#pragma once

#include "value.h"

namespace vorma {

struct EvaluationState;

// How deeply parentheses, unary signs, calls and assignments may nest. Each level is a few
// stack frames; the deepest accepted text stays well within 256 KiB of stack.
inline constexpr int kMaxNesting = 256;

// Each level of nesting enters before it recurses; one more than kMaxNesting levels raises
// "buffer overflow".
void enter_level(EvaluationState& state);
void leave_level(EvaluationState& state) noexcept;

// comma = additive { "," additive }, the lowest level of the grammar.
Value parse_comma(EvaluationState& state);

}  // namespace vorma

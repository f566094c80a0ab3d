// The parser: recursive descent with one token of lookahead that evaluates as it parses.
#pragma once

#include "value.h"

namespace vorma {

struct EvaluationState;
struct VariableStore;
struct EvalResult;

// How deeply parentheses, unary signs, calls and assignments may nest. Each level is a few
// stack frames; the deepest accepted text stays well within 256 KiB of stack.
inline constexpr int kMaxNesting = 256;

// Each level of nesting enters before it recurses; one more than kMaxNesting levels raises
// "buffer overflow".
void enter_nesting(EvaluationState& state);
void leave_nesting(EvaluationState& state) noexcept;

// comma = additive { "," additive }, the lowest level of the grammar.
Value parse_comma(EvaluationState& state);

// A pass over the usual texts straight from the characters, with no tokens and no abort point:
// numbers, operators, signs, parentheses (nested up to kMaxNesting), the numeric functions, the
// variables already stored and assignments to them, and string calls that
// read_string_call_quickly takes. It decides a text, with the result, the variables and the
// random draws that the full pass would give, or returns false having changed nothing, the
// random generator included; the full pass, which knows every rule, then takes the text from its
// start. A text is left to the full pass where it holds anything else, where it fails after a
// name that would be stored (which the full pass would scan first), and where a string call in it
// fails. A name or number too long for a token fails here, where it stands, as in the full pass.
bool evaluate_quickly(VariableStore& variables, const char* text, EvalResult& result) noexcept;

}  // namespace vorma

// The evaluation frame: one pass over a text, and the one way out of it on an error.
// This is the library's internal interface; clients outside the project use vorma32.h.
#pragma once

#include <csetjmp>
#include <cstddef>

#include "scanner.h"
#include "string_functions.h"
#include "value.h"
#include "variables.h"

namespace vorma {

// The numbers are part of the interface.
enum class ErrorCode : int {
  none = 0,
  unknown_function_name = 1,
  right_parenthesis_expected = 2,
  left_parenthesis_expected = 3,
  function_parenthesis_expected = 4,
  syntax_error = 5,
  int_division_by_zero = 6,
  division_by_zero = 7,
  int_modulo_by_zero = 8,
  modulo_by_zero = 9,
  power_of_non_positive_int = 10,
  power_of_non_positive = 11,
  end_of_input_expected = 12,
  too_many_variables = 13,
  memory_overflow = 14,
  buffer_overflow = 15,
};

// Null for 0, the code's text for 1 to 15, "unknown error" for anything else.
const char* error_text(int code) noexcept;

// Where a failed pass lands. Outside sanitizer builds it is the compiler's own, which saves
// just the frame and stack pointers and the landing address; sanitizers must see every jump,
// so their builds use the C library's.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define VORMA32_LIBRARY_JUMPS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define VORMA32_LIBRARY_JUMPS 1
#endif
#endif
#ifdef VORMA32_LIBRARY_JUMPS
using AbortPoint = std::jmp_buf;
#define VORMA32_SET_ABORT_POINT(point) setjmp(point)
#else
using AbortPoint = void* [5];
#define VORMA32_SET_ABORT_POINT(point) __builtin_setjmp(point)
#endif

// Everything one pass works on, but the random generator, which is the thread's own. There is one
// instance for the process; only the character source, both lookaheads and the nesting depth are
// reset when a pass starts.
struct EvaluationState {
  Scanner scanner;                    // cursor, lookaheads, token text and value
  VariableStore variables;            // lives as long as the process
  StringBuffers strings;              // the string functions' shared result buffer
  int depth = 0;                      // levels of nesting entered in this pass
  ErrorCode error = ErrorCode::none;  // the code raised, by raise_error or raise_error_at
  std::size_t error_offset = 0;       // where in the text it was detected
  AbortPoint abort_point{};           // set by evaluate, the only place errors land
};

// The token in the lookahead, scanning it first when there is none. It lives here, beside
// the complete state, so that the parser's many peeks stay inline.
inline TokenKind peek_token(EvaluationState& state) {
  Scanner& sc = state.scanner;
  if (sc.token_lookahead == TokenKind::none) sc.token_lookahead = next_token(sc, state);
  return sc.token_lookahead;
}

// Abandons the pass in progress, whose error and offset are set, for evaluate to return as a
// failed result. Every frame between the raise and evaluate holds only trivially destructible
// objects, so none is skipped that needed cleaning up.
[[noreturn]] void abort_pass(EvaluationState& state);

// Ends the pass with code, detected at `offset`.
[[noreturn]] inline void raise_error_at(EvaluationState& state, ErrorCode code,
                                        std::size_t offset) {
  state.error = code;
  state.error_offset = offset;
  abort_pass(state);
}

// The same for an error detected at the lookahead token, the usual case. An operator that cannot
// be applied (a division or modulo by zero or by a NaN, "^" of a base not above 0) raises at its
// own offset instead.
[[noreturn]] inline void raise_error(EvaluationState& state, ErrorCode code) {
  raise_error_at(state, code, state.scanner.token_start);
}

// Raises code unless the lookahead is the one-character token c, which stays in the lookahead.
inline void expect(EvaluationState& state, char c, ErrorCode code) {
  if (peek_token(state) != punctuation(c)) raise_error(state, code);
}

// The whole outcome of a pass, for the project's own tools and tests.
struct EvalResult {
  Value value;               // kind integer or real, or failed with the code as payload
  std::size_t error_offset;  // byte offset of the token at which a failure was detected
  ErrorCode error() const noexcept {
    return value.kind == Kind::failed ? static_cast<ErrorCode>(value.integer) : ErrorCode::none;
  }
};

// One complete pass over the text that the scanner's character source delivers.
EvalResult evaluate(EvaluationState& state);

// A pass over text with the process-wide state, serialised with every other caller.
// A null text counts as the empty text. The quick pass is tried first.
EvalResult evaluate_text(const char* text);

// The same through the full pass alone, which must give the same result.
EvalResult evaluate_text_fully(const char* text);

// A copy of the variable store as it stands, for listing the variables.
VariableStore variables_snapshot();

// Starts the process-wide state over as if the library had just been loaded (the names it
// created are released). For tests and tools that need a fresh store. The random generator is
// the thread's own, not the process's, and goes on as it was.
void reset_state();

}  // namespace vorma

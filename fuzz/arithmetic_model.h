// A second evaluator for the texts without variables: numbers, the operators, signs,
// parentheses, the comma and the numeric functions but rand and rnd. It is written for
// plainness, not speed, straight from the language's rules: a recursive descent with one token
// of lookahead that scans a token only when it is asked for one. The fuzzer compares the
// library's result with it wherever it can evaluate a text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace arithmetic_model {

struct Result {
  bool evaluated;  // false where the text holds a name this evaluator does not know
  enum class Kind { failed, integer, real } kind;
  std::int32_t integer;  // the value of an integer, or a failure's code
  double real;
  std::size_t offset;  // where a failure was detected
};

// The text ends at its first NUL or at its end, whichever comes first.
Result evaluate(std::string_view text);

}  // namespace arithmetic_model

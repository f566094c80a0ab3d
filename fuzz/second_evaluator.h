// A second evaluator for the texts that do not call rand or rnd: numbers, the operators, signs,
// parentheses, the comma, assignments, variables, the other numeric functions and the string
// functions. It is written for plainness, not speed, straight from the language's rules: a
// recursive descent with one token of lookahead that scans a token only when it is asked for
// one, and creates a variable when it scans a new name or a string function names one. The
// fuzzer compares the library's result and variables with it wherever it can evaluate a
// text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace second_evaluator {

struct Result {
  bool evaluated;  // false where the text calls rand or rnd, whose draws this one does not keep
  enum class Kind { failed, integer, real } kind;
  std::int32_t integer;  // the value of an integer, or a failure's code
  double real;
  std::size_t offset;  // where a failure was detected
};

struct Variable {
  std::string name;
  bool is_real;
  std::int32_t integer;
  double real;
};
// The variables in the order of their slots, at most eight.
using Store = std::vector<Variable>;

// The text ends at its first NUL or at its end, whichever comes first. The store is changed
// as the text changes it, up to where it fails.
Result evaluate(std::string_view text, Store& store);

}  // namespace second_evaluator

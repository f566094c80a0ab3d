// A second evaluator for every text: numbers, the operators, signs, parentheses, the comma,
// assignments, variables, the numeric functions and the string functions. It is written for
// plainness, not speed, straight from the language's rules: a recursive descent with one token of
// lookahead that scans a token only when it is asked for one, and creates a variable when it scans
// a new name or a string function names one. The fuzzer compares the library's result and variables
// with it wherever it can evaluate a text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace second_evaluator {

struct Result {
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

// The text ends at its first NUL or at its end, whichever comes first. The store and the state
// of the random generator are changed as the text changes them, up to where it fails.
Result evaluate(std::string_view text, Store& store, std::uint32_t& generator);

}  // namespace second_evaluator

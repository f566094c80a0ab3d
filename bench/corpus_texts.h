// Texts of the benchmark corpus as VORMA32 spells them, written once for vorma_bench's corpus
// and pairs and for the Windows timing program, so that a label names the same text in each.
#pragma once

#include <string>

namespace corpus {

// The one long variable name (muparser takes names of up to 100 characters); with a, aae and b it
// takes the four free slots of the store.
inline constexpr const char* kLongName =
    "averageVelocityOfTheProbeMeasuredInKilometresPerSecondDuringTheFinalApproachToTheMoon";

// Creates every variable the corpus uses, once and outside timing, so that each timed call does
// the same work and none of them creates a name.
inline std::string priming_text() {
  return std::string("a=123, aae=0.4*a, b=0.4*a, ") + kLongName + "=2.5";
}

// 1+2+...+last.
inline std::string written_out_sum(int last) {
  std::string s = "1";
  for (int i = 2; i <= last; ++i) {
    s += '+';
    s += std::to_string(i);
  }
  return s;
}

inline constexpr const char* kSinPow = "sin(1.5 * 3.141592653589793) + 2 ^ 3";
inline constexpr const char* kArith = "1+2*3-4/5";
inline constexpr const char* kParens = "((((((1+2)*3)-4)/5)+6)*7)";
inline constexpr const char* kFuncs = "sqrt(2)*sqrt(2) + abs(-5.5) - exp(1)";
inline constexpr const char* kSample0 = "sin(1.5 * pi) + 2 ^ 3";
inline constexpr const char* kSample1 = "a=123, aae=0.4*a, aae+(a+sin(pi))*4^5*ln(exp(56))%11";
inline constexpr const char* kSample2 = "a=123, b=0.4*a, b+(a+sin(pi))*4^5*ln(exp(56))%11";
inline constexpr const char* kScience = "6.02214076e23 * 1.380649e-23 / 1.602176634e-19";
inline constexpr const char* kVars = "a*b + b/a - pi*e + aae*2";
inline constexpr const char* kLogs = "ln(aae) + lg(b)";
inline constexpr const char* kLength = "len(aae) * 2 + ucase(pi)";
inline constexpr const char* kSyntaxError = "1+2*3-4/5+6*7-8/9+*";
inline constexpr const char* kDivisionByZero = "1+2*3-4/5+6*7-8/0+1";
inline constexpr const char* kUnknownFunction = "sqrt(2)*sqrt(2)+aae(2)";
inline constexpr const char* kUnclosed = "((1+2)*(3+4)*(5+6)";
inline constexpr const char* kPowers = "a^2 + b^0.5";

}  // namespace corpus

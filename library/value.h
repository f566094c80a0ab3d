// The one record the evaluator computes with: a 32-bit integer or a double.
#pragma once

#include <cstdint>

namespace vorma {

// The numbers are part of the interface: they are the letters i and d.
enum class Kind : std::int32_t { failed = 0, real = 'd', integer = 'i' };

// Both payloads have their own place, so that a Value travels in one integer and one
// floating-point register and neither is ever packed into the other.
struct Value {
  Kind kind;
  std::int32_t integer;  // kind integer, or the error code of a failed result; else 0
  double real;           // kind real; else 0.0

  static constexpr Value of_integer(std::int32_t i) noexcept { return {Kind::integer, i, 0.0}; }
  static constexpr Value of_real(double d) noexcept { return {Kind::real, 0, d}; }
  static constexpr Value failure(int code) noexcept { return {Kind::failed, code, 0.0}; }
};

// Truncates toward zero through 64 bits and keeps the low 32 (3e9 becomes negative);
// a NaN or a magnitude of 2^63 or more gives 0.
Value to_integer(Value v) noexcept;
Value to_real(Value v) noexcept;

// Brings two operands to a common kind: two integers stay, otherwise the integer side turns real.
void promote(Value& left, Value& right) noexcept;

}  // namespace vorma

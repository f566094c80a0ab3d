// The one record the evaluator computes with: a 32-bit integer or a double.
#pragma once

#include <cstdint>

namespace vorma {

// The numbers are part of the interface: they are the letters i and d.
enum class Kind : std::int32_t { failed = 0, real = 'd', integer = 'i' };

// Trivial to create, so that the parser's temporaries cost nothing until they are filled.
struct Value {
  Kind kind;
  union {
    std::int32_t integer;  // kind integer, or the error code of a failed result
    double real;           // kind real
  };

  static constexpr Value of_integer(std::int32_t i) noexcept {
    Value v;
    v.kind = Kind::integer;
    v.integer = i;
    return v;
  }
  static constexpr Value of_real(double d) noexcept {
    Value v;
    v.kind = Kind::real;
    v.real = d;
    return v;
  }
  static constexpr Value failure(int code) noexcept {
    Value v;
    v.kind = Kind::failed;
    v.integer = code;
    return v;
  }
};

// Truncates toward zero through 64 bits and keeps the low 32 (3e9 becomes negative);
// a NaN or a magnitude of 2^63 or more gives 0.
Value to_integer(Value v) noexcept;
Value to_real(Value v) noexcept;

// Brings two operands to a common kind: two integers stay, otherwise the integer side turns real.
void promote(Value& left, Value& right) noexcept;

}  // namespace vorma

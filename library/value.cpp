/*
 * Converts a Value between its integer and real kinds and brings operand pairs to one kind; a
 * failed Value passes through unchanged.
 */
#include "value.h"

#include <cmath>

namespace vorma {

Value to_integer(Value v) noexcept {
  if (v.kind != Kind::real) return v;
  constexpr double two_to_63 = 9223372036854775808.0;
  if (!(std::fabs(v.real) < two_to_63)) return Value::of_integer(0);  // NaN fails the test too
  // 3e9 fits in 64 bits, and its low 32 bits, read as signed, are -1294967296.
  const auto wide = static_cast<std::uint64_t>(static_cast<std::int64_t>(v.real));
  return Value::of_integer(static_cast<std::int32_t>(static_cast<std::uint32_t>(wide)));
}

Value to_real(Value v) noexcept {
  if (v.kind != Kind::integer) return v;
  return Value::of_real(static_cast<double>(v.integer));
}

void promote(Value& left, Value& right) noexcept {
  if (left.kind == Kind::integer && right.kind == Kind::integer) return;
  if (left.kind == Kind::real) {
    right = to_real(right);
  } else {
    left = to_real(left);
  }
}

}  // namespace vorma

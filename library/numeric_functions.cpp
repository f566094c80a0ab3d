#include "numeric_functions.h"

#include <array>
#include <cmath>
#include <limits>

#include "scanner.h"

namespace vorma {
namespace {

// The generator's draws are 0 to this; rand and rnd scale by it.
constexpr std::uint32_t kLargestDraw = 32767;

enum class ArgConversion : std::uint8_t { none, real };

struct NumericFunctionRow {
  std::string_view name;
  ArgConversion conversion;
  Value (*handler)(Value);
};

Value real_result(double x) noexcept { return Value::of_real(x); }

Value integer_part(Value v) noexcept { return to_integer(v); }
Value as_real(Value v) noexcept { return to_real(v); }
Value sine(Value v) noexcept { return real_result(std::sin(v.real)); }
Value cosine(Value v) noexcept { return real_result(std::cos(v.real)); }
Value tangent(Value v) noexcept { return real_result(std::tan(v.real)); }
// The tangent of a zero is that zero, whose reciprocal is the infinity of its sign; it is
// given as such rather than by dividing by zero.
Value cotangent(Value v) noexcept {
  const double t = std::tan(v.real);
  return real_result(t == 0.0 ? std::copysign(std::numeric_limits<double>::infinity(), t)
                              : 1.0 / t);
}
Value natural_log(Value v) noexcept { return real_result(std::log(v.real)); }
Value decimal_log(Value v) noexcept { return real_result(std::log10(v.real)); }
Value arc_sine(Value v) noexcept { return real_result(std::asin(v.real)); }
Value arc_cosine(Value v) noexcept { return real_result(std::acos(v.real)); }
Value arc_tangent(Value v) noexcept { return real_result(std::atan(v.real)); }
Value square_root(Value v) noexcept { return real_result(std::sqrt(v.real)); }
Value exponential(Value v) noexcept { return real_result(std::exp(v.real)); }
// By its formula: 0.0 for 0, a NaN for a negative argument.
Value cube_root(Value v) noexcept { return real_result(std::exp(std::log(v.real) / 3.0)); }
Value random_scaled(Value v) noexcept {
  return real_result(static_cast<double>(next_random()) * v.real / kLargestDraw);
}

// Keeps the kind. The smallest integer negates to itself; -0.0 does not compare below 0.0
// and stays -0.0, while a NaN, which compares unordered, has its sign flipped.
Value absolute(Value v) noexcept {
  if (v.kind == Kind::integer) {
    if (v.integer < 0)
      v.integer = static_cast<std::int32_t>(0u - static_cast<std::uint32_t>(v.integer));
    return v;
  }
  if (!(v.real >= 0.0)) v.real = -v.real;
  return v;
}

// The token value of a numeric-function name is its row in this table.
constexpr std::array<NumericFunctionRow, 20> kNumericFunctions{{
    {"int", ArgConversion::none, integer_part},   {"double", ArgConversion::none, as_real},
    {"sin", ArgConversion::real, sine},           {"cos", ArgConversion::real, cosine},
    {"tan", ArgConversion::real, tangent},        {"ctg", ArgConversion::real, cotangent},
    {"ln", ArgConversion::real, natural_log},     {"lg", ArgConversion::real, decimal_log},
    {"log10", ArgConversion::real, decimal_log},  {"asin", ArgConversion::real, arc_sine},
    {"acos", ArgConversion::real, arc_cosine},    {"atg", ArgConversion::real, arc_tangent},
    {"atn", ArgConversion::real, arc_tangent},    {"sqrt", ArgConversion::real, square_root},
    {"exp", ArgConversion::real, exponential},    {"abs", ArgConversion::none, absolute},
    {"sqrt3", ArgConversion::real, cube_root},    {"fix", ArgConversion::none, integer_part},
    {"rand", ArgConversion::real, random_scaled}, {"rnd", ArgConversion::real, random_scaled},
}};

// rand and rnd, which draw from the random generator, are the table's last rows, from this
// one on; a row is told by its index alone.
constexpr std::size_t kFirstRandomRow = [] {
  std::size_t first = kNumericFunctions.size();
  while (first > 0 && kNumericFunctions[first - 1].handler == random_scaled) --first;
  return first;
}();
static_assert(
    [] {
      for (std::size_t row = 0; row < kFirstRandomRow; ++row) {
        if (kNumericFunctions[row].handler == random_scaled) return false;
      }
      return true;
    }(),
    "the functions that draw from the generator are the table's last rows");

thread_local std::uint32_t generator = 1;

}  // namespace

int find_numeric_function(std::string_view name, std::uint64_t head) noexcept {
  static constexpr NameIndex index = make_name_index(kNumericFunctions);
  return lookup_name(index, head, name.size());
}

bool draws_random(int row) noexcept { return static_cast<std::size_t>(row) >= kFirstRandomRow; }

Value apply_numeric_function(int row, Value argument) noexcept {
  const NumericFunctionRow& f = kNumericFunctions[static_cast<std::size_t>(row)];
  if (f.conversion == ArgConversion::real) argument = to_real(argument);
  return f.handler(argument);
}

std::int32_t next_random() noexcept {
  generator = generator * 214013u + 2531011u;
  return static_cast<std::int32_t>((generator >> 16) & kLargestDraw);
}

std::uint32_t random_state() noexcept { return generator; }

void set_random_state(std::uint32_t state) noexcept { generator = state; }

}  // namespace vorma

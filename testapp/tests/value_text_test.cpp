/*
 * Compares value_text with the exact text expected for ordinary, rounded, very large, very small
 * and non-finite doubles.
 */
#include <gtest/gtest.h>

#include <limits>

#include "value_text.h"

namespace {

// The sum 0.1 + 0.2 is stored as 0.30000000000000004, and rounding to 15 digits leaves 0.3. A
// 16-digit integer no longer fits and takes an exponent.
TEST(ValueText, FifteenSignificantDigitsWithoutTrailingZeros) {
  const struct {
    double value;
    const char* text;
  } rows[] = {
      {7.0, "7"},
      {51.2, "51.2"},
      {0.0, "0"},
      {-2.5, "-2.5"},
      {1.0 / 3, "0.333333333333333"},
      {0.1 + 0.2, "0.3"},
      {2147483648.0, "2147483648"},
      {123456789012345.0, "123456789012345"},
      {1234567890123456.0, "1.23456789012346e+15"},
      {1e-7, "1e-07"},
      {-std::numeric_limits<double>::infinity(), "-inf"},
      {std::numeric_limits<double>::quiet_NaN(), "nan"},
      {-std::numeric_limits<double>::quiet_NaN(), "nan"},  // as sqrt(-1) gives it
  };
  for (const auto& row : rows) EXPECT_EQ(vormapp::value_text(row.value), row.text) << row.text;
}

}  // namespace

// Texts of ten megabytes: long sums, long runs of blanks, of signs, of parentheses and of
// names. Each must finish with the right value or code, and with an error offset that points
// into the text however far in the error is.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <ostream>
#include <string>
#include <string_view>

#include "exports.h"
#include "parser.h"

namespace {

using vorma::ErrorCode;
using vorma::Kind;

constexpr std::size_t kSize = std::size_t{10} << 20;

// unit repeated while the text stays within `bytes` bytes (kSize unless told).
std::string run_of(std::string_view unit, std::size_t bytes = kSize) {
  std::string s;
  s.reserve(bytes);
  while (s.size() + unit.size() <= bytes) s += unit;
  return s;
}

// Pieces put end to end (appending, which spares g++ 12 a false -Wrestrict on "x" + string).
std::string join(std::initializer_list<std::string_view> pieces) {
  std::string s;
  for (const std::string_view piece : pieces) s += piece;
  return s;
}

std::size_t count_of(std::string_view unit) { return kSize / unit.size(); }

// 3 to the power n, wrapped to 32 bits as the integer "*" wraps.
double wrapped_power_of_three(std::size_t n) {
  std::uint32_t p = 1;
  for (std::size_t i = 0; i < n; ++i) p *= 3u;
  return static_cast<double>(static_cast<std::int32_t>(p));
}

// prefix, then unit repeated, then suffix; with a second unit, each run fills half the size.
struct Large {
  const char* what;
  const char* prefix;
  const char* unit;
  const char* suffix;
  Kind kind;
  double expected;  // the value, or the code when kind is failed
  // For failures, where the error is detected: a byte offset, or counted from the end when
  // negative (-1 is the end of input, -2 the last byte).
  std::ptrdiff_t offset = 0;
  const char* second_unit = nullptr;
  const char* second_suffix = "";

  std::string text() const {
    if (second_unit == nullptr) return join({prefix, run_of(unit), suffix});
    return join(
        {prefix, run_of(unit, kSize / 2), suffix, run_of(second_unit, kSize / 2), second_suffix});
  }
};

// factor times (the number of units in a full run + plus): the value of a sum of equal terms.
double times(double factor, const char* unit, std::size_t plus = 0) {
  return factor * static_cast<double>(count_of(unit) + plus);
}

constexpr int kDeep = vorma::kMaxNesting;  // nesting errors point at the first level too many

const Large kLarge[] = {
    {"sum of ones", "", "1+", "1", Kind::integer, times(1, "1+", 1)},
    {"sum of halves", "", "0.5+", "0", Kind::real, times(0.5, "0.5+")},
    {"alternating signs", "7", "-1+1", "", Kind::integer, 7},
    {"wrapping product", "1", "*3", "", Kind::integer, wrapped_power_of_three(count_of("*3"))},
    {"long comma chain", "", "1,", "2.5", Kind::real, 2.5},
    {"calls side by side", "", "abs(-2)+", "0", Kind::integer, times(2, "abs(-2)+")},
    {"string calls side by side", "", "len(abc)+", "0", Kind::integer, times(3, "len(abc)+")},
    {"blanks before", "", " \t\n", "7", Kind::integer, 7},
    {"blanks between", "1", " ", "+", Kind::integer, 3, 0, "\n", "2"},
    {"blanks only", "", " ", "", Kind::failed, 5, -1},
    {"carriage returns", "1", "\r", "", Kind::failed, 12, 1},
    {"one unary sign each", "1", "--1", "", Kind::integer, times(1, "--1", 1)},
    {"nested unary minus", "", "-", "1", Kind::failed, 15, kDeep},
    {"nested unary signs", "", "+-", "1", Kind::failed, 15, kDeep},
    {"open parentheses", "", "(", "", Kind::failed, 15, kDeep},
    {"balanced parentheses", "", "(", "1", Kind::failed, 15, kDeep, ")"},
    {"parentheses side by side", "", "(1)+", "0", Kind::integer, times(1, "(1)+")},
    {"closing parentheses", "1", ")", "", Kind::failed, 12, 1},
    {"empty parentheses", "", "()", "", Kind::failed, 5, 1},
    {"nested calls", "", "sin(", "", Kind::failed, 15, 4 * kDeep + 3},
    {"nested string calls", "", "cat(a,", "", Kind::failed, 15, 6 * kDeep},
    {"chained assignments", "", "x=", "", Kind::failed, 15, 2 * kDeep + 1},
    {"one long name", "", "n", "", Kind::failed, 15, 0},
    {"one long number", "", "9", "", Kind::failed, 15, 0},
    {"one name many times", "x=2, ", "x+", "x", Kind::integer, times(2, "x+", 1)},
    {"names and numbers apart", "", "ab 12 ", "", Kind::failed, 12, 3},
    {"bytes above 127", "", "\xff\x80", "", Kind::failed, 5, 0},
    {"error at the very end", "", "1+", "1 2", Kind::failed, 12, -2},
    {"division by zero at the end", "", "2*", "1/0", Kind::failed, 6, -3},  // at the "/"
};

// Names the case in test names and messages instead of dumping its bytes.
void PrintTo(const Large& c, std::ostream* os) { *os << c.what; }

class LargeText : public testing::TestWithParam<Large> {};

TEST_P(LargeText, FinishesWithTheRightValueOrCode) {
  const Large& c = GetParam();
  const std::string text = c.text();
  ASSERT_GE(text.size(), kSize - 8);
  vorma::reset_state();
  const vorma::EvalResult r = vorma::evaluate_text(text.c_str());
  ASSERT_EQ(static_cast<int>(r.value.kind), static_cast<int>(c.kind));
  switch (r.value.kind) {
    case Kind::integer: EXPECT_EQ(r.value.integer, c.expected); break;
    case Kind::real: EXPECT_EQ(r.value.real, c.expected); break;
    case Kind::failed: {
      EXPECT_EQ(r.value.integer, static_cast<int>(c.expected));
      const std::ptrdiff_t size = static_cast<std::ptrdiff_t>(text.size());
      EXPECT_EQ(static_cast<std::ptrdiff_t>(r.error_offset),
                c.offset < 0 ? size + 1 + c.offset : c.offset);
      break;
    }
  }
}

TEST(LargeText, ManyNamesFailAtTheFirstOneTooMany) {
  std::string text;
  for (int i = 0; text.size() < kSize; ++i) text.append("v").append(std::to_string(i)).append("+");
  text.append("0");
  vorma::reset_state();
  const vorma::EvalResult r = vorma::evaluate_text(text.c_str());
  EXPECT_EQ(r.error(), ErrorCode::too_many_variables);
  EXPECT_EQ(r.error_offset, 12u);  // v0 to v3 fit; v4 starts at 12
}

INSTANTIATE_TEST_SUITE_P(TenMegabytes, LargeText, testing::ValuesIn(kLarge),
                         [](const testing::TestParamInfo<Large>& row) {
                           std::string name = row.param.what;
                           for (char& ch : name) {
                             if (ch == ' ') ch = '_';
                           }
                           return name;
                         });

}  // namespace

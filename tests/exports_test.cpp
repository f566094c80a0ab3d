// The four exports as a client sees them: value or 0.0, verdict 0 or -1.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cmath>

#include "vorma32.h"

namespace {

TEST(Exports, MapEveryOutcomeToValueOrZeroAndVerdict) {
  const struct {
    const char* text;
    double value;
    int16_t verdict;
  } rows[] = {
      {"0", 0.0, 0},
      {"", 0.0, -1},
      {"   ", 0.0, -1},
      {"1/0", 0.0, -1},
      {"100/3", 33.0, 0},
      {"100.0/3", 100.0 / 3, 0},
      {"2^30*2", -2147483648.0, 0},
      {"2^24+1", 16777217.0, 0},  // integers come back exactly, beyond a float's 24 bits too
      {"2^30+1", 1073741825.0, 0},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(Expres(row.text), row.value) << row.text;
    EXPECT_EQ(ExpresA(row.text), row.value) << row.text;
    EXPECT_EQ(Chkexpr(row.text), row.verdict) << row.text;
    EXPECT_EQ(ChkexprA(row.text), row.verdict) << row.text;
  }
  EXPECT_TRUE(std::isnan(Expres("sqrt(-1)")));
  EXPECT_EQ(Chkexpr("sqrt(-1)"), 0);
  // abs turns over the sign of every real that is not at least 0, a NaN's too.
  EXPECT_NE(std::signbit(Expres("abs(sqrt(-1))")), std::signbit(Expres("sqrt(-1)")));
}

TEST(Exports, NullTextIsTheEmptyText) {
  EXPECT_EQ(Expres(nullptr), 0.0);
  EXPECT_EQ(Chkexpr(nullptr), -1);
  EXPECT_EQ(ChkexprA(nullptr), -1);
}

TEST(Exports, SampleTextsAndStateThatCarriesOver) {
  EXPECT_NEAR(ExpresA("sin(1.5 * pi) + 2 ^ 3"), 7.0, 1e-12);
  EXPECT_NEAR(ExpresA("a=123, aae=0.4*a, aae+(a+sin(pi))*4^5*ln(exp(56))%11"), 51.2, 1e-9);
  EXPECT_NEAR(ExpresA("a=123, b=0.4*a, b+(a+sin(pi))*4^5*ln(exp(56))%11"), 51.2, 1e-9);
  EXPECT_EQ(Expres("q=5"), 5.0);  // the fourth new name: a, aae, b, q
  EXPECT_EQ(Expres("q*2"), 10.0);
  EXPECT_EQ(Chkexpr("q=7, 1/0"), -1);
  EXPECT_EQ(Expres("q"), 7.0);
  EXPECT_EQ(Chkexpr("r"), -1);   // too many variables
  EXPECT_EQ(Chkexpr("q=1"), 0);  // Chkexpr evaluates in full: the assignment takes effect
  EXPECT_EQ(Expres("q"), 1.0);
  // Each of the four evaluates its text once.
  EXPECT_EQ(Expres("q=q+1"), 2.0);
  EXPECT_EQ(ExpresA("q=q+1"), 3.0);
  EXPECT_EQ(Chkexpr("q=q+1"), 0);
  EXPECT_EQ(ChkexprA("q=q+1"), 0);
  EXPECT_EQ(Expres("q"), 5.0);
}

TEST(Exports, ResolveByNameAtRunTime) {
  void* library = dlopen(VORMA32_LIBRARY_FILE, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(library, nullptr) << dlerror();
  using Evaluate = double (*)(const char*);
  using Check = int16_t (*)(const char*);
  auto expres = reinterpret_cast<Evaluate>(dlsym(library, "ExpresA"));
  auto chkexpr = reinterpret_cast<Check>(dlsym(library, "ChkexprA"));
  ASSERT_NE(expres, nullptr);
  ASSERT_NE(chkexpr, nullptr);
  EXPECT_EQ(expres("2^3^2"), 64.0);
  EXPECT_EQ(chkexpr("1 2"), -1);
  EXPECT_EQ(dlsym(library, "evaluate_text"), nullptr);
  dlclose(library);
}

}  // namespace

// The language through the internal interface, which reports kinds, codes and offsets.
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include "cases.h"
#include "exports.h"
#include "parser.h"
#include "table_runner.h"

namespace {

using vorma::ErrorCode;
using vorma::Kind;

class CaseTables : public testing::TestWithParam<cases::Table> {};

TEST_P(CaseTables, EachRowGivesItsKindAndValueOrCode) { cases::expect_table(GetParam()); }

INSTANTIATE_TEST_SUITE_P(Language, CaseTables, testing::ValuesIn(cases::kTables),
                         [](const testing::TestParamInfo<cases::Table>& row) {
                           return std::string(row.param.name);
                         });

vorma::EvalResult fresh(const char* text) {
  vorma::reset_state();
  return vorma::evaluate_text(text);
}

TEST(ErrorText, GivesEachCodesTextAndUnknownOtherwise) {
  const char* const texts[] = {
      nullptr,
      "unknown function name",
      "right parenthesis expected",
      "left parenthesis after func name expected",
      "right parenthesis after func name expected",
      "syntax error",
      "int division by zero",
      "division by zero",
      "int modulo by zero",
      "modulo by zero",
      "power of non positive int number",
      "power of non positive number",
      "end of input expected",
      "too many variables",
      "memory overflow",
      "buffer overflow",
  };
  EXPECT_EQ(vorma::error_text(0), nullptr);
  for (int code = 1; code <= 15; ++code) EXPECT_STREQ(vorma::error_text(code), texts[code]) << code;
  EXPECT_STREQ(vorma::error_text(16), "unknown error");
  EXPECT_STREQ(vorma::error_text(-1), "unknown error");
}

TEST(ErrorOffset, PointsAtTheTokenWhereTheErrorWasDetected) {
  const struct {
    const char* text;
    ErrorCode code;
    std::size_t offset;
  } rows[] = {
      {"1 2", ErrorCode::end_of_input_expected, 2},
      {"(1", ErrorCode::right_parenthesis_expected, 2},
      {"1+*3", ErrorCode::syntax_error, 2},
      {"  sin 1", ErrorCode::left_parenthesis_expected, 6},
      {"abc(1)", ErrorCode::unknown_function_name, 3},
      {"1/0 + 2", ErrorCode::int_division_by_zero, 1},  // arithmetic errors point at the operator
      {"2^30 + (1%0)", ErrorCode::int_modulo_by_zero, 9},
      {"1 + (0.0-1)^0.5", ErrorCode::power_of_non_positive, 11},
      {"string(z, 2.0)", ErrorCode::function_parenthesis_expected, 13},  // after the count
  };
  for (const auto& row : rows) {
    const vorma::EvalResult r = fresh(row.text);
    EXPECT_EQ(r.error(), row.code) << row.text;
    EXPECT_EQ(r.error_offset, row.offset) << row.text;
  }
}

TEST(Store, FifthNewNameFailsAndLeavesTheStoreUnchanged) {
  vorma::reset_state();
  for (const char* name : {"n1", "n2", "n3", "n4"}) {
    EXPECT_EQ(vorma::evaluate_text(name).value.kind, Kind::integer) << name;
  }
  EXPECT_EQ(vorma::evaluate_text("n5").error(), ErrorCode::too_many_variables);
  const vorma::VariableStore store = vorma::variables_snapshot();
  EXPECT_STREQ(store.slots[7].name, "n4");
  EXPECT_EQ(store.slots[8].name, nullptr);
  EXPECT_EQ(vorma::evaluate_text("n1=2, n4=n1*3").value.integer, 6);
  // A name too long for a token, after an operand, is 15 even on a full store.
  EXPECT_EQ(vorma::evaluate_text(std::string("1 ").append(128, 'k').c_str()).error(),
            ErrorCode::buffer_overflow);
}

TEST(Store, NamesAreCaseSensitiveAndUpTo127Characters) {
  vorma::reset_state();
  const std::string longest(127, 'k');
  EXPECT_EQ(vorma::evaluate_text((longest + "=4").c_str()).value.integer, 4);
  EXPECT_EQ(vorma::evaluate_text((longest + "+K").c_str()).value.integer, 4);
  // The same length, one letter in upper case: another name, new, so 0.
  EXPECT_EQ(vorma::evaluate_text((std::string(126, 'k') + "K").c_str()).value.integer, 0);
  EXPECT_EQ(vorma::evaluate_text((longest + "k").c_str()).error(), ErrorCode::buffer_overflow);
}

// A long stored name is recognised by comparing the text with it; whatever the text spells
// otherwise (a name it begins, a name that begins it, one character changed, a digit after it)
// is read as the name it is.
TEST(Store, LongNamesAreTheirOwnSpellingsOnly) {
  vorma::reset_state();
  const std::string name = "averageVelocityOfTheProbeMeasuredInKilometres";
  std::string changed = name;
  changed.back() = 'S';
  ASSERT_EQ(vorma::evaluate_text((name + " = 7").c_str()).value.integer, 7);
  const struct {
    std::string text;
    bool decided;
    ErrorCode code;  // none where the text gives an integer
    std::int32_t value;
  } rows[] = {
      {name + "*2", true, ErrorCode::none, 14},
      {"1+" + name, true, ErrorCode::none, 8},
      {name + "(1)", true, ErrorCode::unknown_function_name, 0},
      {"abs(" + name + ") + len(" + name + ")", true, ErrorCode::none, 52},
      {"len(rtrim(pi, 1+0)) * 0 + " + name, false, ErrorCode::none, 7},  // in the full pass
      // Each of these is a new name, until the store is full.
      {name + "9 + " + name, false, ErrorCode::none, 7},
      {name + "s", false, ErrorCode::none, 0},
      {name.substr(0, name.size() - 1), false, ErrorCode::none, 0},
      {changed + "+1", true, ErrorCode::too_many_variables, 0},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.text);
    const cases::BothWays both = cases::evaluate_both_ways(row.text.c_str());
    EXPECT_EQ(both.decided, row.decided);
    EXPECT_EQ(both.full.error(), row.code);
    if (row.code == ErrorCode::none) {
      EXPECT_EQ(both.full.value.kind, Kind::integer);
      EXPECT_EQ(both.full.value.integer, row.value);
    }
  }
}

// A string function can store a name that no text spells as one name: here one with a "." after
// its first forty characters. The text that shows those characters is read as the name before
// the "." and a number after it.
TEST(Store, ANameWithOtherCharactersIsNeverReadFromATextAsOneName) {
  vorma::reset_state();
  const std::string name = "averageVelocityOfTheProbeMeasuredInKilom";
  ASSERT_EQ(vorma::evaluate_text(("cat(" + name + ", 1.5)").c_str()).value.integer, 0);
  const cases::BothWays both = cases::evaluate_both_ways((name + "1.5").c_str());
  EXPECT_EQ(both.full.error(), ErrorCode::end_of_input_expected);
  EXPECT_EQ(both.full.error_offset, name.size() + 1);
  EXPECT_EQ(vorma::evaluate_text(("cat(" + name + ", 1.5) + 1").c_str()).value.integer, 1);
}

// cat(s, in) stores a variable named "sin". A text still reads that name as the function, also
// as the first argument of a call, where a variable is read ahead of the call.
TEST(Store, AVariableWithAFunctionsNameIsNeverReadFromAText) {
  vorma::reset_state();
  ASSERT_EQ(vorma::evaluate_text("cat(s, in)").value.kind, Kind::integer);
  for (const char* text : {"sqrt(sin)", "sqrt(sin+1)"}) {
    SCOPED_TRACE(text);
    const vorma::EvalResult r = vorma::evaluate_text(text);
    EXPECT_EQ(r.error(), ErrorCode::left_parenthesis_expected);
    EXPECT_EQ(r.error_offset, 8u);
    EXPECT_EQ(cases::evaluate_both_ways(text).full.error(), ErrorCode::left_parenthesis_expected);
  }
  EXPECT_EQ(vorma::evaluate_text("abs(cat(s, in) + 2)").value.integer, 2);
  EXPECT_EQ(vorma::evaluate_text("x = -3, abs(x)").value.integer, 3);  // and other variables are
  vorma::reset_state();
  ASSERT_EQ(vorma::evaluate_text("cat(l, en)").value.kind, Kind::integer);  // stores "len"
  EXPECT_EQ(vorma::evaluate_text("sqrt(len)").error(), ErrorCode::left_parenthesis_expected);
}

TEST(Numbers, LongestLiteralIsAcceptedOnlyAtTheEnd) {
  const std::string digits(127, '1');
  const std::string zeros = std::string(126, '0') + "7";
  EXPECT_EQ(fresh(zeros.c_str()).value.integer, 7);
  EXPECT_EQ(fresh(digits.c_str()).value.kind, Kind::real);
  EXPECT_EQ(fresh((digits + " ").c_str()).error(), ErrorCode::buffer_overflow);
  // A number of 128 characters after an operand, and one of 127 before the ")" of a call.
  for (const std::string& text : {std::string("1 ").append(digits).append("1"),
                                  std::string("len(").append(digits).append(")"),
                                  std::string("len(string(e, ").append(zeros).append("))")})
    EXPECT_EQ(fresh(text.c_str()).error(), ErrorCode::buffer_overflow) << text;
  EXPECT_EQ(fresh((digits.substr(1) + "+1").c_str()).value.kind, Kind::real);
  const std::string zeros123 = std::string("1").append(123, '0');
  EXPECT_EQ(fresh((zeros123 + "e-5").c_str()).value.real, 1e118);  // 127 characters
  EXPECT_EQ(fresh((zeros123 + "0e-5").c_str()).error(), ErrorCode::buffer_overflow);
  EXPECT_EQ(fresh((zeros123 + "00e").c_str()).value.real, 1e125);
  EXPECT_EQ(fresh((zeros123 + "00e-").c_str()).error(), ErrorCode::buffer_overflow);  // the sign
}

// The case functions change letters only: the "." and "-" of a number's spelling stay.
TEST(StringFunctions, CaseChangesLettersOnly) {
  vorma::reset_state();
  ASSERT_EQ(vorma::evaluate_text("ucase(1.5e-3)").value.kind, Kind::integer);
  EXPECT_STREQ(vorma::variables_snapshot().slots[4].name, "1.5E-3");
}

TEST(Random, FirstValueOfAThreadIs41AndEachThreadHasItsOwnSequence) {
  double firsts[2] = {};
  for (double& first : firsts) {
    std::thread([&first] { first = vorma::evaluate_text("rand(32767)").value.real; }).join();
  }
  EXPECT_EQ(firsts[0], 41.0);
  EXPECT_EQ(firsts[1], 41.0);
  std::thread([] {
    const double expected[] = {41, 18467, 6334, 26500};  // the generator's first outputs
    for (double x : expected) EXPECT_EQ(vorma::evaluate_text("rnd(32767)").value.real, x);
    EXPECT_EQ(vorma::evaluate_text("rand(0)").value.real, 0.0);
  }).join();
  // draw * x / 32767.0, in that order: 41 * (9 / 32767.0) is one bit lower.
  std::thread([] {
    EXPECT_EQ(vorma::evaluate_text("rand(9)").value.real, 41.0 * 9 / 32767);
  }).join();
}

// The quick pass takes the usual texts, failing ones included, and leaves to the full pass
// every text that needs a rule it does not know. Whatever it decides, the full pass agrees.
TEST(QuickPass, DecidesTheUsualTextsAndLeavesTheRest) {
  const struct {
    const char* text;
    bool decided;
  } rows[] = {
      {"1+2*3-4/5", true},
      {" sin(1.5 * pi) + 2 ^ 3 ", true},
      {"b = a*0.4, b*b + a/b", true},
      {"-(-3)^2, +-+2", true},
      {"2 * a = 3 + 4, a", true},
      {"1.5e3 + .5 + 1e", true},
      {"1/0 + 2", true},
      {"(1 + 2", true},
      {"sqrt(2", true},
      {"sin 1", true},  // after the number, which the full pass reads first
      {"sin +", true},
      {"a(1)", true},
      {"1 + * 2", true},
      {"0^2 + 1", true},
      {"a = 5, 1/0", true},  // the assignment stays
      {"fresh + 1", false},  // a new name
      // A call of one number or variable, and one whose first operand an operator follows.
      {"sqrt(4) + -ln( a ) * int(2.5) - sin(b * 2 + 1)", true},
      {"sqrt(a = 5) + sqrt(a(2))", true},
      {"sqrt(2 a)", true},
      {"sqrt(a b) + exp(1e3)", true},
      {"len(pi) + lcase(PI) * string(e, 1)", true},
      {"len(cat(ucase(a), rtrim(1.25, 3)))", true},
      {"len(+)", false},               // the spelling of whatever was scanned last
      {"len(rtrim(pi, 1+0))", false},  // a count that is no literal
      // Draws from the generator, which the full pass makes alike, or takes back where it
      // leaves the text.
      {"rand(5) * rnd(a) - sin(rnd(2 + 1))", true},
      {"rnd(5) + len(rtrim(pi, 1+0))", false},
      {"1 2", true},
      {"(a b", true},
      {"1/0 zz", false},  // the full pass creates 'zz' before it fails
      {"a b", true},
      {"---1", true},
      {"- - - -+1", true},
  };
  vorma::reset_state();
  ASSERT_EQ(vorma::evaluate_text("a = 2, b = 3").value.integer, 3);
  for (const auto& row : rows) {
    SCOPED_TRACE(row.text);
    EXPECT_EQ(cases::evaluate_both_ways(row.text).decided, row.decided);
  }
  EXPECT_EQ(vorma::evaluate_text("a").value.integer, 5);
  // Nesting is counted as the full pass counts it, each sign a level, up to the bound and one
  // opener past it: "-(" is two levels, "a=" one that needs no ")", and "sin(1+" a call whose
  // first operand is read ahead of it.
  for (const auto& [opener, closer, levels] : {std::tuple{"(", ")", 1},
                                               {"-(", ")", 2},
                                               {"sin(", ")", 1},
                                               {"sin(1+", ")", 1},
                                               {"a=", "", 1},
                                               {"-", "", 1}}) {
    for (const int extra : {-1, 0, 1}) {
      const int count = (vorma::kMaxNesting + extra * levels) / levels;
      std::string text;
      for (int i = 0; i < count; ++i) text += opener;
      text += "1";
      for (int i = 0; i < count; ++i) text += closer;
      SCOPED_TRACE(testing::Message() << count << " times " << opener);
      const cases::BothWays both = cases::evaluate_both_ways(text.c_str());
      EXPECT_TRUE(both.decided);
      EXPECT_EQ(both.full.error() == ErrorCode::buffer_overflow,
                count * levels > vorma::kMaxNesting);
    }
  }
  // Levels are left when their operand ends: three hundred signed groups and operands in a row nest
  // no deeper than one.
  std::string in_a_row;
  for (int i = 0; i < 300; ++i) in_a_row += "-(-1) + -1 + ";
  in_a_row += "0";
  const cases::BothWays row_of_groups = cases::evaluate_both_ways(in_a_row.c_str());
  EXPECT_TRUE(row_of_groups.decided);
  EXPECT_EQ(row_of_groups.full.value.integer, 0);
  // A text left to the full pass after an assignment is assigned once, by the full pass.
  ASSERT_EQ(vorma::evaluate_text("a = 1").value.integer, 1);
  EXPECT_EQ(vorma::evaluate_text("a = a + 1, len(a)").value.integer, 1);
  EXPECT_EQ(vorma::evaluate_text("a").value.integer, 2);
  // The rows above have filled the store ('fresh' and 'zz' took the last slots), and on a
  // full store a new name fails where it stands.
  ASSERT_TRUE(vorma::store_is_full(vorma::variables_snapshot()));
  const cases::BothWays other = cases::evaluate_both_ways("1 + (2 * other)");
  EXPECT_TRUE(other.decided);
  EXPECT_EQ(other.full.error(), ErrorCode::too_many_variables);
  EXPECT_EQ(other.full.error_offset, 9u);
}

// A predefined variable that the quick pass sets, here twice, in a text it then leaves to the
// full pass (for its new name) is given back as it was, so x reads the old pi.
TEST(QuickPass, GivesBackAPredefinedVariableItSetInATextItLeaves) {
  vorma::reset_state();
  ASSERT_EQ(vorma::evaluate_text("x = 1").value.integer, 1);
  EXPECT_EQ(vorma::evaluate_text("x = pi, pi = 2, pi = 4, fresh").value.real, 0.0);
  EXPECT_EQ(vorma::evaluate_text("x").value.real, cases::kPi);
  EXPECT_EQ(vorma::evaluate_text("pi").value.integer, 4);
}

// A real remainder is fmod's double, bit for bit, however far apart the operands' sizes are:
// equal exponents, a few bits apart, far apart, a divisor whose lowest bit is subnormal, and
// either sign.
TEST(RealModulo, GivesFmodsDoubleBitForBit) {
  const char* const dividends[] = {"0.5",  "7.5",    "7053361.2", "123456.789", "3.0",
                                   "1e15", "9.5e15", "1e300",     "2.5e-300",   "0.0"};
  const char* const divisors[] = {"2",   "11",    "0.1",    "1e-5",      "3.3",
                                  "7.5", "1e200", "1e-300", "7053361.2", "0.30000000000000004"};
  for (const char* x : dividends) {
    for (const char* y : divisors) {
      for (const char* sign : {"", "-"}) {
        const std::string text = std::string(sign) + x + " % " + sign + y;
        SCOPED_TRACE(text);
        const std::string_view xs(x), ys(y);
        double l = 0.0, r = 0.0;
        std::from_chars(xs.data(), xs.data() + xs.size(), l);
        std::from_chars(ys.data(), ys.data() + ys.size(), r);
        if (*sign == '-') {  // '-x % -y' is (-x) % (-y)
          l = -l;
          r = -r;
        }
        const vorma::Value v = cases::evaluate_both_ways(text.c_str()).full.value;
        ASSERT_EQ(v.kind, vorma::Kind::real);
        EXPECT_TRUE(cases::same_bits(v, vorma::Value::of_real(std::fmod(l, r))));
      }
    }
  }
}

// An integer power beyond 2e9 is the real that pow gives, bit for bit: multiplied out below
// 2^53, where pow gives the exact power too, and pow's own beyond, where the product would
// round otherwise (1569^5 is 9508559269938849, which glibc's pow rounds up).
TEST(IntegerPower, GivesPowsDoubleBitForBitBeyondTheIntegers) {
  // Integer literals above 180 are reals, so larger integers are written in base 180.
  const auto integer_text = [](auto& self, std::int64_t n) -> std::string {
    if (n <= 180) return std::to_string(n);
    std::string text("(");
    text += self(self, n / 180);
    text += "*180+";
    text += std::to_string(n % 180);
    text += ')';
    return text;
  };
  const std::pair<std::int64_t, std::int64_t> powers[] = {
      {44722, 2},  {1260, 3},  {2, 31},         {2, 52},         {2, 53},
      {2, 54},     {3, 33},    {3, 34},         {7, 18},         {7, 19},
      {1569, 5},   {1571, 5},  {94906265, 2},   {94906266, 2},   {208063, 3},
      {208064, 3}, {46341, 2}, {2147483647, 1}, {2147483647, 2}, {10, 15},
      {10, 16},    {10, 22},   {10, 23},        {99, 8},         {99, 9}};
  for (const auto& [base, exponent] : powers) {
    std::string text = integer_text(integer_text, base);
    text += '^';
    text += integer_text(integer_text, exponent);
    SCOPED_TRACE(std::to_string(base) + "^" + std::to_string(exponent) + " as " + text);
    volatile double l = static_cast<double>(base);  // not folded by the compiler
    volatile double r = static_cast<double>(exponent);
    const vorma::Value v = cases::evaluate_both_ways(text.c_str()).full.value;
    ASSERT_EQ(v.kind, vorma::Kind::real);
    EXPECT_TRUE(cases::same_bits(v, vorma::Value::of_real(std::pow(l, r)))) << v.real;
  }
}

// A number is the double that std::from_chars gives, bit for bit: numbers of every shape and
// size, and integers just at and around the halfway points between doubles above 2^53, also
// written with more digits than a mantissa holds.
TEST(NumberReading, GivesFromCharsDoubleBitForBit) {
  std::mt19937_64 random(20261220);
  const auto digits = [&](std::uint64_t count) {
    std::string s;
    for (std::uint64_t i = 0; i < count; ++i) s += static_cast<char>('0' + random() % 10);
    return s;
  };
  std::vector<std::string> texts;
  for (int i = 0; i < 20000; ++i) {
    // Now and then led by zeros, so that a long integer literal can be as small as 180.
    std::string s = (random() % 8 == 0 ? std::string(16, '0') : "") + digits(1 + random() % 22);
    if (random() % 2 != 0) {
      s += '.';
      s += digits(random() % 22);
    }
    if (random() % 2 != 0) {
      s += random() % 2 != 0 ? "e-" : "e";
      s += std::to_string(random() % 330);
    }
    texts.push_back(s);
    const int step = 1 + static_cast<int>(random() % 11);
    const std::uint64_t spacing = std::uint64_t{1} << step;  // of the doubles from 2^(52+step)
    const std::uint64_t below =
        (std::uint64_t{1} << (52 + step)) + ((random() >> (12 - step)) & ~(spacing - 1));
    const std::uint64_t halfway = below + spacing / 2;
    for (const std::uint64_t n : {halfway - 1, halfway, halfway + 1})
      texts.push_back(std::to_string(n));
    texts.push_back(std::to_string(halfway) + ".000000000000000000001");
    texts.push_back(std::to_string(halfway - 1) + ".999999999999999999999");
  }
  for (const std::string& text : texts) {
    SCOPED_TRACE(text);
    double expected = 0.0;
    if (std::from_chars(text.data(), text.data() + text.size(), expected).ec != std::errc{})
      expected = text.find("e-") == std::string::npos ? HUGE_VAL : 0.0;  // out of range
    const vorma::Value v = cases::evaluate_both_ways(text.c_str()).full.value;
    // Digits alone up to 180 make an integer; every other literal is a real.
    const bool integer =
        text.find_first_not_of("0123456789") == std::string::npos && expected <= 180;
    const vorma::Value want = integer
                                  ? vorma::Value::of_integer(static_cast<std::int32_t>(expected))
                                  : vorma::Value::of_real(expected);
    ASSERT_TRUE(cases::same_bits(v, want))
        << "got kind " << static_cast<int>(v.kind) << ", " << v.integer << ", " << v.real;
  }
}

// Reals whose mantissa is too long for an exact division: the digits of mantissas around 2^53,
// 10^19 and 2^64, with the "." at every place among the first sixteen, alone, after an operator
// and in a call, with and without an exponent. The digits read before the mantissa is found too
// long are carried on, and must neither be lost nor wrap.
TEST(NumberReading, CarriesLongMantissasOnFromTheirFirstDigits) {
  const std::string mantissas[] = {"9007199254740993",     "90071992547409931",
                                   "9999999999999999999",  "10000000000000000001",
                                   "18446744073709551616", "18446744073709551615123"};
  for (const std::string& m : mantissas) {
    for (std::size_t dot = 0; dot <= 16 && dot < m.size(); ++dot) {
      for (const char* exponent : {"", "e5", "e-7", "E22"}) {
        const std::string number = m.substr(0, dot) + "." + m.substr(dot) + exponent;
        double expected = 0.0;
        std::from_chars(number.data(), number.data() + number.size(), expected);
        for (const std::string& text : {number, "1*" + number, "abs(" + number + ")"}) {
          SCOPED_TRACE(text);
          const vorma::Value v = cases::evaluate_both_ways(text.c_str()).full.value;
          ASSERT_TRUE(cases::same_bits(v, vorma::Value::of_real(expected))) << "got " << v.real;
        }
      }
    }
  }
}

TEST(NullText, CountsAsTheEmptyText) {
  EXPECT_EQ(vorma::evaluate_text(nullptr).error(), ErrorCode::syntax_error);
}

}  // namespace

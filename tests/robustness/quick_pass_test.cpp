// The quick pass against the full pass on many generated texts: wherever the quick pass decides
// a text, it must give the full pass's result, error offset and variables. The texts mix what
// the quick pass takes (string calls, rand, stray tokens among them) with what it must leave
// (new names, string calls it cannot read on its own), and the store fills up and starts over
// along the way.
#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <random>
#include <string>

#include "exports.h"
#include "table_runner.h"

namespace {

class TextGenerator {
 public:
  explicit TextGenerator(std::uint32_t seed) : random_(seed) {}

  std::string expression(int depth) {
    static constexpr const char* kAtoms[] = {"1",           "2",
                                             "0",           "7",
                                             "180",         "181",
                                             "2.5",         ".",
                                             "1e",          "1e-5",
                                             "1e+5",        "3e9",
                                             "0.0",         "12345678901234567",
                                             "x",           "y",
                                             "pi",          "e",
                                             "zz",          "q1",
                                             "sin(1)",      "int(2.9)",
                                             "abs(-5)",     "rand(10)",
                                             "sqrt(-1)",    "ln(0)",
                                             "exp(1000)",   "len(abc)",
                                             "cat(x, 1)",   "ucase(pi)",
                                             "ltrim(x, 0)", "sin 1",
                                             "sin x",       "\xff",
                                             "\r",          "&",
                                             " ",           "(",
                                             ")",           "=",
                                             "x=",          "y = 3",
                                             "x(1)",        "2x",
                                             "1 2",         "3^-1",
                                             "0^2",         "0.0^0.5",
                                             "5%0",         "5.0%0",
                                             "1/0.0",       "9999999999",
                                             "2^31",        "-2147483647-1"};
    static constexpr const char* kOperators[] = {"+", "-", "*", "/", "%", "^", ",", " , ", "", " "};
    static constexpr const char* kCalls[] = {
        "sin(", "abs(", "int(", "exp(", "cos (", "x=", "y =", "len(", "cat(", "(", "-("};
    std::string text;
    const int terms = 1 + pick(4);
    for (int i = 0; i < terms; ++i) {
      if (pick(5) == 0) text += pick(2) != 0 ? "-" : "+";
      if (depth < 4 && pick(4) == 0) {
        text += kCalls[pick(std::size(kCalls))];
        text += expression(depth + 1);
        if (pick(8) != 0) text += ")";
      } else {
        text += kAtoms[pick(std::size(kAtoms))];
      }
      if (i + 1 < terms) text += kOperators[pick(std::size(kOperators))];
    }
    return text;
  }

 private:
  int pick(std::size_t n) { return static_cast<int>(random_() % n); }
  std::mt19937 random_;
};

TEST(QuickPass, AgreesWithTheFullPassOnGeneratedTexts) {
  TextGenerator generator(20261220);
  constexpr int kTexts = 100000;
  int decided = 0;
  for (int i = 0; i < kTexts; ++i) {
    if (i % 30 == 0) vorma::reset_state();
    const std::string text = generator.expression(0);
    SCOPED_TRACE(text);
    decided += cases::evaluate_both_ways(text.c_str()).decided ? 1 : 0;
    if (testing::Test::HasFailure()) break;
  }
  // The texts are made so that the quick pass takes most of them.
  EXPECT_GT(decided, kTexts / 2);
}

// Names and numbers at the length a token holds: a name of 127 characters, a number of 127
// where it ends the text and of 126 elsewhere, and one character more fails with "buffer
// overflow". The quick pass decides each of these texts itself, as the full pass would.
TEST(QuickPass, DecidesTokensAtTheLengthBound) {
  vorma::reset_state();
  // Spelled with append: g++ 12 warns falsely on "v" + std::string(n, 'a') in some builds.
  const auto spelled = [](const char* head, std::size_t n, char c) {
    return std::string(head).append(n, c);
  };
  const std::string name126 = spelled("v", 125, 'a');
  const std::string name127 = spelled("v", 126, 'a');
  ASSERT_EQ(vorma::evaluate_text((name126 + "=1," + name127 + "=2").c_str()).error(),
            vorma::ErrorCode::none);
  const std::string tokens[] = {name126,
                                name127,
                                spelled("v", 127, 'a'),
                                std::string(126, '1'),
                                std::string(127, '1'),
                                std::string(128, '1'),
                                spelled("1.", 125, '5'),
                                "sin"};
  const char* const contexts[][2] = {{"", ""},      {"", "+1"},   {"1+", ""},      {"1+", "*2"},
                                     {"sin(", ")"}, {"sin ", ""}, {"1 ", ""},      {"(", ")"},
                                     {"-", ""},     {"2^", ""},   {"abs(", ")+1"}, {"e=", ""}};
  for (const std::string& token : tokens) {
    for (const auto& context : contexts) {
      const std::string text = context[0] + token + context[1];
      SCOPED_TRACE(text);
      EXPECT_TRUE(cases::evaluate_both_ways(text.c_str()).decided);
    }
  }
}

}  // namespace

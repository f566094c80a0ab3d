// Random formulas of the shapes a benchmark author would write, spelled for VORMA32 and for
// fparser: trees over + - * / ^, unary minus (fparser has no unary plus), groups and calls of the
// numeric functions that both libraries have, with literals in every form people write and the
// corpus's variables. VORMA32's int, fix, double, rand and rnd are left out: fparser has nothing
// that gives the same integers or draws. The same seed gives the same texts on every machine, as
// nothing here depends on the standard library's distributions.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace generated {

// One formula in each library's spelling.
struct Formula {
  std::string vorma;
  std::string fparser;
};

class FormulaGenerator {
 public:
  explicit FormulaGenerator(std::uint64_t seed) : state_(seed) {}

  // A formula whose tree is `depth` levels deep at the most.
  Formula next(int depth) {
    blanks_ = static_cast<Blanks>(below(3));
    Formula f;
    tree(depth, f, kTop);
    return f;
  }

 private:
  // Blanks around binary operators: never, always, or at random, for the whole formula.
  enum class Blanks { none, all, some };

  // How tightly the place an operand is written in binds: kTop for the whole formula and for a
  // group's or a call's content, 1 for an operand of + or -, 2 for one of * or /, and
  // kPowerOperand + 1 for one of ^. An operator whose level is below its place's is grouped.
  static constexpr int kTop = 0;
  static constexpr int kPowerOperand = 3;  // the level of ^

  struct Function {
    std::string_view vorma;
    std::string_view fparser;
  };
  static constexpr Function kFunctions[] = {
      {"sin", "sin"},     {"cos", "cos"},   {"tan", "tan"}, {"asin", "asin"}, {"acos", "acos"},
      {"atg", "atan"},    {"atn", "atan"},  {"exp", "exp"}, {"ln", "log"},    {"lg", "log10"},
      {"log10", "log10"}, {"sqrt", "sqrt"}, {"abs", "abs"}, {"ctg", "cot"},   {"sqrt3", "cbrt"},
  };
  // Variables that the benchmark's priming text creates and fparser is given (a, aae, b), and
  // the predefined constants.
  static constexpr std::string_view kVariables[] = {"a", "b", "aae", "pi", "e"};
  static constexpr std::string_view kReals[] = {
      "2.5",  "0.5",   "1.5",  "0.25",   "3.75",  "10.0",    "2.0",     "0.1",
      "7.25", "0.001", "0.01", "0.0005", "0.125", "3.14159", "2.71828", "1.41421",
      "9.81", "1.602", ".5",   "12.75",  "100.5", "0.75"};
  static constexpr std::string_view kExponentForms[] = {
      "1e-3", "6.02e23", "1.5e-7", "2.5e3", "1e6", "6.674e-11", "3e8", "1.38e-23", "1E-5", "4.2E2"};
  static constexpr std::string_view kPowerExponents[] = {"2", "3", "0.5", "2.5", "4", "1.5"};

  // splitmix64.
  std::uint64_t draw() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15u);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
    return z ^ (z >> 31);
  }
  std::size_t below(std::size_t n) { return static_cast<std::size_t>(draw() % n); }
  template <std::size_t N>
  std::string_view pick(const std::string_view (&pool)[N]) {
    return pool[below(N)];
  }

  static void append(Formula& f, std::string_view both) {
    f.vorma += both;
    f.fparser += both;
  }

  void literal(Formula& f) {
    const std::size_t k = below(100);
    if (k < 30) {
      append(f, std::to_string(1 + below(9)));
    } else if (k < 40) {
      append(f, std::to_string(10 + below(171)));  // up to 180, the largest integer literal
    } else if (k < 75) {
      append(f, pick(kReals));
    } else if (k < 85) {  // 17 significant digits, as %.17g writes them
      std::string digits = "0.";
      for (int i = 0; i < 17; ++i) digits += static_cast<char>('0' + below(10));
      append(f, digits);
    } else {
      append(f, pick(kExponentForms));
    }
  }

  void leaf(Formula& f) {
    if (below(2) == 0) {
      append(f, pick(kVariables));
    } else {
      literal(f);
    }
  }

  void blank(Formula& f) {
    if (blanks_ == Blanks::all || (blanks_ == Blanks::some && below(2) == 0)) append(f, " ");
  }

  // An operand written where binding says, depth levels deep at the most. Groups are written
  // wherever the precedence needs them, so that both libraries read the same tree. A sign is the
  // whole of its formula, group or call, and its operand a leaf, a call or a group: the two
  // libraries differ on how far a sign reaches (-2^2 fails in VORMA32 and is -(2^2) in fparser).
  void tree(int depth, Formula& f, int binding) {
    if (depth <= 0) return leaf(f);
    const std::size_t k = below(100);
    if (k < 15) {
      call(depth, f);
    } else if (k < 25) {
      group(depth, f);
    } else if (k < 30) {
      if (binding > kTop) append(f, "(");
      append(f, "-");
      signed_operand(depth - 1, f);
      if (binding > kTop) append(f, ")");
    } else if (k < 36) {
      leaf(f);
    } else {
      binary(depth, f, binding);
    }
  }

  void signed_operand(int depth, Formula& f) {
    const std::size_t k = depth <= 0 ? 0 : below(3);
    if (k == 0) {
      leaf(f);
    } else if (k == 1) {
      call(depth, f);
    } else {
      group(depth, f);
    }
  }

  // A group whose content is depth - 1 levels deep at the most.
  void group(int depth, Formula& f) {
    append(f, "(");
    tree(depth - 1, f, kTop);
    append(f, ")");
  }

  // A function's name and a group, its argument.
  void call(int depth, Formula& f) {
    const Function& fn = kFunctions[below(std::size(kFunctions))];
    f.vorma += fn.vorma;
    f.fparser += fn.fparser;
    group(depth, f);
  }

  void binary(int depth, Formula& f, int binding) {
    static constexpr char kOperators[] = {'+', '+', '+', '-', '-', '-',
                                          '*', '*', '*', '/', '/', '^'};
    const char op = kOperators[below(std::size(kOperators))];
    const int level = op == '^' ? kPowerOperand : (op == '*' || op == '/') ? 2 : 1;
    // The left operand binds as tightly as the operator (a - b - c needs no group), the right
    // one more tightly; ^ takes no ^ on either side without a group.
    const int left = op == '^' ? kPowerOperand + 1 : level;
    const int right = op == '^' ? left : level + 1;
    const bool grouped = level < binding;
    if (grouped) append(f, "(");
    tree(depth - 1, f, left);
    blank(f);
    append(f, std::string_view(&op, 1));
    blank(f);
    if (op == '^' && below(5) != 0) {
      append(f, pick(kPowerExponents));
    } else {
      tree(depth - 1, f, right);
    }
    if (grouped) append(f, ")");
  }

  std::uint64_t state_;
  Blanks blanks_ = Blanks::none;
};

}  // namespace generated

// VORMA32 against the libraries a user would pick instead for evaluating a fresh text each time,
// against the floor of any one-pass evaluator (reading the bytes, converting the numbers, calling
// the mathematics functions), and over texts from 1 KB to 1 MB. Every run prints one report: the
// corpus table and the sections after it.
//
// VORMA32 is called through its shared library (Expres), one pass per call. The peers are used
// in their fastest one-shot form: fparser Parse + Eval and muparser SetExpr + Eval with the parser
// object reused, libmatheval evaluator_create + evaluator_evaluate + evaluator_destroy.
#include <benchmark/benchmark.h>
#include <matheval.h>
#include <muParser.h>
#include <fparser.hh>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "corpus_texts.h"
#include "generated_texts.h"
#include "vorma32.h"

namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kE = 2.718281828459045;

using corpus::kLongName;

// 1.0, where the compiler cannot see it.
double laundered_one() {
  double one = 1.0;
  benchmark::DoNotOptimize(one);
  return one;
}

// The mathematics functions a text calls, with arguments the compiler cannot see; one is 1.0.
// A call the text makes twice with the same argument gets a second one, so that it is not
// computed once for both.
using MathCalls = double (*)(double one);

double math_sin_pow(double one) {
  return std::sin(1.5 * kPi * one) + std::pow(2.0 * one, 3.0 * one);
}
double math_mixed(double one) {
  return std::pow(34.0 * one, 2.0 * one) + std::sin(0.25 * one) * std::cos(1.75 * one) +
         std::sqrt(144.0 * one) + std::log(10.0 * one) * std::exp(0.5 * one) + std::tan(0.3 * one) +
         std::pow(23.0 * one, 3.0 * one);
}
double math_sample(double one) {
  const double p = std::pow(4.0 * one, 5.0 * one);
  const double x = (123.0 + std::sin(kPi * one)) * p * std::log(std::exp(56.0 * one));
  return std::fmod(x, 11.0 * one);
}
double math_two_sqrt(double one) { return std::sqrt(2.0 * one) * std::sqrt(2.0 * laundered_one()); }
double math_sqrt_exp(double one) { return math_two_sqrt(one) + std::exp(one); }
double math_powers(double one) {
  return std::pow(123.0 * one, 2.0 * one) + std::pow(49.2 * one, 0.5 * one);
}
double math_logs(double one) { return std::log(49.2 * one) + std::log10(49.2 * one); }

// One text of the corpus, in VORMA32's language and adapted to each peer; null means the peer
// cannot express it.
struct CorpusText {
  const char* label;
  std::string vorma;
  const char* fparser;       // null: not expressible
  const char* fparser_vars;  // the variables fparser is given values for
  const char* muparser;      // null: not expressible
  const char* matheval;      // null: not expressible
  bool succeeds;             // VORMA32's verdict, checked before timing
  MathCalls math;
};

// 1+2+3+... with the terms taken modulo `modulus`, until the text is `length` bytes or longer.
std::string sum_of_length(std::size_t length, int modulus) {
  std::string s = "1";
  for (int i = 2; s.size() < length; ++i) {
    s += '+';
    s += std::to_string(i % modulus);
  }
  return s;
}

// Peers' spellings: fparser and libmatheval call the natural logarithm log, fparser and
// muparser the decimal one log10 (libmatheval has none), muparser has no "%" (one is defined
// for it below, as fmod at the level of "*"), fparser writes assignments as "name := value;"
// and libmatheval has neither assignments nor the comma.
std::vector<CorpusText> make_corpus() {
  using namespace corpus;
  static const std::string sum100 = written_out_sum(100);
  static const std::string mixed =
      "(12.5*3 - 7/2) ^ 2 + sin(0.25) * cos(1.75) - sqrt(144) / 3 + abs(-17.125) * 5 + "
      "ln(10) * exp(0.5) - tan(0.3) + 0.001 * (45 + 67 - 89) ^ 3 + 4 * pi - 2.5 * e + "
      "(100 - 99) * 42 + 1 - 3 * (2.5 + 0.5) + 8";
  static const std::string mixed_log = [] {
    std::string s = mixed;
    s.replace(s.find("ln("), 3, "log(");
    return s;
  }();
  static const std::string long_var_text =
      std::string(kLongName) + " = 2.5, " + kLongName + " * " + kLongName + " + a";
  static const std::string long_var_fparser =
      std::string(kLongName) + " := 2.5; " + kLongName + " * " + kLongName + " + a";
  const char* strings =
      "len(aae) + ucase(pi) * lcase(PI) + rtrim(aae, 1) + cat(a, cat(a, e)) + string(b, 1)";
  return {
      {"sin+pow", kSinPow, kSinPow, "", kSinPow, kSinPow, true, math_sin_pow},
      {"arith", kArith, kArith, "", kArith, kArith, true, nullptr},
      {"parens", kParens, kParens, "", kParens, kParens, true, nullptr},
      {"funcs", kFuncs, kFuncs, "", kFuncs, kFuncs, true, math_sqrt_exp},
      {"sum1..100", sum100, sum100.c_str(), "", sum100.c_str(), sum100.c_str(), true, nullptr},
      {"mixed200", mixed, mixed_log.c_str(), "", mixed.c_str(), mixed_log.c_str(), true,
       math_mixed},
      {"sample0", kSample0, kSample0, "", kSample0, kSample0, true, math_sin_pow},
      {"sample1", kSample1, "a:=123; aae:=0.4*a; aae+(a+sin(pi))*4^5*log(exp(56))%11", "", kSample1,
       nullptr, true, math_sample},
      {"sample2", kSample2, "a:=123; b:=0.4*a; b+(a+sin(pi))*4^5*log(exp(56))%11", "", kSample2,
       nullptr, true, math_sample},
      {"err:syntax", kSyntaxError, kSyntaxError, "", kSyntaxError, kSyntaxError, false, nullptr},
      {"err:div0", kDivisionByZero, kDivisionByZero, "", kDivisionByZero, kDivisionByZero, false,
       nullptr},
      {"err:unknownfn", kUnknownFunction, kUnknownFunction, "a,aae,b", kUnknownFunction,
       kUnknownFunction, false, math_two_sqrt},
      {"err:unclosed", kUnclosed, kUnclosed, "", kUnclosed, kUnclosed, false, nullptr},
      // The store is full once the corpus is primed: a new name fails without being stored.
      {"err:storefull", "1+2*3-4/5+newname", nullptr, "", nullptr, nullptr, false, nullptr},
      {"vars", kVars, kVars, "a,aae,b", kVars, kVars, true, nullptr},
      {"assign", "b = a*0.4, b*b + a/b", "b := a*0.4; b*b + a/b", "a", "b = a*0.4, b*b + a/b",
       nullptr, true, nullptr},
      {"longname", long_var_text, long_var_fparser.c_str(), "a", long_var_text.c_str(), nullptr,
       true, nullptr},
      // Short texts that are mostly powers or logarithms, and reals in scientific notation.
      {"powers", kPowers, kPowers, "a,aae,b", kPowers, kPowers, true, math_powers},
      {"logs", kLogs, "log(aae) + log10(b)", "a,aae,b", "ln(aae) + log10(b)", nullptr, true,
       math_logs},
      {"science", kScience, kScience, "", kScience, kScience, true, nullptr},
      {"strings", strings, nullptr, "", nullptr, nullptr, true, nullptr},
      {"len", kLength, nullptr, "", nullptr, nullptr, true, nullptr},
  };
}

// --- the floor -------------------------------------------------------------------------------

// Reads every byte once, as any one-pass evaluator must; the sum keeps the loop alive.
unsigned read_bytes(const char* text) {
  unsigned sum = 0;
  for (const char* p = text; *p != '\0'; ++p) sum += static_cast<unsigned char>(*p);
  return sum;
}

struct Literal {
  std::size_t begin;
  std::size_t end;
  bool real;
};

bool is_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The numeric literals of a text, as the scanner delimits them (digits inside names excluded).
std::vector<Literal> find_literals(std::string_view text) {
  std::vector<Literal> out;
  std::size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    if (is_letter(c)) {
      while (i < text.size() && (is_letter(text[i]) || is_digit(text[i]))) ++i;
      continue;
    }
    if (!is_digit(c) && c != '.') {
      ++i;
      continue;
    }
    const std::size_t begin = i;
    bool dot = c == '.';
    bool exp = false;
    ++i;
    while (i < text.size()) {
      const char d = text[i];
      if (is_digit(d)) {
        ++i;
      } else if (d == '.' && !dot && !exp) {
        dot = true;
        ++i;
      } else if ((d == 'e' || d == 'E') && !exp) {
        exp = true;
        ++i;
        if (i < text.size() && text[i] == '-') ++i;
      } else {
        break;
      }
    }
    out.push_back({begin, i, dot || exp});
  }
  return out;
}

// The exact conversion of each literal by the standard's locale-free reader: integers of up to
// 18 digits by from_chars into an integer, the rest by from_chars into a double.
double convert_literals(const char* text, const std::vector<Literal>& literals) {
  double sum = 0.0;
  for (const Literal& l : literals) {
    if (l.real || l.end - l.begin > 18) {
      double x = 0.0;
      std::from_chars(text + l.begin, text + l.end, x);
      sum += x;
    } else {
      std::int64_t n = 0;
      std::from_chars(text + l.begin, text + l.end, n);
      sum += static_cast<double>(n);
    }
  }
  return sum;
}

// --- the peers -------------------------------------------------------------------------------

std::vector<double>& peer_values() {
  static std::vector<double> values{123.0, 49.2, 49.2, 2.5};
  return values;
}

double muparser_modulo(double l, double r) { return std::fmod(l, r); }

struct MuparserHolder {
  mu::Parser parser;
  double a = 123.0, aae = 49.2, b = 49.2, long_name = 2.5;
  MuparserHolder() {
    parser.DefineConst("pi", kPi);
    parser.DefineConst("e", kE);
    parser.DefineConst("PI", kPi);
    parser.DefineVar("a", &a);
    parser.DefineVar("aae", &aae);
    parser.DefineVar("b", &b);
    parser.DefineVar(kLongName, &long_name);
    parser.DefineOprt("%", muparser_modulo, mu::prMUL_DIV, mu::oaLEFT);
  }
};

MuparserHolder& muparser_holder() {
  static MuparserHolder holder;
  return holder;
}

FunctionParser& fparser_parser() {
  static FunctionParser parser = [] {
    FunctionParser p;
    p.AddConstant("pi", kPi);
    p.AddConstant("e", kE);
    return p;
  }();
  return parser;
}

char* matheval_names[] = {const_cast<char*>("a"), const_cast<char*>("aae"), const_cast<char*>("b"),
                          const_cast<char*>(kLongName)};

double run_fparser(const std::string& text, const std::string& vars) {
  FunctionParser& p = fparser_parser();
  if (p.Parse(text, vars) >= 0) return 0.0;
  return p.Eval(peer_values().data());
}

double run_muparser(const std::string& text) {
  mu::Parser& p = muparser_holder().parser;
  try {
    p.SetExpr(text);
    return p.Eval();
  } catch (const mu::Parser::exception_type&) {
    return 0.0;
  }
}

double run_matheval(std::vector<char>& text) {
  void* f = evaluator_create(text.data());
  if (f == nullptr) return 0.0;
  const double v = evaluator_evaluate(f, 4, matheval_names, peer_values().data());
  evaluator_destroy(f);
  return v;
}

// What each implementation makes of a text, computed once outside timing and printed, so
// that the table shows which texts the peers read differently (integer division, for one).
std::string describe(bool ok, double value) {
  if (!ok) return "fails";
  char buf[32];
  const auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, 10);
  return std::string(buf, r.ptr);
}

std::string vorma_outcome(const std::string& text) {
  return describe(Chkexpr(text.c_str()) == 0, Expres(text.c_str()));
}

std::string fparser_outcome(const char* text, const char* vars) {
  if (text == nullptr) return "n/a";
  FunctionParser& p = fparser_parser();
  if (p.Parse(std::string(text), std::string(vars)) >= 0) return describe(false, 0);
  const double v = p.Eval(peer_values().data());
  return describe(p.EvalError() == 0, v);
}

std::string muparser_outcome(const char* text) {
  if (text == nullptr) return "n/a";
  mu::Parser& p = muparser_holder().parser;
  try {
    p.SetExpr(text);
    return describe(true, p.Eval());
  } catch (const mu::Parser::exception_type&) {
    return describe(false, 0);
  }
}

std::string matheval_outcome(const char* text) {
  if (text == nullptr) return "n/a";
  std::vector<char> copy(text, text + std::strlen(text) + 1);
  void* f = evaluator_create(copy.data());
  if (f == nullptr) return describe(false, 0);
  const double v = evaluator_evaluate(f, 4, matheval_names, peer_values().data());
  evaluator_destroy(f);
  return describe(true, v);
}

// --- scaling ---------------------------------------------------------------------------------

std::string repeat_until(std::size_t size, const std::string& first, const std::string& next) {
  std::string s = first;
  while (s.size() + next.size() <= size) s += next;
  return s;
}

struct ScalingText {
  const char* kind;
  std::size_t target;
  std::string text;
};

std::vector<ScalingText> make_scaling() {
  std::vector<ScalingText> out;
  const std::string nest = std::string(256, '(') + "1" + std::string(256, ')');
  const std::string blanks(62, ' ');
  for (std::size_t size : {std::size_t{1} << 10, std::size_t{10} << 10, std::size_t{100} << 10,
                           std::size_t{1} << 20}) {
    // The last term of the sum takes up to 4 bytes; a nesting unit takes 514, so the nesting
    // text is let run up to 600 bytes past the size rather than stop a unit short of it.
    out.push_back({"sum", size, sum_of_length(size - 4, 997)});
    out.push_back({"nesting256", size, repeat_until(size + 600, nest, "+" + nest)});
    out.push_back({"longnames", size, repeat_until(size, kLongName, std::string("+") + kLongName)});
    out.push_back({"blanks", size, repeat_until(size, "1", blanks + "+" + "1")});
  }
  return out;
}

// --- failing against succeeding --------------------------------------------------------------

struct Pair {
  const char* label;
  std::string failing;
  std::string succeeding;
};

std::vector<Pair> make_pairs() {
  const std::string long_sum = sum_of_length(1000, 97);
  return {
      {"syntax", corpus::kSyntaxError, "1+2*3-4/5+6*7-8/9+1"},
      {"div0", corpus::kDivisionByZero, "1+2*3-4/5+6*7-8/9+1"},
      {"unknownfn", corpus::kUnknownFunction, "sqrt(2)*sqrt(2)+abs(2)"},
      {"unclosed", corpus::kUnclosed, "((1+2)*(3+4)*56+7)"},
      {"div0@1KB", long_sum + "+7/0", long_sum + "+7/1"},
      {"syntax@1KB", long_sum + "+*7", long_sum + "+17"},
  };
}

// --- generated formulas ----------------------------------------------------------------------

// Random formulas that neither library has been tuned on, kept where both evaluate them to the
// same finite value, so that the comparison times the same work: texts that fail in either, and
// those whose values differ, are counted and left out. Values differ where VORMA32 divides
// integers or wraps them, where a rounding apart in a huge argument of sin, cos or tan comes out
// as a different result, and where a value overflows.
struct GeneratedFormulas {
  static constexpr std::size_t kBands = 4;
  static constexpr std::size_t kShortest = 5;                             // bytes
  static constexpr std::size_t kBandLimits[kBands] = {20, 50, 100, 200};  // largest bytes per band
  static constexpr std::size_t kPerBand = 60;
  std::vector<generated::Formula> formulas;  // band by band
  std::size_t vorma_fails = 0;
  std::size_t fparser_fails = 0;
  std::size_t values_differ = 0;
};

// The variables that generated formulas use, as fparser is told them.
constexpr const char* kGeneratedVariables = "a,aae,b";

// The band of a text of `size` bytes, or kBands for one outside every band.
std::size_t band_of(std::size_t size) {
  if (size < GeneratedFormulas::kShortest) return GeneratedFormulas::kBands;
  std::size_t band = 0;
  while (band < GeneratedFormulas::kBands && size > GeneratedFormulas::kBandLimits[band]) ++band;
  return band;
}

bool same_value(double v, double f) {
  return std::isfinite(v) && std::isfinite(f) &&
         std::fabs(v - f) <= 1e-9 * std::max(std::fabs(v), std::fabs(f));
}

GeneratedFormulas make_generated() {
  GeneratedFormulas out;
  std::vector<std::vector<generated::Formula>> bands(GeneratedFormulas::kBands);
  std::vector<std::string> seen;
  generated::FormulaGenerator generator(2026);
  FunctionParser& fp = fparser_parser();
  std::size_t filled = 0;
  for (int attempt = 0; attempt < 200000 && filled < GeneratedFormulas::kBands; ++attempt) {
    generated::Formula f = generator.next(1 + attempt % 6);
    const std::size_t band = band_of(f.vorma.size());
    if (band == GeneratedFormulas::kBands || bands[band].size() == GeneratedFormulas::kPerBand ||
        std::find(seen.begin(), seen.end(), f.vorma) != seen.end())
      continue;
    seen.push_back(f.vorma);
    if (Chkexpr(f.vorma.c_str()) != 0) {
      ++out.vorma_fails;
      continue;
    }
    const double v = Expres(f.vorma.c_str());
    if (fp.Parse(f.fparser, kGeneratedVariables) >= 0) {
      ++out.fparser_fails;
      continue;
    }
    const double fv = fp.Eval(peer_values().data());
    if (fp.EvalError() != 0) {
      ++out.fparser_fails;
      continue;
    }
    if (!same_value(v, fv)) {
      ++out.values_differ;
      continue;
    }
    bands[band].push_back(std::move(f));
    if (bands[band].size() == GeneratedFormulas::kPerBand) ++filled;
  }
  for (auto& band : bands)
    for (auto& f : band) out.formulas.push_back(std::move(f));
  return out;
}

// The value at fraction q of the sorted values: the one at rank q * (n - 1), rounded.
double quantile(const std::vector<double>& sorted, double q) {
  if (sorted.empty()) return -1;
  const auto rank = static_cast<std::size_t>(q * static_cast<double>(sorted.size() - 1) + 0.5);
  return sorted[rank];
}

// --- collecting the results ------------------------------------------------------------------

template <class F>
benchmark::internal::Benchmark* add_benchmark(const std::string& name, F&& fn) {
  return benchmark::RegisterBenchmark(name.c_str(), std::forward<F>(fn));
}

// Every repetition's CPU time per iteration, by benchmark name, from one or more processes.
struct Samples {
  std::map<std::string, std::vector<double>> ns;
  std::map<std::string, std::string> errors;

  // One line per sample or error, numbers in the C locale's form whatever the environment.
  void write(std::FILE* out) const {
    for (const auto& [name, values] : ns) {
      for (double v : values) {
        char buf[32];
        const auto r = std::to_chars(buf, buf + sizeof buf, v);
        std::fprintf(out, "R %s %.*s\n", name.c_str(), static_cast<int>(r.ptr - buf), buf);
      }
    }
    for (const auto& [name, message] : errors)
      std::fprintf(out, "E %s %s\n", name.c_str(), message.c_str());
  }

  bool read_from(const std::string& command) {
    std::FILE* in = popen(command.c_str(), "r");
    if (in == nullptr) return false;
    char line[4096];
    while (std::fgets(line, sizeof line, in) != nullptr) {
      std::string_view text(line);
      while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.remove_suffix(1);
      if (text.size() < 3 || text[1] != ' ') continue;
      const std::size_t space = text.find(' ', 2);
      if (space == std::string_view::npos) continue;
      const std::string name(text.substr(2, space - 2));
      const std::string_view rest = text.substr(space + 1);
      if (text[0] == 'R') {
        double v = 0;
        if (std::from_chars(rest.data(), rest.data() + rest.size(), v).ec == std::errc{})
          ns[name].push_back(v);
      } else if (text[0] == 'E') {
        errors[name] = std::string(rest);
      }
    }
    return pclose(in) == 0;
  }
};

class Collector : public benchmark::BenchmarkReporter {
 public:
  explicit Collector(Samples& samples) : samples_(samples) {}
  bool ReportContext(const Context&) override { return true; }
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      // By the name each benchmark was registered under: a run's full name also carries a
      // minimum time where a benchmark sets its own.
      if (run.error_occurred) {
        samples_.errors[run.run_name.function_name] = run.error_message;
        continue;
      }
      if (run.run_type != Run::RT_Iteration) continue;
      samples_.ns[run.run_name.function_name].push_back(run.GetAdjustedCPUTime());
      std::fputc('.', stderr);
      std::fflush(stderr);
    }
  }

 private:
  Samples& samples_;
};

double median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return n % 2 == 1 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// One number per benchmark: the median of all samples, or the fastest.
class Results {
 public:
  Results(const Samples& samples, const std::string& statistic) {
    for (const auto& [name, values] : samples.ns) {
      if (values.empty()) continue;
      ns_[name] =
          statistic == "median" ? median(values) : *std::min_element(values.begin(), values.end());
    }
  }
  double ns(const std::string& name) const {
    const auto it = ns_.find(name);
    return it == ns_.end() ? -1.0 : it->second;
  }

 private:
  std::map<std::string, double> ns_;
};

std::string shell_quoted(const std::string& arg) {
  std::string quoted = "'";
  for (char c : arg) {
    if (c == '\'') {
      quoted += "'\\''";
    } else {
      quoted += c;
    }
  }
  quoted += '\'';
  return quoted;
}

std::string format_ns(double ns) {
  if (ns < 0) return "n/a";
  char buf[32];
  const int precision = ns < 10 ? 2 : (ns < 100 ? 1 : 0);
  auto r = std::to_chars(buf, buf + sizeof buf, ns, std::chars_format::fixed, precision);
  std::string s(buf, r.ptr);
  // Thousands separators keep the peers' large numbers readable.
  const std::size_t dot = s.find('.');
  const std::size_t int_end = dot == std::string::npos ? s.size() : dot;
  std::string grouped;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (i > 0 && i < int_end && (int_end - i) % 3 == 0) grouped += ',';
    grouped += s[i];
  }
  return grouped;
}

std::string format_ratio(double r) {
  if (!(r > 0)) return "n/a";
  char buf[32];
  auto res = std::to_chars(buf, buf + sizeof buf, r, std::chars_format::fixed, r < 10 ? 2 : 1);
  return std::string(buf, res.ptr) + "x";
}

std::string shorten(std::string_view text, std::size_t width) {
  if (text.size() <= width) return std::string(text);
  return std::string(text.substr(0, width - 3)) + "...";
}

// One of the speed targets, with the rows that meet it and the ones that miss it.
struct Target {
  explicit Target(const char* what) : description(what) {}
  const char* description;
  std::size_t rows = 0;
  std::size_t met = 0;
  std::string missed;
  void add(bool ok, const char* label, double ratio) {
    ++rows;
    if (ok) {
      ++met;
      return;
    }
    missed += missed.empty() ? "" : ", ";
    missed += label;
    missed += ' ';
    missed += format_ratio(ratio);
  }
  void print() const {
    std::printf("  %s: %s, %zu of %zu\n", description, met == rows ? "met" : "MISSED", met, rows);
    if (!missed.empty()) std::printf("      missed by %s\n", missed.c_str());
  }
};

}  // namespace

int main(int argc, char** argv) {
  // The report combines several processes, each running every benchmark in a few short
  // repetitions interleaved in random order: a burst of load from elsewhere on the machine then
  // spreads over all rows instead of spoiling one, and the luck of one process's memory layout
  // (which moves a row by up to 2x on a virtual machine) does not decide a row either.
  //   --processes=N        processes to combine (3); 1 runs everything in this process
  //   --statistic=median   the median over every repetition of every process (the default,
  //                        and the steadiest ratios between libraries), or min: the fastest
  // Any --benchmark_* flag is passed on and overrides the defaults below.
  std::string statistic = "median";
  int processes = 3;
  bool worker = false;
  std::vector<char*> args;
  std::vector<std::string> passed_on;
  for (int i = 0; i < argc; ++i) {
    if (std::strncmp(argv[i], "--statistic=", 12) == 0) {
      statistic = argv[i] + 12;
      if (statistic != "median" && statistic != "min") {
        std::fprintf(stderr, "vorma_bench: --statistic is median or min, not '%s'\n",
                     statistic.c_str());
        return 2;
      }
    } else if (std::strncmp(argv[i], "--processes=", 12) == 0) {
      const char* n = argv[i] + 12;
      std::from_chars(n, n + std::strlen(n), processes);
      processes = std::max(processes, 1);
    } else if (std::strcmp(argv[i], "--worker") == 0) {
      worker = true;
    } else {
      args.push_back(argv[i]);
      if (i > 0) passed_on.emplace_back(argv[i]);
    }
  }
  std::vector<std::string> defaults = {"--benchmark_min_time=0.03", "--benchmark_repetitions=4",
                                       "--benchmark_enable_random_interleaving=true"};
  for (std::string& flag : defaults) {
    const std::string key = flag.substr(0, flag.find('='));
    bool given = false;
    for (std::size_t i = 1; i < args.size(); ++i)
      given |= std::strncmp(args[i], key.c_str(), key.size()) == 0;
    if (!given) args.push_back(flag.data());
  }
  int count = static_cast<int>(args.size());
  benchmark::Initialize(&count, args.data());

  const std::string priming = corpus::priming_text();
  if (Chkexpr(priming.c_str()) != 0) std::fprintf(stderr, "priming text failed\n");

  const std::vector<CorpusText> corpus = make_corpus();
  std::vector<std::string> warnings;
  for (const CorpusText& t : corpus) {
    const bool ok = Chkexpr(t.vorma.c_str()) == 0;
    if (ok != t.succeeds)
      warnings.push_back(std::string("VORMA32 verdict on ") + t.label + " is " +
                         (ok ? "success" : "failure") + ", expected the opposite");
  }
  // Every peer text must parse where VORMA32 succeeds, or the comparison would flatter it.
  for (const CorpusText& t : corpus) {
    if (!t.succeeds) continue;
    if (t.fparser != nullptr &&
        fparser_parser().Parse(std::string(t.fparser), std::string(t.fparser_vars)) >= 0)
      warnings.push_back(std::string("fparser rejects ") + t.label);
    if (t.muparser != nullptr) {
      try {
        muparser_holder().parser.SetExpr(t.muparser);
        muparser_holder().parser.Eval();
      } catch (const mu::Parser::exception_type& e) {
        warnings.push_back(std::string("muparser rejects ") + t.label + ": " + e.GetMsg());
      }
    }
    if (t.matheval != nullptr) {
      std::vector<char> copy(t.matheval, t.matheval + std::strlen(t.matheval) + 1);
      void* f = evaluator_create(copy.data());
      if (f == nullptr)
        warnings.push_back(std::string("libmatheval rejects ") + t.label);
      else
        evaluator_destroy(f);
    }
  }

  // Outcomes before timing: the state after them is the state every timed call sees.
  std::vector<std::string> outcomes;
  for (const CorpusText& t : corpus) {
    char line[160];
    std::snprintf(line, sizeof line, "%-14s %16s %16s %16s %16s", t.label,
                  vorma_outcome(t.vorma).c_str(),
                  fparser_outcome(t.fparser, t.fparser_vars).c_str(),
                  muparser_outcome(t.muparser).c_str(), matheval_outcome(t.matheval).c_str());
    outcomes.push_back(line);
  }

  std::vector<std::vector<Literal>> literals;
  for (const CorpusText& t : corpus) literals.push_back(find_literals(t.vorma));

  for (std::size_t i = 0; i < corpus.size(); ++i) {
    const CorpusText& t = corpus[i];
    const std::string id = std::to_string(i);
    add_benchmark(("vorma/" + id).c_str(), [&t](benchmark::State& state) {
      const char* text = t.vorma.c_str();
      for (auto _ : state) benchmark::DoNotOptimize(Expres(text));
    });
    if (t.fparser != nullptr) {
      add_benchmark(("fparser/" + id).c_str(), [&t](benchmark::State& state) {
        const std::string text = t.fparser;
        const std::string vars = t.fparser_vars;
        for (auto _ : state) benchmark::DoNotOptimize(run_fparser(text, vars));
      });
    }
    if (t.muparser != nullptr) {
      add_benchmark(("muparser/" + id).c_str(), [&t](benchmark::State& state) {
        const std::string text = t.muparser;
        for (auto _ : state) benchmark::DoNotOptimize(run_muparser(text));
      });
    }
    if (t.matheval != nullptr) {
      add_benchmark(("matheval/" + id).c_str(), [&t](benchmark::State& state) {
        std::vector<char> text(t.matheval, t.matheval + std::strlen(t.matheval) + 1);
        for (auto _ : state) benchmark::DoNotOptimize(run_matheval(text));
      });
    }
    const std::vector<Literal>& lits = literals[i];
    add_benchmark(("floor_bytes/" + id).c_str(), [&t](benchmark::State& state) {
      const char* text = t.vorma.c_str();
      for (auto _ : state) {
        benchmark::DoNotOptimize(text);
        benchmark::DoNotOptimize(read_bytes(text));
      }
    });
    add_benchmark(("floor_numbers/" + id).c_str(), [&t, &lits](benchmark::State& state) {
      const char* text = t.vorma.c_str();
      for (auto _ : state) {
        benchmark::DoNotOptimize(text);
        benchmark::DoNotOptimize(convert_literals(text, lits));
      }
    });
    if (t.math != nullptr) {
      add_benchmark(("floor_math/" + id).c_str(), [&t](benchmark::State& state) {
        for (auto _ : state) benchmark::DoNotOptimize(t.math(laundered_one()));
      });
    }
    add_benchmark(("floor/" + id).c_str(), [&t, &lits](benchmark::State& state) {
      const char* text = t.vorma.c_str();
      for (auto _ : state) {
        benchmark::DoNotOptimize(text);
        double x = read_bytes(text) + convert_literals(text, lits);
        if (t.math != nullptr) x += t.math(laundered_one());
        benchmark::DoNotOptimize(x);
      }
    });
  }

  const std::vector<ScalingText> scaling = make_scaling();
  for (const ScalingText& s : scaling) {
    if (Chkexpr(s.text.c_str()) != 0)
      warnings.push_back(std::string("VORMA32 fails the scaling text ") + s.kind + " of " +
                         std::to_string(s.text.size()) + " bytes");
    const std::string name = std::string(s.kind) + "/" + std::to_string(s.target);
    add_benchmark(("scale/" + name).c_str(), [&s](benchmark::State& state) {
      const char* text = s.text.c_str();
      for (auto _ : state) benchmark::DoNotOptimize(Expres(text));
    });
    add_benchmark(("scale_floor/" + name).c_str(), [&s](benchmark::State& state) {
      const char* text = s.text.c_str();
      for (auto _ : state) {
        benchmark::DoNotOptimize(text);
        benchmark::DoNotOptimize(read_bytes(text));
      }
    });
  }

  const std::vector<Pair> pairs = make_pairs();
  for (std::size_t i = 0; i < pairs.size(); ++i) {
    const Pair& p = pairs[i];
    if (p.failing.size() != p.succeeding.size())
      warnings.push_back(std::string("pair ") + p.label + " differs in length");
    if (Chkexpr(p.failing.c_str()) == 0)
      warnings.push_back(std::string("pair ") + p.label + ": the failing text succeeds");
    if (Chkexpr(p.succeeding.c_str()) != 0)
      warnings.push_back(std::string("pair ") + p.label + ": the succeeding text fails");
    add_benchmark(("pair_fail/" + std::to_string(i)).c_str(), [&p](benchmark::State& state) {
      const char* text = p.failing.c_str();
      for (auto _ : state) benchmark::DoNotOptimize(Expres(text));
    });
    add_benchmark(("pair_ok/" + std::to_string(i)).c_str(), [&p](benchmark::State& state) {
      const char* text = p.succeeding.c_str();
      for (auto _ : state) benchmark::DoNotOptimize(Expres(text));
    });
  }

  // The cost of one call with next to nothing in it, and of single tokens of each kind: what
  // every call pays before and after its text, and what each kind of token adds.
  static const std::vector<std::string> basics = {
      "", "1", "1.5", "pi", "aae", kLongName, "1+1", "(1)", "-1", "sin(0)", "len(a)",
  };
  for (std::size_t i = 0; i < basics.size(); ++i) {
    add_benchmark(("basic/" + std::to_string(i)).c_str(), [i](benchmark::State& state) {
      const char* text = basics[i].c_str();
      for (auto _ : state) benchmark::DoNotOptimize(Expres(text));
    });
  }

  // Many short texts: each is timed for less than the corpus's rows, as the report shows their
  // ratios' spread rather than any one row.
  const GeneratedFormulas generated_formulas = make_generated();
  if (generated_formulas.formulas.size() < GeneratedFormulas::kBands * GeneratedFormulas::kPerBand)
    warnings.push_back("only " + std::to_string(generated_formulas.formulas.size()) +
                       " generated formulas");
  constexpr double kGeneratedMinTime = 0.004;
  for (std::size_t i = 0; i < generated_formulas.formulas.size(); ++i) {
    const generated::Formula& f = generated_formulas.formulas[i];
    add_benchmark("gen_vorma/" + std::to_string(i), [&f](benchmark::State& state) {
      const char* text = f.vorma.c_str();
      for (auto _ : state) benchmark::DoNotOptimize(Expres(text));
    })->MinTime(kGeneratedMinTime);
    add_benchmark("gen_fparser/" + std::to_string(i), [&f](benchmark::State& state) {
      const std::string vars = kGeneratedVariables;
      for (auto _ : state) benchmark::DoNotOptimize(run_fparser(f.fparser, vars));
    })->MinTime(kGeneratedMinTime);
  }

  Samples samples;
  if (worker || processes == 1) {
    Collector collector(samples);
    benchmark::RunSpecifiedBenchmarks(&collector);
    benchmark::Shutdown();
    if (worker) {
      samples.write(stdout);
      return 0;
    }
  } else {
    std::string command = shell_quoted(argv[0]) + " --worker";
    for (const std::string& a : passed_on) command += " " + shell_quoted(a);
    for (int p = 0; p < processes; ++p) {
      if (!samples.read_from(command))
        warnings.push_back("benchmark process " + std::to_string(p + 1) + " failed");
    }
  }
  std::fputc('\n', stderr);
  const Results results(samples, statistic);

  // --- the table -----------------------------------------------------------------------------
  std::printf(
      "CPU ns per evaluation (%s); best/V32 = the fastest peer's time divided "
      "by\n"
      "VORMA32's; floor = bytes read + numbers converted + math calls; n/a = the peer cannot\n"
      "express the text. tinyexpr is not packaged in Debian and is left out.\n\n",
      statistic == "min" ? "fastest repetition" : "median of all repetitions");
  std::printf("%-14s %5s %9s %9s %9s %9s %9s %8s %8s  %s\n", "text", "bytes", "VORMA32", "fparser",
              "muparser", "matheval", "best/V32", "floor", "V32/flr",
              "targets (5x peer, 3x floor)");
  std::vector<double> peer_ratios;
  Target peer_target{"at least 5x faster than the fastest peer, on every text"};
  Target floor_target{"within 3x of the floor, on every text"};
  Target scaling_target{"ns per byte flat within 1.5x from 1 KB to 1 MB"};
  Target pair_target{"a failing text at most 3x a succeeding one of the same length"};
  for (std::size_t i = 0; i < corpus.size(); ++i) {
    const CorpusText& t = corpus[i];
    const std::string id = std::to_string(i);
    const double v = results.ns("vorma/" + id);
    const double fp = results.ns("fparser/" + id);
    const double mp = results.ns("muparser/" + id);
    const double me = results.ns("matheval/" + id);
    double best = -1;
    for (double p : {fp, mp, me})
      if (p > 0 && (best < 0 || p < best)) best = p;
    const double ratio = best > 0 && v > 0 ? best / v : -1;
    const double floor = results.ns("floor/" + id);
    const double over_floor = floor > 0 && v > 0 ? v / floor : -1;
    std::string verdict;
    if (ratio > 0) {
      peer_ratios.push_back(ratio);
      verdict += ratio >= 5 ? "peer ok" : "PEER MISS";
      peer_target.add(ratio >= 5, t.label, ratio);
    } else {
      verdict += "no peer";
    }
    verdict += over_floor > 0 && over_floor <= 3 ? ", floor ok" : ", FLOOR MISS";
    floor_target.add(over_floor > 0 && over_floor <= 3, t.label, over_floor);
    std::printf("%-14s %5zu %9s %9s %9s %9s %9s %8s %8s  %s\n", t.label, t.vorma.size(),
                format_ns(v).c_str(), format_ns(fp).c_str(), format_ns(mp).c_str(),
                format_ns(me).c_str(), format_ratio(ratio).c_str(), format_ns(floor).c_str(),
                format_ratio(over_floor).c_str(), verdict.c_str());
  }
  const double median_ratio = median(peer_ratios);
  std::printf("\nmedian best-peer/VORMA32 over %zu texts with a peer: %s (target 10x: %s)\n",
              peer_ratios.size(), format_ratio(median_ratio).c_str(),
              median_ratio >= 10 ? "met" : "MISSED");

  std::printf("\nfloor rows, ns per evaluation\n%-14s %9s %9s %9s %9s\n", "text", "bytes",
              "numbers", "math", "floor");
  for (std::size_t i = 0; i < corpus.size(); ++i) {
    const std::string id = std::to_string(i);
    std::printf("%-14s %9s %9s %9s %9s\n", corpus[i].label,
                format_ns(results.ns("floor_bytes/" + id)).c_str(),
                format_ns(results.ns("floor_numbers/" + id)).c_str(),
                corpus[i].math != nullptr ? format_ns(results.ns("floor_math/" + id)).c_str() : "-",
                format_ns(results.ns("floor/" + id)).c_str());
  }

  std::printf("\nscaling, VORMA32 ns per byte (bytes-read floor in brackets)\n%-12s", "text");
  const char* sizes[] = {"1 KB", "10 KB", "100 KB", "1 MB"};
  for (const char* s : sizes) std::printf(" %16s", s);
  std::printf(" %9s\n", "max/min");
  for (const char* kind : {"sum", "nesting256", "longnames", "blanks"}) {
    std::printf("%-12s", kind);
    std::vector<double> per_byte;
    for (const ScalingText& s : scaling) {
      if (std::strcmp(s.kind, kind) != 0) continue;
      const std::string name = std::string(kind) + "/" + std::to_string(s.target);
      const double n = static_cast<double>(s.text.size());
      const double v = results.ns("scale/" + name) / n;
      const double f = results.ns("scale_floor/" + name) / n;
      if (v > 0) per_byte.push_back(v);
      std::printf(" %7s [%6s]", format_ns(v).c_str(), format_ns(f).c_str());
    }
    double spread = -1;
    if (!per_byte.empty())
      spread = *std::max_element(per_byte.begin(), per_byte.end()) /
               *std::min_element(per_byte.begin(), per_byte.end());
    std::printf(" %9s %s\n", format_ratio(spread).c_str(),
                spread > 0 && spread <= 1.5 ? "ok" : "MISS");
    scaling_target.add(spread > 0 && spread <= 1.5, kind, spread);
  }

  std::printf(
      "\nfailing against succeeding text of the same length, VORMA32 ns\n"
      "%-12s %6s %9s %9s %8s\n",
      "pair", "bytes", "failing", "succeeds", "ratio");
  for (std::size_t i = 0; i < pairs.size(); ++i) {
    const double f = results.ns("pair_fail/" + std::to_string(i));
    const double s = results.ns("pair_ok/" + std::to_string(i));
    const double r = s > 0 ? f / s : -1;
    std::printf("%-12s %6zu %9s %9s %8s %s\n", pairs[i].label, pairs[i].failing.size(),
                format_ns(f).c_str(), format_ns(s).c_str(), format_ratio(r).c_str(),
                r > 0 && r <= 3 ? "ok" : "MISS");
    pair_target.add(r > 0 && r <= 3, pairs[i].label, r);
  }

  std::printf("\nsingle tokens, VORMA32 ns per call\n");
  for (std::size_t i = 0; i < basics.size(); ++i) {
    std::string shown = "(empty text)";
    if (!basics[i].empty()) {
      shown = "'";
      shown += shorten(basics[i], 40);
      shown += '\'';
    }
    std::printf("  %-44s %8s\n", shown.c_str(),
                format_ns(results.ns("basic/" + std::to_string(i))).c_str());
  }

  const std::vector<generated::Formula>& formulas = generated_formulas.formulas;
  std::printf(
      "\ngenerated formulas, fparser / VORMA32 per text: %zu random formulas that both evaluate\n"
      "to the same value (left out: %zu that VORMA32 fails, %zu that fparser fails, %zu whose\n"
      "values differ)\n"
      "%-8s %6s %9s %8s %8s %8s %8s %8s %9s\n",
      formulas.size(), generated_formulas.vorma_fails, generated_formulas.fparser_fails,
      generated_formulas.values_differ, "bytes", "texts", "V32 med", "min", "p5", "median", "p95",
      "max", "below 5x");
  std::vector<std::pair<double, std::size_t>> ranked;  // ratio, formula
  double generated_median = -1;
  std::size_t generated_below = 0;
  for (std::size_t b = 0; b <= GeneratedFormulas::kBands; ++b) {
    const bool all = b == GeneratedFormulas::kBands;
    std::vector<double> ratios;
    std::vector<double> vorma_ns;
    for (std::size_t i = 0; i < formulas.size(); ++i) {
      if (!all && band_of(formulas[i].vorma.size()) != b) continue;
      const double v = results.ns("gen_vorma/" + std::to_string(i));
      const double f = results.ns("gen_fparser/" + std::to_string(i));
      if (v <= 0 || f <= 0) continue;
      ratios.push_back(f / v);
      vorma_ns.push_back(v);
      if (all) ranked.emplace_back(f / v, i);
    }
    std::sort(ratios.begin(), ratios.end());
    const auto below = static_cast<std::size_t>(
        std::lower_bound(ratios.begin(), ratios.end(), 5.0) - ratios.begin());
    const std::string bytes =
        all ? std::string("all")
            : std::to_string(b == 0 ? GeneratedFormulas::kShortest
                                    : GeneratedFormulas::kBandLimits[b - 1] + 1) +
                  "-" + std::to_string(GeneratedFormulas::kBandLimits[b]);
    std::printf("%-8s %6zu %9s %8s %8s %8s %8s %8s %9zu\n", bytes.c_str(), ratios.size(),
                format_ns(median(vorma_ns)).c_str(), format_ratio(quantile(ratios, 0)).c_str(),
                format_ratio(quantile(ratios, 0.05)).c_str(),
                format_ratio(quantile(ratios, 0.5)).c_str(),
                format_ratio(quantile(ratios, 0.95)).c_str(),
                format_ratio(quantile(ratios, 1)).c_str(), below);
    if (all) {
      generated_median = quantile(ratios, 0.5);
      generated_below = below;
    }
  }
  std::sort(ranked.begin(), ranked.end());
  std::printf("the five slowest against fparser\n");
  for (std::size_t i = 0; i < ranked.size() && i < 5; ++i)
    std::printf("  %7s  %s\n", format_ratio(ranked[i].first).c_str(),
                shorten(formulas[ranked[i].second].vorma, 90).c_str());

  std::printf("\nvalues (computed outside timing)\n%-14s %16s %16s %16s %16s\n", "text", "VORMA32",
              "fparser", "muparser", "matheval");
  for (std::size_t i = 0; i < corpus.size(); ++i) std::printf("%s\n", outcomes[i].c_str());

  std::printf("\ntexts (peers' spellings differ only as described in the README)\n");
  for (const CorpusText& t : corpus)
    std::printf("  %-14s %s\n", t.label, shorten(t.vorma, 96).c_str());

  std::printf("\ntargets\n");
  peer_target.print();
  std::printf("  %s: %s (%s)\n", "at least 10x faster than the fastest peer, on the median text",
              median_ratio >= 10 ? "met" : "MISSED", format_ratio(median_ratio).c_str());
  floor_target.print();
  scaling_target.print();
  pair_target.print();
  std::printf("  no allocation in a call but the names of new variables: tests/allocation\n");
  std::printf("  (generated formulas, beside the targets: median %s, %zu of %zu below 5x)\n",
              format_ratio(generated_median).c_str(), generated_below, ranked.size());
  for (const auto& [name, message] : samples.errors)
    std::printf("benchmark %s failed: %s\n", name.c_str(), message.c_str());
  for (const std::string& w : warnings) std::printf("warning: %s\n", w.c_str());
  return 0;
}

// libFuzzer target: the input is a sequence of texts separated by NUL bytes, evaluated in order
// in one process, so that variables, the token text and the string buffer carry over from one
// call to the next as they do in a client. An empty text between two separators starts the
// state over, so that the fuzzer does not spend its time on a full variable store.
//
// Besides crashes and sanitizer reports it checks what must hold after every call: a result of
// a known kind, a code from 1 to 15 with an offset inside the text, a 0 or -1 verdict, a text
// that is one number giving what the C library's conversion gives, and a variable store that
// only grows (names never change, move or repeat, and fit a token). Each input runs on a
// thread with a small stack, so that recursion the nesting bound misses shows as a stack
// overflow, and then once more on a thread whose locales have a decimal comma (when it is
// installed), which must give exactly the same results, bit for bit. The internal route runs
// the full pass, and the quick pass first on a copy of the variables and from the same state
// of the random generator: where the quick pass decides a text, its result, variables and
// draws must be the full pass's, and where it leaves a text, it has drawn nothing and given
// back every value it assigned.
//
// Every text is evaluated by second_evaluator.cpp too, whose result, code, offset, variables
// and draws the library's must be; through an export, its value or verdict.
//
// Built with VORMA_FUZZ_REFERENCE (FUZZ_REFERENCE=REVISION bash fuzz/run.sh), every text also
// goes to an earlier revision of the library, whose kind and value (or code and offset) must
// agree: a check of later rewrites against a plain first version.
//
// With VORMA_FUZZ_PRINT set in the environment, every call goes through the internal interface,
// none through the exports, and is printed as a row of the regression table
// (tests/robustness/fuzz_findings.h), which is how a finding becomes a test. A failure that only
// an export's route shows may therefore not show in such a replay.
#include <locale.h>
#include <pthread.h>

#include <algorithm>
#include <clocale>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <locale>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "exports.h"
#include "numeric_functions.h"
#include "parser.h"
#include "second_evaluator.h"
#include "vorma32.h"

#ifdef VORMA_FUZZ_REFERENCE
void reference_reset();
int reference_evaluate(const char* text, std::uint64_t& bits, std::size_t& offset);
std::string reference_store();
#endif

namespace {

using vorma::Kind;
using vorma::VariableStore;

[[noreturn]] void fail(const char* what, std::string_view text) {
  std::fprintf(stderr, "vorma_fuzz: %s\n  text (%zu bytes): ", what, text.size());
  for (const char c : text) std::fprintf(stderr, "\\x%02x", static_cast<unsigned char>(c));
  std::fputc('\n', stderr);
  std::abort();
}

void check(bool ok, const char* what, std::string_view text) {
  if (!ok) fail(what, text);
}

bool printing() {
  static const bool on = std::getenv("VORMA_FUZZ_PRINT") != nullptr;
  return on;
}

// One row of the regression table, with every byte outside printable ASCII escaped.
void print_row(std::string_view text, const vorma::EvalResult& r) {
  std::string quoted;
  for (const char c : text) {
    const auto u = static_cast<unsigned char>(c);
    if (u >= 0x20 && u < 0x7f && c != '"' && c != '\\' && c != '?') {
      quoted += c;
    } else {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\%03o", u);  // octal cannot swallow a later digit
      quoted += escape;
    }
  }
  switch (r.value.kind) {
    case Kind::failed:
      std::printf("    {\"%s\", failed, %d},\n", quoted.c_str(), r.value.integer);
      break;
    case Kind::integer:
      std::printf("    {\"%s\", integer, %d},\n", quoted.c_str(), r.value.integer);
      break;
    case Kind::real:
      std::printf("    {\"%s\", real, %.17g},\n", quoted.c_str(), r.value.real);
      break;
  }
}

// What a call gave. kind: the result's Kind on the internal route, or 1, 2 or 3 for Expres,
// ExpresA or Chkexpr(A); bits: the payload, the export's double, or its verdict; offset: a
// failure's, on the internal route only.
struct Outcome {
  int kind;
  std::uint64_t bits;
  std::size_t offset;
  bool operator==(const Outcome&) const = default;
};

template <typename T>
std::uint64_t bits_of(T x) {
  std::uint64_t b = 0;
  std::memcpy(&b, &x, sizeof x);
  return b;
}

Outcome outcome_of(const vorma::EvalResult& r) {
  if (r.value.kind == Kind::real) return {static_cast<int>(r.value.kind), bits_of(r.value.real), 0};
  return {static_cast<int>(r.value.kind), bits_of(r.value.integer), r.error_offset};
}

void check_result(const vorma::EvalResult& r, std::string_view text) {
  switch (r.value.kind) {
    case Kind::integer:
    case Kind::real: return;
    case Kind::failed:
      check(r.value.integer >= 1 && r.value.integer <= 15, "error code outside 1 to 15", text);
      check(r.error_offset <= text.size(), "error offset beyond the end of the text", text);
      return;
  }
  fail("result of an unknown kind", text);
}

// Whether the text is one number and nothing else, as the scanner reads numbers: a digit or
// ".", then digits, at most one "." before any exponent, one "e" or "E" perhaps followed by
// "-"; no longer than the token text holds.
bool is_one_number(std::string_view t, bool& is_real) {
  if (t.empty() || t.size() >= vorma::kTokenTextSize) return false;
  if (!(t[0] == '.' || (t[0] >= '0' && t[0] <= '9'))) return false;
  bool has_dot = t[0] == '.';
  bool has_exp = false;
  for (std::size_t i = 1; i < t.size(); ++i) {
    const char c = t[i];
    if (c >= '0' && c <= '9') continue;
    if (c == '.' && !has_dot && !has_exp) {
      has_dot = true;
    } else if ((c == 'e' || c == 'E') && !has_exp) {
      has_exp = true;
      if (i + 1 < t.size() && t[i + 1] == '-') ++i;
    } else {
      return false;
    }
  }
  is_real = has_dot || has_exp;
  return true;
}

// A number's value is that of the C library's correctly rounded conversion of its longest
// valid prefix, in the C locale: overflow to infinity, underflow to zero or a subnormal, "."
// and '1e' as 0.0 and 1.0. Integer literals up to 180 stay integers.
void check_number(std::string_view text, const vorma::EvalResult& r) {
  bool is_real = false;
  if (!is_one_number(text, is_real)) return;
  static const locale_t c_locale = newlocale(LC_ALL_MASK, "C", nullptr);
  const std::string copy(text);
  const double x = strtod_l(copy.c_str(), nullptr, c_locale);
  if (!is_real && x <= 180.0) {
    check(r.value.kind == Kind::integer && r.value.integer == static_cast<std::int32_t>(x),
          "an integer literal with the wrong value", text);
    return;
  }
  check(r.value.kind == Kind::real && bits_of(r.value.real) == bits_of(x),
        "a number literal with the wrong value", text);
}

// The predefined slots stay first, names are unique, contiguous, no longer than a token and
// exactly as long as recorded, and none that existed before the call has changed.
void check_store(const VariableStore& before, const VariableStore& after, std::string_view text) {
  static constexpr const char* kPredefined[] = {"pi", "PI", "Pi", "e"};
  for (std::size_t i = 0; i < 4; ++i) {
    check(after.slots[i].name != nullptr && std::strcmp(after.slots[i].name, kPredefined[i]) == 0,
          "a predefined variable lost its name", text);
  }
  check(after.slots[vorma::kVariableCapacity].name == nullptr, "the store is not terminated", text);
  bool free_seen = false;
  for (std::size_t i = 0; i < after.slots.size(); ++i) {
    const vorma::VariableSlot& slot = after.slots[i];
    if (slot.name == nullptr) {
      free_seen = true;
      check(before.slots[i].name == nullptr, "a variable disappeared", text);
      continue;
    }
    check(!free_seen, "a named slot after a free one", text);
    check(slot.value.kind == Kind::integer || slot.value.kind == Kind::real,
          "a variable of an unknown kind", text);
    check(slot.length < vorma::kTokenTextSize && std::strlen(slot.name) == slot.length,
          "a variable name of the wrong length", text);
    if (before.slots[i].name != nullptr) {
      check(std::strcmp(before.slots[i].name, slot.name) == 0, "a variable was renamed", text);
    }
    for (std::size_t j = 0; j < i; ++j) {
      check(std::strcmp(after.slots[j].name, slot.name) != 0, "a variable name twice", text);
    }
  }
}

// Equal bits; for a real, any two NaNs also count as equal (their sign and payload are the
// platform's).
bool same_payload(std::uint64_t a, std::uint64_t b, bool real) {
  if (a == b) return true;
  double x, y;
  std::memcpy(&x, &a, sizeof x);
  std::memcpy(&y, &b, sizeof y);
  return real && std::isnan(x) && std::isnan(y);
}

// The same double, where two NaNs must also have the same sign: the second evaluator computes
// with the same operations of the same platform, and abs and "-" turn a NaN's sign.
bool same_real(double a, double b) {
  return same_payload(bits_of(a), bits_of(b), true) && std::signbit(a) == std::signbit(b);
}

bool same_value(const vorma::Value& a, const vorma::Value& b) {
  return a.kind == b.kind && a.integer == b.integer &&
         same_payload(bits_of(a.real), bits_of(b.real), true);
}

// The same names, slot by slot, with the same values.
bool same_store(const VariableStore& a, const VariableStore& b) {
  for (std::size_t i = 0; i < a.slots.size(); ++i) {
    if (a.slots[i].name != b.slots[i].name || !same_value(a.slots[i].value, b.slots[i].value))
      return false;
  }
  return true;
}

// Where the quick pass decides a text, it gives the full pass's result and leaves the variables
// the full pass leaves.
void check_quick_pass(const vorma::EvalResult& quick, const VariableStore& quick_store,
                      const vorma::EvalResult& full, std::string_view text) {
  check(same_value(quick.value, full.value) && quick.error_offset == full.error_offset,
        "the quick pass and the full pass disagree", text);
  check(same_store(quick_store, vorma::variables_snapshot()),
        "the quick pass leaves other variables than the full pass", text);
}

// A text the quick pass leaves is handed to the full pass with the variables as they were: the
// values it assigned on the way are given back.
void check_store_kept(const VariableStore& before, const VariableStore& quick_store,
                      std::string_view text) {
  check(same_store(before, quick_store), "the quick pass changes the variables of a text it leaves",
        text);
}

second_evaluator::Store evaluator_store(const VariableStore& store) {
  second_evaluator::Store variables;
  variables.reserve(store.slots.size());
  for (const vorma::VariableSlot& slot : store.slots) {
    if (slot.name == nullptr) break;
    variables.push_back({slot.name, slot.value.kind == Kind::real, slot.value.integer,
                         slot.value.kind == Kind::real ? slot.value.real : 0.0});
  }
  return variables;
}

// The second evaluator's result, from the variables and the generator as they were before the
// text, once the library's variables and draws are seen to be the evaluator's.
second_evaluator::Result second_evaluation(const VariableStore& before, std::uint32_t generator,
                                           std::string_view text) {
  second_evaluator::Store variables = evaluator_store(before);
  const second_evaluator::Result m = second_evaluator::evaluate(text, variables, generator);
  check(generator == vorma::random_state(), "the library and the second evaluator draw otherwise",
        text);
  const second_evaluator::Store library_variables = evaluator_store(vorma::variables_snapshot());
  bool same_variables = variables.size() == library_variables.size();
  for (std::size_t i = 0; same_variables && i < variables.size(); ++i) {
    const second_evaluator::Variable& a = variables[i];
    const second_evaluator::Variable& b = library_variables[i];
    same_variables = a.name == b.name && a.is_real == b.is_real &&
                     (a.is_real ? same_real(a.real, b.real) : a.integer == b.integer);
  }
  check(same_variables, "the library and the second evaluator leave other variables", text);
  return m;
}

// The result of the internal interface against the second evaluator's.
void check_second_evaluator(const second_evaluator::Result& m, const vorma::EvalResult& r,
                            std::string_view text) {
  bool same = false;
  switch (m.kind) {
    case second_evaluator::Result::Kind::failed:
      same = r.value.kind == Kind::failed && r.value.integer == m.integer &&
             r.error_offset == m.offset;
      break;
    case second_evaluator::Result::Kind::integer:
      same = r.value.kind == Kind::integer && r.value.integer == m.integer;
      break;
    case second_evaluator::Result::Kind::real:
      same = r.value.kind == Kind::real && same_real(r.value.real, m.real);
      break;
  }
  if (!same) {
    static constexpr const char* kEvaluatorKinds[] = {"a failure", "an integer", "a real"};
    std::fprintf(
        stderr,
        "vorma_fuzz: the second evaluator gives %s (integer or code %d, real %.17g, offset %zu); "
        "the library gives kind %d (integer or code %d, real %.17g, offset %zu)\n",
        kEvaluatorKinds[static_cast<int>(m.kind)], m.integer, m.real, m.offset,
        static_cast<int>(r.value.kind), r.value.integer, r.value.real, r.error_offset);
    fail("the library and the second evaluator disagree", text);
  }
}

// An export's answer against the second evaluator's: the value, 0.0 for a failure, or the
// verdict.
void check_export(const second_evaluator::Result& m, unsigned route, const Outcome& seen,
                  std::string_view text) {
  using EvaluatorKind = second_evaluator::Result::Kind;
  if (route == 1 || route == 2) {
    const double expected = m.kind == EvaluatorKind::failed    ? 0.0
                            : m.kind == EvaluatorKind::integer ? static_cast<double>(m.integer)
                                                               : m.real;
    double value = 0.0;
    std::memcpy(&value, &seen.bits, sizeof value);
    check(same_real(value, expected), "an export's value is not the second evaluator's", text);
  } else {
    const auto expected = static_cast<std::int16_t>(m.kind == EvaluatorKind::failed ? -1 : 0);
    check(seen.bits == bits_of(expected), "an export's verdict is not the second evaluator's",
          text);
  }
}

#ifdef VORMA_FUZZ_REFERENCE
// The store as reference_store() writes it; a NaN is written as the reference's would be, its
// payload being the platform's.
std::string store_text(const VariableStore& store) {
  std::string out;
  for (const vorma::VariableSlot& slot : store.slots) {
    if (slot.name == nullptr) break;
    const std::uint64_t bits =
        slot.value.kind == Kind::real ? bits_of(slot.value.real) : bits_of(slot.value.integer);
    out += std::string(slot.name) + "=" + std::to_string(static_cast<int>(slot.value.kind)) + ":" +
           std::to_string(bits) + "\n";
  }
  return out;
}

// The reference's answer, mapped the way the route of this call maps the library's.
void check_reference(const char* c_text, unsigned route, const Outcome& seen,
                     std::string_view text) {
  std::uint64_t bits = 0;
  std::size_t offset = 0;
  const int kind = reference_evaluate(c_text, bits, offset);
  const bool failed = kind == static_cast<int>(Kind::failed);
  Outcome expected{kind, bits, 0};
  if (route == 1 || route == 2) {
    std::int32_t i = 0;
    std::memcpy(&i, &bits, sizeof i);
    double value = 0.0;
    if (kind == static_cast<int>(Kind::real)) std::memcpy(&value, &bits, sizeof value);
    if (kind == static_cast<int>(Kind::integer)) value = static_cast<double>(i);
    expected = {route == 1 ? 1 : 2, bits_of(value), 0};
  } else if (route == 3 || route == 4) {
    expected = {3, bits_of(static_cast<std::int16_t>(kind == 0 ? -1 : 0)), 0};
  }
  const bool real = expected.kind == static_cast<int>(Kind::real) || route == 1 || route == 2;
  // The internal route gives a failure's offset too.
  if (route == 0 && failed) expected.offset = offset;
  if (expected.kind != seen.kind || !same_payload(expected.bits, seen.bits, real) ||
      (route == 0 && failed && expected.offset != seen.offset)) {
    std::fprintf(stderr,
                 "vorma_fuzz: reference gives kind %d bits %016llx offset %zu, library kind %d "
                 "bits %016llx offset %zu\n",
                 expected.kind, static_cast<unsigned long long>(expected.bits), expected.offset,
                 seen.kind, static_cast<unsigned long long>(seen.bits), seen.offset);
    fail("the library and its reference revision disagree", text);
  }
  if (store_text(vorma::variables_snapshot()) != reference_store()) {
    std::fprintf(stderr, "vorma_fuzz: reference store\n%slibrary store\n%s",
                 reference_store().c_str(), store_text(vorma::variables_snapshot()).c_str());
    fail("the variables of the library and of its reference revision differ", text);
  }
}
#endif

// Mostly the internal interface, which tells kinds and codes apart; every fifth call goes
// through one of the four exports instead, each in turn.
Outcome run_text(std::string_view text, unsigned call, bool print) {
  // An allocation of exactly the text and its terminator, so that reading past it is caught.
  const std::unique_ptr<char[]> owned(new char[text.size() + 1]);
  std::memcpy(owned.get(), text.data(), text.size());
  owned[text.size()] = '\0';
  const char* c_text = owned.get();

  const VariableStore before = vorma::variables_snapshot();
  const std::uint32_t generator = vorma::random_state();
  Outcome outcome{};
  const unsigned route = call % 5 == 4 ? 1 + call / 5 % 4 : 0;  // 0: the internal interface
  switch (route) {
    case 1: outcome = {1, bits_of(Expres(c_text)), 0}; break;
    case 2: outcome = {2, bits_of(ExpresA(c_text)), 0}; break;
    case 3:
    case 4: {
      const std::int16_t verdict = route == 3 ? Chkexpr(c_text) : ChkexprA(c_text);
      check(verdict == 0 || verdict == -1, "a verdict other than 0 or -1", text);
      outcome = {3, bits_of(verdict), 0};
      break;
    }
    default: {
      VariableStore quick_store = before;
      vorma::EvalResult quick{};
      const bool decided = vorma::evaluate_quickly(quick_store, c_text, quick);
      const std::uint32_t after_quick = vorma::random_state();
      check(decided || after_quick == generator,
            "the quick pass keeps the draws of a text it leaves", text);
      if (!decided) check_store_kept(before, quick_store, text);
      vorma::set_random_state(generator);
      const vorma::EvalResult r = vorma::evaluate_text_fully(c_text);
      if (decided) {
        check_quick_pass(quick, quick_store, r, text);
        check(after_quick == vorma::random_state(), "the quick pass draws otherwise", text);
      }
      check_result(r, text);
      check_number(text, r);
      check_second_evaluator(second_evaluation(before, generator, text), r, text);
      if (print) print_row(text, r);
      outcome = outcome_of(r);
    }
  }
  if (route != 0) check_export(second_evaluation(before, generator, text), route, outcome, text);
  check_store(before, vorma::variables_snapshot(), text);
#ifdef VORMA_FUZZ_REFERENCE
  check_reference(c_text, route, outcome, text);
#endif
  return outcome;
}

// The texts of one input, in order, from a fresh state.
void reset_all() {
  vorma::reset_state();
#ifdef VORMA_FUZZ_REFERENCE
  reference_reset();
#endif
}

std::vector<Outcome> run_input(std::string_view input, bool print) {
  reset_all();
  std::vector<Outcome> outcomes;
  unsigned call = 0;
  std::size_t start = 0;
  while (start < input.size()) {
    const std::size_t end = std::min(input.find('\0', start), input.size());
    if (end == start) {
      reset_all();
      if (print) std::printf("  // starts over\n");
    } else {
      outcomes.push_back(
          run_text(input.substr(start, end - start), printing() ? 0 : call++, print));
    }
    start = end + 1;
  }
  return outcomes;
}

// Runs jobs, one at a time, on a thread of its own with a small stack: what the nesting bound
// promises, with room for the sanitizers.
class SmallStackThread {
 public:
  static constexpr std::size_t kStackSize = 1024 * 1024;

  explicit SmallStackThread(locale_t thread_locale) : thread_locale_(thread_locale) {
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, kStackSize);
    if (pthread_create(&thread_, &attr, &SmallStackThread::loop, this) != 0) {
      std::fputs("vorma_fuzz: cannot start a thread\n", stderr);
      std::abort();
    }
    pthread_attr_destroy(&attr);
  }

  void run(const std::function<void()>& job) {
    std::unique_lock<std::mutex> lock(mutex_);
    job_ = &job;
    changed_.notify_all();
    changed_.wait(lock, [this] { return job_ == nullptr; });
  }

 private:
  static void* loop(void* self) {
    auto& t = *static_cast<SmallStackThread*>(self);
    if (t.thread_locale_ != nullptr) uselocale(t.thread_locale_);
    std::unique_lock<std::mutex> lock(t.mutex_);
    for (;;) {
      t.changed_.wait(lock, [&t] { return t.job_ != nullptr; });
      (*t.job_)();
      t.job_ = nullptr;
      t.changed_.notify_all();
    }
  }

  locale_t thread_locale_;  // the locale the thread installs with uselocale; null: the process's
  pthread_t thread_{};
  std::mutex mutex_;
  std::condition_variable changed_;
  const std::function<void()>* job_ = nullptr;
};

constexpr const char* kCommaLocale = "de_DE.UTF-8";

// The C locale of the second thread, or null when the comma locale is not installed.
locale_t comma_c_locale() {
  static const locale_t loc = [] {
    const locale_t l = newlocale(LC_ALL_MASK, kCommaLocale, nullptr);
    if (l == nullptr)
      std::fprintf(stderr, "vorma_fuzz: %s is not installed; no locale runs\n", kCommaLocale);
    return l;
  }();
  return loc;
}

}  // namespace

// Every input runs on both threads, so their random generators stay in step: the first in the
// C locale, the second with a decimal comma in its C locale and in the C++ global locale.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Never destroyed: the threads wait for work until the process ends.
  static SmallStackThread& in_c = *new SmallStackThread(nullptr);
  static SmallStackThread& with_comma = *new SmallStackThread(comma_c_locale());
  static const std::locale comma_cpp_locale =
      comma_c_locale() != nullptr ? std::locale(kCommaLocale) : std::locale::classic();

  const std::string_view input(reinterpret_cast<const char*>(data), size);
  std::vector<Outcome> expected;
  // libFuzzer may run a replayed input more than once; its rows are printed once.
  static std::string last_printed;
  const bool print = printing() && input != last_printed;
  if (print) last_printed = input;
  in_c.run([&] { expected = run_input(input, print); });
  if (comma_c_locale() == nullptr) return 0;
  std::vector<Outcome> seen;
  std::locale::global(comma_cpp_locale);
  with_comma.run([&] { seen = run_input(input, false); });
  std::locale::global(std::locale::classic());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    if (!(expected[i] == seen[i])) {
      std::fprintf(stderr, "vorma_fuzz: call %zu of the input gives another result under %s\n", i,
                   kCommaLocale);
      fail("a result depends on the locale", input);
    }
  }
  return 0;
}

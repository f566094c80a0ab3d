// Every allocation the library makes during a call is the copy of one new variable's name.
// The global allocation functions are replaced by counting ones; only allocations made while
// a call is in progress are counted.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdlib>
#include <new>
#include <string>

#include "exports.h"
#include "parser.h"
#include "vorma32.h"

namespace {

bool g_counting = false;
bool g_failing = false;  // while set, every counted allocation fails
std::size_t g_allocations = 0;

// Counts an allocation where a call is in progress; true where that allocation is to fail.
bool count_allocation() noexcept {
  if (g_counting) ++g_allocations;
  return g_counting && g_failing;
}

void* counted_allocation(std::size_t size) noexcept {
  if (count_allocation()) return nullptr;
  return std::malloc(size == 0 ? 1 : size);
}

void* counted_allocation_or_throw(std::size_t size) {
  void* p = counted_allocation(size);
  if (p == nullptr) throw std::bad_alloc();
  return p;
}

void* counted_aligned_allocation(std::size_t size, std::align_val_t alignment) noexcept {
  if (count_allocation()) return nullptr;
  const auto a = static_cast<std::size_t>(alignment);
  return std::aligned_alloc(a, (size + a - 1) / a * a);
}

}  // namespace

void* operator new(std::size_t size) { return counted_allocation_or_throw(size); }
void* operator new[](std::size_t size) { return counted_allocation_or_throw(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  return counted_allocation(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  return counted_allocation(size);
}
void* operator new(std::size_t size, std::align_val_t alignment) {
  void* p = counted_aligned_allocation(size, alignment);
  if (p == nullptr) throw std::bad_alloc();
  return p;
}
void* operator new[](std::size_t size, std::align_val_t alignment) {
  return operator new(size, alignment);
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }

namespace {

using vorma::ErrorCode;

struct Counted {
  vorma::EvalResult result;
  std::size_t allocations;
};

Counted counted_evaluation(const char* text) {
  g_allocations = 0;
  g_counting = true;
  const vorma::EvalResult r = vorma::evaluate_text(text);
  g_counting = false;
  return {r, g_allocations};
}

std::size_t counted_export_call(const char* text) {
  g_allocations = 0;
  g_counting = true;
  volatile double value = Expres(text);
  volatile std::int16_t verdict = Chkexpr(text);
  g_counting = false;
  static_cast<void>(value);
  static_cast<void>(verdict);
  return g_allocations;
}

std::size_t named_slots() {
  std::size_t n = 0;
  for (const vorma::VariableSlot& slot : vorma::variables_snapshot().slots)
    n += slot.name != nullptr;
  return n;
}

std::string sum_of_terms(std::size_t bytes) {
  std::string s = "1";
  for (int i = 2; s.size() < bytes; ++i) {
    s += '+';
    s += std::to_string(i % 997);
  }
  return s;
}

std::string nested(int depth) {
  return std::string(static_cast<std::size_t>(depth), '(') + "1" +
         std::string(static_cast<std::size_t>(depth), ')');
}

struct Row {
  std::string text;
  std::size_t new_names;  // names the call leaves in the store, each one allocation
  ErrorCode outcome;
};

// On a freshly loaded library: the allocations of a call are exactly the names it adds to the
// store, whether the call succeeds or fails, and calling the same text again allocates nothing.
TEST(Allocation, OnlyTheNamesOfNewVariables) {
  const Row rows[] = {
      // Numbers, operators, functions and the predefined constants.
      {"1+2*3-4/5", 0, ErrorCode::none},
      {"sin(1.5 * pi) + 2 ^ 3", 0, ErrorCode::none},
      {"sqrt(2)*sqrt(2) + abs(-5.5) - exp(1) + ln(PI) * Pi % e", 0, ErrorCode::none},
      {"2.5e-3 * 1000000 - 1e5, .5", 0, ErrorCode::none},
      {sum_of_terms(1 << 20), 0, ErrorCode::none},
      {nested(vorma::kMaxNesting) + "+" + nested(vorma::kMaxNesting), 0, ErrorCode::none},
      // Failing texts without new names.
      {"1+2*", 0, ErrorCode::syntax_error},
      {"1+2*3-4/5+6*7-8/0+1", 0, ErrorCode::int_division_by_zero},
      {"1.5 % 0", 0, ErrorCode::modulo_by_zero},
      {"pi(2)", 0, ErrorCode::unknown_function_name},
      {"((1+2)*(3+4)", 0, ErrorCode::right_parenthesis_expected},
      {"sin(1", 0, ErrorCode::function_parenthesis_expected},
      {"1 & 2", 0, ErrorCode::end_of_input_expected},
      {nested(vorma::kMaxNesting + 1), 0, ErrorCode::buffer_overflow},
      {"1/0 + later", 0, ErrorCode::int_division_by_zero},  // aborts before the name is read
      {std::string(128, 'q'), 0, ErrorCode::buffer_overflow},
      // String functions whose words and results are names that already exist.
      {"ucase(pi) + lcase(PI) + len(e) + len(2.50)", 0, ErrorCode::none},
      {"rtrim(PI, 2) + string(e, 1) + ltrim(Pi, 5)", 0, ErrorCode::none},
      // P and I are read as words, and the produced name "PIe" is the third.
      {"cat(P, cat(I, e))", 3, ErrorCode::none},
      // New names: one allocation each, also when the call then fails.
      {"x = 1", 1, ErrorCode::none},
      {"x = 1, y = x + 1, x * y", 2, ErrorCode::none},
      {"x + x + x", 1, ErrorCode::none},
      {std::string(127, 'q') + " = 2", 1, ErrorCode::none},
      {"nosuch(1)", 1, ErrorCode::unknown_function_name},
      {"x = 1/0", 1, ErrorCode::int_division_by_zero},
      {"len(abc)", 1, ErrorCode::none},
      {"rtrim(abcdef, 2)", 2, ErrorCode::none},  // abcdef and ab
      {"ucase(cat(p, i))", 2, ErrorCode::none},  // p and i; PI exists
      {"q123=9, cat(q, cat(1, cat(2, 3)))", 2, ErrorCode::none},
      {"string(z, 65)", 1, ErrorCode::function_parenthesis_expected},
      {"a=1, b=2, c=3, d=4", 4, ErrorCode::none},
      // The fifth new name finds the store full: it fails and is never copied.
      {"a=1, b=2, c=3, d=4, f=5", 4, ErrorCode::too_many_variables},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text.size() > 80 ? row.text.substr(0, 80) + "..." : row.text);
    vorma::reset_state();
    const std::size_t before = named_slots();
    const Counted c = counted_evaluation(row.text.c_str());
    EXPECT_EQ(static_cast<int>(c.result.error()), static_cast<int>(row.outcome));
    EXPECT_EQ(named_slots() - before, row.new_names);
    EXPECT_EQ(c.allocations, row.new_names);
    EXPECT_EQ(counted_export_call(row.text.c_str()), 0u) << "a second call of the same text";
  }
}

// Names persist from call to call: only the first call that mentions a name pays for it, and
// once the store is full, texts with new names fail again and again without allocating.
TEST(Allocation, PersistentStoreAllocatesEachNameOnce) {
  vorma::reset_state();
  EXPECT_EQ(counted_evaluation("x = 1").allocations, 1u);
  EXPECT_EQ(counted_evaluation("x = 2, x * x").allocations, 0u);
  EXPECT_EQ(counted_evaluation("x + y").allocations, 1u);
  EXPECT_EQ(counted_evaluation("y(3)").allocations, 0u);
  EXPECT_EQ(counted_evaluation("u = 1, v = 2").allocations, 2u);
  EXPECT_EQ(named_slots(), 8u);
  for (int i = 0; i < 3; ++i) {
    const Counted c = counted_evaluation("x + overflow");
    EXPECT_EQ(c.result.error(), ErrorCode::too_many_variables);
    EXPECT_EQ(c.allocations, 0u);
  }
  EXPECT_EQ(counted_evaluation("x * u + v").allocations, 0u);
}

// A name that cannot be copied fails the call with "memory overflow" and leaves its slot free:
// the same name is created once memory is there again, and the assignments before it stay.
TEST(Allocation, NameThatCannotBeCopiedFailsAndLeavesTheSlotFree) {
  vorma::reset_state();
  EXPECT_EQ(counted_evaluation("x = 7").allocations, 1u);
  g_failing = true;
  const Counted failed = counted_evaluation("x = 8, y = 2, y + x");
  g_failing = false;
  EXPECT_EQ(failed.result.error(), ErrorCode::memory_overflow);
  EXPECT_EQ(failed.result.error_offset, 7u);  // at y
  EXPECT_EQ(failed.allocations, 1u);
  EXPECT_EQ(named_slots(), 5u);
  const Counted again = counted_evaluation("y = 2, y + x");
  EXPECT_EQ(again.result.error(), ErrorCode::none);
  EXPECT_EQ(again.result.value.integer, 10);
  EXPECT_EQ(again.allocations, 1u);
  EXPECT_EQ(named_slots(), 6u);
}

}  // namespace

// Runs a table of cases::Case rows through the internal interface, in order, from a freshly
// loaded library, and reports every row whose kind, value or code differs. Each row goes
// through the full pass, and first through the quick pass on a copy of the variables: where
// the quick pass decides a row, its result, variables and draws must be those of the full pass.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "cases.h"
#include "exports.h"
#include "numeric_functions.h"
#include "parser.h"

namespace cases {

// The same value bit for bit, except that any two NaNs are alike: a NaN's sign and payload are
// the platform's.
inline bool same_bits(const vorma::Value& a, const vorma::Value& b) {
  if (a.kind != b.kind || a.integer != b.integer) return false;
  return std::memcmp(&a.real, &b.real, sizeof a.real) == 0 ||
         (std::isnan(a.real) && std::isnan(b.real));
}

// Where the quick pass decided a text, it gave the full pass's result and left its variables.
inline void expect_quick_pass_agrees(const vorma::EvalResult& quick,
                                     const vorma::VariableStore& quick_store,
                                     const vorma::EvalResult& full,
                                     const vorma::VariableStore& full_store) {
  EXPECT_TRUE(same_bits(quick.value, full.value)) << "the quick pass gives another result";
  EXPECT_EQ(quick.error_offset, full.error_offset);
  for (std::size_t i = 0; i < full_store.slots.size(); ++i) {
    EXPECT_EQ(quick_store.slots[i].name, full_store.slots[i].name) << "slot " << i;
    EXPECT_TRUE(same_bits(quick_store.slots[i].value, full_store.slots[i].value)) << "slot " << i;
  }
}

// A text through both passes: the full pass's result, and whether the quick pass decided the
// text, which it must then have decided alike.
struct BothWays {
  vorma::EvalResult full;
  bool decided;
};

// Both passes start from the same state of the random generator, and the quick pass must have
// drawn as often as the full pass, or not at all where it left the text.
inline BothWays evaluate_both_ways(const char* text) {
  vorma::VariableStore quick_store = vorma::variables_snapshot();
  vorma::EvalResult quick{};
  const std::uint32_t generator = vorma::random_state();
  const bool decided = vorma::evaluate_quickly(quick_store, text, quick);
  const std::uint32_t after_quick = vorma::random_state();
  vorma::set_random_state(generator);
  const vorma::EvalResult full = vorma::evaluate_text_fully(text);
  if (decided) {
    expect_quick_pass_agrees(quick, quick_store, full, vorma::variables_snapshot());
    EXPECT_EQ(after_quick, vorma::random_state()) << "the quick pass draws otherwise";
  } else {
    EXPECT_EQ(after_quick, generator) << "the quick pass keeps the draws of a text it leaves";
  }
  return {full, decided};
}

inline void expect_table(const Table& table) {
  vorma::reset_state();
  for (std::size_t i = 0; i < table.size; ++i) {
    const Case& c = table.rows[i];
    SCOPED_TRACE(testing::Message() << table.name << " row " << i << ": '" << c.text << "'");
    const vorma::Value v = evaluate_both_ways(c.text).full.value;
    const int kind = static_cast<int>(v.kind);
    EXPECT_EQ(kind, static_cast<int>(c.kind));
    if (kind != static_cast<int>(c.kind)) continue;  // its value would say nothing
    switch (v.kind) {
      case vorma::Kind::failed: EXPECT_EQ(v.integer, static_cast<int>(c.expected)); break;
      case vorma::Kind::integer: EXPECT_EQ(v.integer, c.expected); break;
      case vorma::Kind::real:
        EXPECT_TRUE(same_value(c.expected, v.real, c.tolerance))
            << "expected " << c.expected << ", got " << v.real;
        break;
    }
  }
}

}  // namespace cases

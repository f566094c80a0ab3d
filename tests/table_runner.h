// Runs a table of cases::Case rows through the internal interface, in order, from a freshly
// loaded library, and reports every row whose kind, value or code differs.
#pragma once

#include <gtest/gtest.h>

#include "cases.h"
#include "exports.h"

namespace cases {

inline void expect_table(const Table& table) {
  vorma::reset_state();
  for (std::size_t i = 0; i < table.size; ++i) {
    const Case& c = table.rows[i];
    SCOPED_TRACE(testing::Message() << table.name << " row " << i << ": '" << c.text << "'");
    const vorma::Value v = vorma::evaluate_text(c.text).value;
    ASSERT_EQ(static_cast<int>(v.kind), static_cast<int>(c.kind));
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

// The twenty numeric built-ins: name "(" expression ")".
#pragma once

#include <cstdint>
#include <string_view>

#include "value.h"

namespace vorma {

// The row of name in the numeric table (its order is the token value), or -1.
// head is the name_head of name.
int find_numeric_function(std::string_view name, std::uint64_t head) noexcept;

// Whether the row's function draws from the random generator (rand and rnd do).
bool draws_random(int row) noexcept;

// Converts the argument as the row asks and calls its handler.
Value apply_numeric_function(int row, Value argument) noexcept;

// The generator behind rand and rnd: 0 to 32767, one sequence per thread, never seeded.
std::int32_t next_random() noexcept;

// The generator's state in this thread, and setting it back to one read before: the quick pass
// takes its draws back when it leaves a text to the full pass. A pass that fails keeps the draws
// it made, as it keeps its assignments.
std::uint32_t random_state() noexcept;
void set_random_state(std::uint32_t state) noexcept;

}  // namespace vorma

// The variable store: eight named slots that live as long as the process.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

#include "scanner.h"
#include "value.h"

namespace vorma {

struct EvaluationState;

inline constexpr std::size_t kVariableCapacity = 8;

// The head of a free slot: no name has it, as names are made of ASCII letters and digits.
inline constexpr std::uint64_t kFreeHead = ~std::uint64_t{0};

struct VariableSlot {
  const char* name = nullptr;      // null marks a free slot; new names are heap copies, never freed
  std::size_t length = 0;          // bytes of name before its terminator
  std::uint64_t head = kFreeHead;  // name_head of name
  Value value = Value::of_integer(0);  // until something is assigned
};

struct VariableStore {
  // The named slots and a terminating free slot; every free slot already holds the
  // template of a new one (no name, integer 0).
  std::array<VariableSlot, kVariableCapacity + 1> slots{{
      {"pi", 2, name_head("pi"), Value::of_real(3.141592653589793)},
      {"PI", 2, name_head("PI"), Value::of_real(3.141592653589793)},
      {"Pi", 2, name_head("Pi"), Value::of_real(3.141592653589793)},
      {"e", 1, name_head("e"), Value::of_real(2.718281828459045)},
  }};
};

// Whether every slot has a name, so that a new one has no room.
inline bool store_is_full(const VariableStore& store) noexcept {
  return store.slots[kVariableCapacity - 1].name != nullptr;
}

// The slot of the name whose name_head is head, or -1 when there is none.
int find_variable(const VariableStore& store, std::string_view name, std::uint64_t head) noexcept;

// The slot of name, created with integer 0 when it is new.
// Raises "too many variables" when all slots are taken, "memory overflow" when the
// name cannot be copied.
int find_or_create_variable(EvaluationState& state, std::string_view name);
// The same, for a name whose name_head the caller already has.
int find_or_create_variable(EvaluationState& state, std::string_view name, std::uint64_t head);

inline void set_variable(VariableStore& store, int index, Value v) noexcept {
  store.slots[static_cast<std::size_t>(index)].value = v;
}

inline Value get_variable(const VariableStore& store, int index) noexcept {
  return store.slots[static_cast<std::size_t>(index)].value;
}

}  // namespace vorma
